// What `view` shows of a table, record by record: the stored text of every field as
// UTF-8, nulls and damage told apart, memo texts read on demand. The viewer
// (view_session.h) asks only for the records it shows or searches, so a table of any
// size is never held whole.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qv::tool {

struct ViewField {
  std::string name;  // as shown (UTF-8, made safe by the viewer)
  char type = 'C';
  uint32_t length = 0, decimals = 0;
  bool memo = false;    // the value is a memo file's text (or bytes) read by MemoText
  bool binary = false;  // bytes, not text: shown as their size and kind
};

struct ViewValue {
  std::string text;          // the stored text as UTF-8; a memo's start for a memo field
  bool null = false;         // null (marked as such, never shown as a blank or zero)
  std::string damage;        // empty, or what could not be read ("not a number", ...)
  bool broken_link = false;  // a memo field whose link leads to no readable memo
};

struct ViewRecord {
  bool deleted = false;
  std::string damage;    // the record's own damage (a deletion byte that is neither blank nor *)
  bool missing = false;  // beyond the end of a table cut short: nothing could be read
  std::vector<ViewValue> values;  // one per field
};

class ViewSource {
 public:
  virtual ~ViewSource() = default;
  virtual const std::vector<ViewField>& Fields() const = 0;
  // Records the header counts, and how many of them the file holds whole (fewer when
  // the table is cut short).
  virtual uint64_t RecordCount() const = 0;
  virtual uint64_t RecordsInFile() const = 0;
  // The file and its format in words, for the title line.
  virtual std::string Title() const = 0;
  // Record n (from 1); a memo value holds the start of its text (at most `memo_preview`
  // bytes of it).
  virtual void Read(uint64_t n, ViewRecord& out, size_t memo_preview) = 0;
  // The whole text of field f (from 0) of record n: a memo's text (at most `limit`
  // bytes), or the value's text for any other field. damage says what could not be
  // read.
  virtual std::string FullText(uint64_t n, size_t f, size_t limit, std::string& damage) = 0;
};

// The order the viewer shows the records in: positions 1 to Count. Without one the
// viewer shows the records in their own order (position = record number).
class ViewOrder {
 public:
  virtual ~ViewOrder() = default;
  virtual uint64_t Count() const = 0;
  virtual uint64_t RecordAt(uint64_t position) const = 0;
  // The position of a record, 0 when the order does not hold it.
  virtual uint64_t PositionOf(uint64_t record) const = 0;
  // The order in words for the status line ("TITLES.IND order").
  virtual std::string Name() const = 0;
  // What is wrong with the order, "" when nothing.
  virtual std::string Problem() const = 0;
  // The key at a position as UTF-8 (offered by Find), and the first position whose key
  // begins with `key` (UTF-8); false when none does.
  virtual std::string KeyAt(uint64_t position) = 0;
  virtual bool Find(const std::string& key, uint64_t& position) = 0;
};

}  // namespace qv::tool
