// The view of a table file (dos::FileView, platform/file_view.h): record reads inside it
// copy from the view instead of asking the file system once per record. It covers the
// records the table had when it was opened; records appended later, and every read when
// the file system has no mapping, go to the file as before. Released with the table
// (CloseDbf, a refused open, or the table object replaced).
#pragma once

#include "platform/file_view.h"

namespace qv {

using TableView = dos::FileView;

}  // namespace qv
