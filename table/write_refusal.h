// Tables and memo files the engine reads but does not write.
//
// The engine writes one layout exactly: tables of version 0x03 (no memo file), 0x83
// and 0x8B with a memo file of 512-byte blocks whose texts end with 1A (memo_file.h),
// and the older layout 0x02; fields of the types C D F L M N, character fields of at
// most 255 bytes. Other programs' files look much alike and differ where it matters:
// a dBASE IV memo file begins every text with a block header (FF FF 08 00 and the
// length) and may have blocks of another size, a long character field keeps the high
// byte of its length in the decimals byte. Writing such a file in this layout would
// lose data (texts its own readers read as empty, fields cut, a memo file that grows
// without end), so an open for writing (OpenDbf, OpenMemo with the open mode read and
// write) looks at the bytes first and refuses, before anything is written, with 1300
// "File format not supported" and a text that names the format:
//
//   D4.DBF is a dBASE IV table with a dBASE IV memo file: read-only here [OpenDbf]
//
// A dBASE IV table (0x8B) whose memo file has the layout written here (no block size in
// its header, no block header at block 1) is written as before. Version bytes of no
// format known here are left to the open (210), and so are unknown field types (211),
// which it refuses in either mode. Opens for reading only are never refused here.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace qv {

// "File format not supported".
constexpr int kNotWrittenHere = 1300;

// The bytes of a memo file the checks look at: its header block and the start of
// block 1.
constexpr size_t kMemoPeekSize = 516;

// Gives up to kMemoPeekSize bytes from the start of the table's memo file with the
// extension ext ("DBT", "FPT"); false when there is none or it cannot be read.
using MemoPeek = std::function<bool(const char* ext, std::string& first)>;

// The first kMemoPeekSize bytes of an open file (fewer when it is shorter); the
// system's error when it cannot be read, or 0.
int ReadMemoPeek(dos::Handle h, std::string& first);
// The same of the named file, opened for reading only; false when there is none or it
// cannot be read.
bool PeekMemoFile(const std::string& name, std::string& first);

// Why the engine does not write the table whose header bytes (as read from the file's
// start) are head: "a dBASE IV table with a dBASE IV memo file", "a FoxPro 2 table",
// "a dBASE III table with the character field TITLE of 300 bytes (more than 255)".
// Empty when it writes it, or when the bytes are of no format known here.
std::string TableNotWritten(std::string_view head, const MemoPeek& memo);

// TableNotWritten of the named table file's header bytes, its memo file read from
// beside it.
std::string TableFileNotWritten(const std::string& file, std::string_view head);

// Reads the named table (default extension ".DBF") and its memo file, for reading only:
// when they are of a layout not written here, raises the refusal (RaiseWriteRefusal
// with the operation) and gives false. True otherwise, also when the table cannot be
// read (its open says why). A program that opens several tables checks them all so
// before it writes anything.
bool CheckTableWritable(const std::string& name, const std::string& operation);

// Why the engine does not write the memo file whose first bytes are first: "a dBASE IV
// memo file", "a dBASE IV memo file of 64-byte blocks"; empty when it writes it. The
// dBASE IV layout shows by the block mark FF FF 08 00 at block 1 or by a block size in
// the header; beside a table whose version byte names the dBASE III layout (0x83,
// FoxBASE: dbase3_table), a block size of 512 alone is no sign of it (some writers of
// that layout put one there), as the formats reader takes it too.
std::string MemoNotWritten(std::string_view first, bool dbase3_table);

// Raises 1300 with the file's name (without its folder) + " is " + what + ": read-only
// here [" + operation + "]" and keeps the text before the brackets for
// LastWriteRefusal.
void RaiseWriteRefusal(const std::string& file, const std::string& what,
                       const std::string& operation);

// The text of the last refusal ("D4.DBF is a dBASE IV table with a dBASE IV memo file:
// read-only here"), for a caller's own message; empty when there was none since the
// last reset.
const std::string& LastWriteRefusal();

}  // namespace qv
