// A table of any format the reader knows (formats/), opened for reading together with
// its memo file and its code page: what the tool's reading commands read through.
//
// Readers see one state. The table and the memo file are opened once, and after both
// are open their names are checked to still name the files held (a pack that put new
// files in their places in between would otherwise pair one generation's table with the
// other's memo file); when one was replaced, both are opened again, a few times, and
// then the open fails saying so. Every record is read with one read of its whole bytes
// at its offset, and memo texts through the handle opened with the table, piece by
// piece: memory stays bounded by one record and one memo, whatever the files' sizes.
//
// Failures are messages in words (the file named); nothing is ever written.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formats/code_pages.h"
#include "formats/field_values.h"
#include "formats/memo_formats.h"
#include "formats/table_header.h"
#include "platform/dos_files.h"

namespace qv::tool {

class TableSource {
 public:
  TableSource() = default;
  ~TableSource();
  TableSource(const TableSource&) = delete;
  TableSource& operator=(const TableSource&) = delete;

  // Opens the table (".DBF" added to a name without an extension), its memo file (the
  // extension its version names, else the other one) and its .CPG file, and chooses the
  // code page (encoding: the user's --encoding, "" for none). False with the message.
  bool Open(const std::string& name, const std::string& encoding, std::string& error);

  const formats::TableHeader& header() const { return header_; }
  const std::string& table_file() const { return table_file_; }
  // The memo file's name; "" when the table has no memo fields or the file is missing.
  const std::string& memo_file() const { return memo_file_; }
  // The memo file's layout (MemoKind::kNone without one).
  formats::MemoKind memo_kind() const { return memo_kind_; }
  // Why memo texts cannot be read ("" when they can): no memo file, an unreadable header.
  const std::string& memo_missing() const { return memo_missing_; }
  const formats::MemoFileHeader& memo_header() const { return memo_header_; }
  const std::vector<formats::MemoProblem>& memo_problems() const { return memo_problems_; }
  uint64_t table_size() const { return table_size_; }
  uint64_t memo_size() const { return memo_size_; }

  // The records the table counts: the header's count but for an append left unfinished
  // at the end, the run of last counted records that begin with the end mark
  // (table/unfinished_append.h), which are unfinished_records and not shown.
  uint32_t records_counted() const { return counted_; }
  uint32_t unfinished_records() const { return unfinished_; }
  // The records the file holds whole, at most records_counted; cut_short when the file
  // ends inside or before a record the table counts.
  uint32_t records_held() const { return records_held_; }
  bool cut_short() const { return cut_short_; }
  // Bytes past the last counted record other than the end mark 0x1A.
  uint64_t bytes_after() const { return bytes_after_; }

  const formats::CodePage& code_page() const { return code_page_; }
  const std::string& code_page_source() const { return code_page_source_; }
  // Texts of the table's code page as UTF-8.
  std::string Utf8(std::string_view bytes, bool* lossy = nullptr) const;

  // Record n (1-based, at most records_held) in one read. False with the reason.
  bool ReadRecord(uint32_t n, std::string& out, std::string& error) const;
  // Records first .. first + count - 1 (all held) in one read, one after the other in
  // out: each record is read whole by one read, as ReadRecord reads it, with fewer calls.
  bool ReadRecords(uint32_t first, uint32_t count, std::string& out, std::string& error) const;
  // How many records a batch of ReadRecords holds (about 64 KB of them, at least one).
  uint32_t BatchRecords() const;
  // The memo at block, read through the handle opened with the table. next_link: see
  // formats::ReadMemo. Damage is in out.damage; a missing memo file is damage too.
  void ReadMemo(uint64_t block, formats::Memo& out, uint64_t next_link = 0,
                size_t limit = SIZE_MAX) const;

 private:
  bool OpenOnce(const std::string& name, const std::string& encoding, std::string& error,
                bool& replaced);
  void Close();

  std::string table_file_, memo_file_, memo_missing_;
  dos::Handle table_ = dos::kNoHandle, memo_ = dos::kNoHandle;
  uint64_t table_size_ = 0, memo_size_ = 0, bytes_after_ = 0;
  uint32_t counted_ = 0, unfinished_ = 0, records_held_ = 0;
  bool cut_short_ = false;
  formats::TableHeader header_;
  formats::MemoKind memo_kind_ = formats::MemoKind::kNone;
  formats::MemoFileHeader memo_header_;
  std::vector<formats::MemoProblem> memo_problems_;
  formats::CodePage code_page_;
  std::string code_page_source_;
  std::unique_ptr<formats::TextDecoder> decoder_;
};

// The unfinished append of the source in words ("" without one): "record 6 was never
// finished", "the last 3 records, 4 to 6, were never finished"; with `why`, how that came
// about and what readers make of it, in parentheses.
std::string UnfinishedAppendText(const TableSource& source, bool why = true);

// The sorted blocks every record links (memo fields of records 1..records_held), for
// telling a dBASE III text that runs into the next one without its end mark. One pass
// over the records; 8 bytes a link.
std::vector<uint64_t> LinkedBlocks(const TableSource& source);
// The first linked block after block in a sorted list (0 for none).
uint64_t NextLinkedBlock(const std::vector<uint64_t>& sorted, uint64_t block);

}  // namespace qv::tool
