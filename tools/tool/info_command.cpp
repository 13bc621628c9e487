#include "tools/tool/info_command.h"

#include <algorithm>
#include <cstdio>

#include "table/dbf_file.h"
#include "table/errors.h"
#include "table/fields.h"
#include "tools/tool/text_codec.h"
#include "tools/tool/tool_messages.h"

namespace qv::tool {

int InfoCommand(const std::string& name) {
  DbfTable t;
  OpenDbf(t, name);
  if (ErrorCode() != 0) return Problem(OpenProblem(name));
  std::printf("file:           %s\n", DisplayText(t.file_name).c_str());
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
    // Names and type bytes as a hostile header holds them, shown escaped.
    std::string name = DisplayText(Cp437ToUtf8(f.name));
    name.resize(std::max<size_t>(name.size(), 10), ' ');
    const std::string type = DisplayText(Cp437ToUtf8(std::string(1, static_cast<char>(f.type))));
    std::printf("  %-3zu %s %-4s %5u %4u %6u\n", i + 1, name.c_str(), type.c_str(), f.length,
                f.decimals, f.offset);
  }
  CloseDbf(t);
  return kOk;
}

}  // namespace qv::tool
