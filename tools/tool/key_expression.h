// The key texts the tool takes for an index: the fields it was built on, joined by "+",
// each as stored (NAME) or upper-cased (UPPER(NAME)), and RECNO() for the record number
// right-aligned in six characters, e.g. "UPPER(DISK_ID)+RECNO()".
//
// A parsed key is a list of parts over a record's bytes; making a key is a pure
// function of the record as stored (dates as YYYYMMDD) and its number, the way the
// index was built over the table's bytes. `view` wraps it in a key maker of the table
// engine; `check --key` makes the key of every record from the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::tool {

// A field a key may name: its name and its place in the record (the deletion flag is
// byte 0).
struct KeyField {
  std::string name;
  uint32_t offset = 0, length = 0;
};

class KeyExpression {
 public:
  // Parses TEXT against FIELDS (names compared without regard to case); false with the
  // reason in ERROR when it names no field or a name that is no field (TABLE names the
  // table in the message).
  bool Parse(const std::string& text, const std::vector<KeyField>& fields, const std::string& table,
             std::string& error);

  // The key of a record: RECORD holds its SIZE bytes as stored; bytes past SIZE count
  // as blanks.
  std::string Make(const uint8_t* record, size_t size, uint32_t recno) const;

  // The length of every key made (a record number past 999,999 makes a longer one).
  size_t Length() const;

 private:
  struct Part {
    uint32_t offset = 0, length = 0;
    bool upper = false;
    bool recno = false;  // the record number right-aligned in kRecNoWidth characters
  };
  static constexpr size_t kRecNoWidth = 6;
  std::vector<Part> parts_;
};

}  // namespace qv::tool
