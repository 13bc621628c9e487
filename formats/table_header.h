// A table file's header and field descriptors taken apart from its bytes, for every
// version this system reads: the older layout (0x02), dBASE III (0x03, 0x83), dBASE IV
// (0x8B, 0x8E), FoxBASE (0xFB), FoxPro 2 (0xF5) and Visual FoxPro (0x30, 0x31, 0x32).
// The layout itself is described in dbf_layout.h.
//
// ParseTableHeader is a pure function over bytes: it reads nothing, keeps no state, and
// on bytes it cannot take as a table it gives the reason in words and the bytes found
// (any other version byte is named: "version byte 0x04 ..."). A header it accepts has
// fields that lie inside the record length, lengths that fit their types, and at most
// one _NullFlags field; the values themselves are read by field_values.h.
//
// Field types read: C character (with the long-character form, length up to 65535), N
// and F numbers as text, D date, L logical, M memo, and the later formats' I 4-byte
// integer, B (an 8-byte double in Visual FoxPro, a memo link elsewhere), Y currency, T
// datetime, V varchar and Q varbinary, G general (OLE) and P picture memos, W blob memo,
// and 0, the _NullFlags field that says which values are null.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qv::formats {

// The layout of a memo file.
enum class MemoKind : uint8_t {
  kNone,
  kDbt3,  // dBASE III: 512-byte blocks, texts ended by 0x1A
  kDbt4,  // dBASE IV: block size in the header, each text a block header and its length
  kFpt,   // FoxPro: big-endian header and block headers (type and length)
};

struct FieldInfo {
  std::string name;  // the bytes before the first NUL
  char type = ' ';
  uint32_t length = 0;
  uint32_t decimals = 0;        // 0 for a character field in the long-character form
  uint32_t offset = 0;          // in the record; the deletion byte is at 0
  uint8_t flags = 0;            // Visual FoxPro field flags (dbf_layout.h)
  bool long_character = false;  // decimals byte holds the high byte of the length
  int null_bit = -1;            // bit of _NullFlags that says the value is null
  int length_bit = -1;          // V and Q: bit that says the value is shorter than the field
  bool System() const;          // hidden from the table's users (the _NullFlags field)
  bool MemoLink() const;        // the value is a block number of the memo file
  bool Binary() const;          // bytes, not text: Q, G, P, W, a B memo, a binary-flagged M
};

struct TableHeader {
  uint8_t version = 0;
  bool old_layout = false;          // version 0x02
  bool visual_foxpro = false;       // 0x30, 0x31, 0x32
  MemoKind memo = MemoKind::kNone;  // the layout the version byte names for the memo file
  bool memo_fields = false;         // some field links the memo file
  uint32_t record_count = 0;
  uint32_t header_length = 0;
  uint32_t record_length = 0;
  int update_year = 0, update_month = 0, update_day = 0;  // year in full (below 80: 2000 +)
  uint8_t language_driver = 0;    // header byte 29 (0 in the older layout, which has none)
  uint8_t table_flags = 0;        // header byte 28
  std::vector<FieldInfo> fields;  // in descriptor order, system fields included
  int null_flags = -1;            // index of the _NullFlags field in fields, or -1
  uint64_t DataEnd() const;       // header length + count * record length
};

struct HeaderProblem {
  std::string what;   // in words
  std::string found;  // the bytes found, when there are some to show
};

// Bytes from the file's start that ParseTableHeader needs: the header length the first
// 32 bytes give (521 for the older layout), at least 32.
size_t TableHeaderBytes(std::string_view first);

// Takes the header apart. bytes holds at least TableHeaderBytes of the file (more is
// fine: the records are not looked at). False with the problem when the bytes are not
// a table this reader knows.
bool ParseTableHeader(std::string_view bytes, TableHeader& out, HeaderProblem& problem);

// The format in words: "dBASE III table", "Visual FoxPro table", ...
std::string FormatName(const TableHeader& header);
// The memo file's layout in words: "dBASE III memo file", "FoxPro memo file".
std::string MemoKindName(MemoKind kind);
// The table and its memo file in words, the way the tool names what it holds:
// "dBASE IV table with a dBASE IV memo file", "Visual FoxPro table" (no memo file).
std::string Describe(const TableHeader& header, MemoKind memo);
// The usual extension of the memo file ("DBT", "FPT"), or "" for none.
const char* MemoExtension(MemoKind kind);

}  // namespace qv::formats
