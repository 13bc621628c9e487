// The ViewSource of `view` over a table file of any format the format reader knows
// (formats/): the stored text of every field as UTF-8, in the table's code page (the
// user's --encoding, else a .CPG file beside the table, else the header's language
// driver), its memo file read on demand through the handle opened with the table.
//
// The files are opened through TableSource, as one pair that one state shows: a record
// is read whole in one read, a memo through the handle opened with the table. A table
// whose file is shorter than its header's records shows the missing ones as such; a
// memo field with no memo file, or a link that leads to no readable memo, is a broken
// link. Files are opened read-only and never changed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/code_pages.h"
#include "formats/memo_formats.h"
#include "formats/table_header.h"
#include "tools/tool/table_source.h"
#include "tools/tool/view_source.h"

namespace qv::tool {

class TableViewSource : public ViewSource {
 public:
  TableViewSource() = default;
  TableViewSource(const TableViewSource&) = delete;
  TableViewSource& operator=(const TableViewSource&) = delete;

  // Opens TABLE (the name as given, else with ".DBF" added) read-only; encoding is the
  // user's --encoding ("" for none). False with the reason when it is no table this
  // reader knows.
  bool Open(const std::string& table, const std::string& encoding, std::string& error);

  const std::vector<ViewField>& Fields() const override { return fields_; }
  // The records the table counts: an append left unfinished at the end is not shown (the
  // title says so).
  uint64_t RecordCount() const override { return source_.records_counted(); }
  uint64_t RecordsInFile() const override { return in_file_; }
  std::string Title() const override { return title_; }
  void Read(uint64_t n, ViewRecord& out, size_t memo_preview) override;
  std::string FullText(uint64_t n, size_t f, size_t limit, std::string& damage) override;

  // The table's file name as opened, its header, and its field descriptors behind the
  // fields shown (system fields are not shown).
  const std::string& FileName() const { return file_; }
  const formats::TableHeader& Header() const { return header_; }

 private:
  // The bytes of record n; empty when the file does not hold it (or cannot be read).
  std::string RecordBytes(uint64_t n);
  ViewValue Value(size_t f, std::string_view record, size_t memo_limit, bool full);
  std::string Text(std::string_view bytes);

  std::string file_, memo_file_, title_;
  TableSource source_;  // the table and its memo file, opened as one pair
  formats::TableHeader header_;
  std::vector<ViewField> fields_;
  std::vector<size_t> descriptor_;  // header_.fields index of each field shown
  std::unique_ptr<formats::TextDecoder> decoder_;
  std::string memo_problem_;  // why no memo can be read ("" when they can)
  uint64_t in_file_ = 0;
};

}  // namespace qv::tool
