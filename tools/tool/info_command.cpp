#include "tools/tool/info_command.h"

#include <cstdio>

#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {

int InfoCommand(const std::string& name) {
  DbfTable t;
  OpenDbf(t, name);
  if (ErrorCode() != 0) return Problem(name + ": " + Engine());
  std::printf("file:           %s\n", t.file_name.c_str());
  std::printf("version:        0x%02X%s\n", t.header[0], t.has_memo ? " (memo fields)" : "");
  // Month and day follow the year byte, or the count in the older layout.
  const int month = t.IsOldLayout() ? t.header[3] : t.header[2];
  const int day = t.IsOldLayout() ? t.header[4] : t.header[3];
  std::printf("last update:    %04d-%02d-%02d\n", LastUpdateFullYear(t), month, day);
  std::printf("records:        %d\n", t.record_count);
  std::printf("header length:  %u\n", t.header_length);
  std::printf("record length:  %u\n", t.record_length);
  std::printf("record buffer:  %d bytes\n", NativeRecordSize(t));
  std::printf("fields:         %u\n", t.field_count);
  std::printf("  %-3s %-10s %-4s %5s %4s %6s\n", "#", "NAME", "TYPE", "LEN", "DEC", "OFFSET");
  for (size_t i = 0; i < t.fields.size(); ++i) {
    const FieldDescriptor& f = t.fields[i];
    std::printf("  %-3zu %-10s %-4c %5u %4u %6u\n", i + 1, f.name.c_str(), f.type, f.length,
                f.decimals, f.offset);
  }
  CloseDbf(t);
  return kOk;
}

}  // namespace qv::tool
