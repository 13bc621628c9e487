// The byte layouts of the table and memo files this system reads: one description of
// every header, descriptor, record and memo block, shared by the reader (formats/) and
// the tool's checker, so that the two can never disagree about where a number lives.
// Only offsets, sizes and marks live here; the rules that read them are in
// table_header.h, field_values.h and memo_formats.h.
//
// Table header (numbers little-endian):
//
//   OFFSET  SIZE  MEANING
//   0       1     version byte (the format: see table_header.h)
//   1       3     date of last update: year - 1900, month, day
//   4       4     record count
//   8       2     header length: offset of record 1
//   10      2     record length, the deletion byte included
//   12      16    reserved
//   28      1     table flags (Visual FoxPro: 0x01 index file, 0x02 memo file, 0x04
//                 part of a database)
//   29      1     language driver: the code page of the texts (code_pages.h)
//   30      2     reserved
//   32      32*n  field descriptors, ended by 0x0D where the next one would start
//   +1      263   Visual FoxPro (and FoxPro as some writers make it): the backlink to
//                 a database; the header length says where records start in any case
//   HL      RL*c  records, record 1 first; then the end-of-file mark 0x1A
//
// Field descriptor (32 bytes):
//
//   OFFSET  SIZE  MEANING
//   0       11    name, NUL padded (the bytes before the first NUL)
//   11      1     type letter
//   12      4     offset of the field in the record (Visual FoxPro; others leave 0)
//   16      1     length
//   17      1     decimals; of a character field in the long-character form, the high
//                 byte of the length (length = byte 16 + 256 * byte 17)
//   18      1     Visual FoxPro field flags: 0x01 system field (hidden), 0x02 may be
//                 null, 0x04 binary (no code page conversion), 0x0C autoincrement
//   19      13    reserved (autoincrement next value and step in Visual FoxPro)
//
// Older layout (version 0x02; header length fixed at 521, never memo fields):
//
//   OFFSET  SIZE  MEANING
//   0       1     version 0x02
//   1       2     record count (16-bit)
//   3       1     month of last update
//   4       1     day of last update
//   5       1     year of last update - 1900
//   6       2     record length
//   8       16*n  descriptors until 0x0D: name 0-10, type 11, length 12, decimals 15
//
// Record: byte 0 is the deletion byte (" " live, "*" deleted), then every field at its
// offset, in descriptor order.
//
// dBASE III memo file (.DBT), 512-byte blocks:
//
//   OFFSET  SIZE  MEANING
//   0       4     next free block (little-endian)
//   32      4     wasted-block count (written by this system's catalogue; 0 elsewhere)
//   512*n   ...   memo texts, each from the start of block n >= 1, ended by 0x1A
//                 (other writers put two: 1A 1A)
//
// dBASE IV memo file (.DBT):
//
//   OFFSET  SIZE  MEANING
//   0       4     next free block (little-endian)
//   8       8     table name
//   20      2     block size in bytes (little-endian)
//   BS*n    8     block header: FF FF 08 00, then the length (little-endian, 4 bytes)
//                 counting these 8 bytes
//   BS*n+8  ...   the memo text
//
// FoxPro memo file (.FPT; numbers big-endian):
//
//   OFFSET  SIZE  MEANING
//   0       4     next free block
//   4       2     reserved
//   6       2     block size in bytes
//   BS*n    4     block type: 0 picture, 1 text, 2 object
//   BS*n+4  4     length of the data
//   BS*n+8  ...   the data
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv::formats::layout {

// Table header.
inline constexpr size_t kVersion = 0;
inline constexpr size_t kUpdateYear = 1, kUpdateMonth = 2, kUpdateDay = 3;
inline constexpr size_t kRecordCount = 4;    // 4 bytes
inline constexpr size_t kHeaderLength = 8;   // 2 bytes
inline constexpr size_t kRecordLength = 10;  // 2 bytes
inline constexpr size_t kTableFlags = 28;
inline constexpr size_t kLanguageDriver = 29;
inline constexpr size_t kHeaderSize = 32;
inline constexpr uint8_t kTableFlagMemo = 0x02;

// Field descriptors.
inline constexpr size_t kDescriptorSize = 32;
inline constexpr size_t kFieldName = 0, kFieldNameSize = 11;
inline constexpr size_t kFieldType = 11;
inline constexpr size_t kFieldOffset = 12;  // 4 bytes
inline constexpr size_t kFieldLength = 16;
inline constexpr size_t kFieldDecimals = 17;
inline constexpr size_t kFieldFlags = 18;
inline constexpr uint8_t kDescriptorEnd = 0x0D;
inline constexpr uint8_t kFileEnd = 0x1A;
inline constexpr size_t kBacklinkSize = 263;
inline constexpr size_t kMaxFields = 255;  // what a 65535-byte header can hold and more

// Visual FoxPro field flags.
inline constexpr uint8_t kFlagSystem = 0x01, kFlagNullable = 0x02, kFlagBinary = 0x04;

// Older layout (version 0x02).
inline constexpr uint8_t kOldVersion = 0x02;
inline constexpr size_t kOldRecordCount = 1;  // 2 bytes
inline constexpr size_t kOldUpdateMonth = 3, kOldUpdateDay = 4, kOldUpdateYear = 5;
inline constexpr size_t kOldRecordLength = 6;  // 2 bytes
inline constexpr size_t kOldDescriptorsAt = 8, kOldDescriptorSize = 16;
inline constexpr size_t kOldFieldLength = 12, kOldFieldDecimals = 15;
inline constexpr size_t kOldHeaderLength = 521;
inline constexpr size_t kOldMaxFields = 32;

// Records.
inline constexpr char kLive = ' ', kDeleted = '*';

// Memo files.
inline constexpr size_t kMemoHeaderSize = 512;
inline constexpr uint32_t kDbt3BlockSize = 512;
inline constexpr size_t kDbtNextFree = 0;  // 4 bytes, little-endian
inline constexpr size_t kDbtWasted = 32;   // 4 bytes, little-endian
inline constexpr uint8_t kDbt3End = 0x1A;
inline constexpr size_t kDbt4BlockSizeAt = 20;  // 2 bytes, little-endian
inline constexpr uint8_t kDbt4BlockMark[4] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr size_t kDbt4BlockHeader = 8;  // mark, then the length at 4
inline constexpr size_t kFptNextFree = 0;      // 4 bytes, big-endian
inline constexpr size_t kFptBlockSizeAt = 6;   // 2 bytes, big-endian
inline constexpr size_t kFptBlockHeader = 8;   // type at 0, length at 4 (big-endian)
inline constexpr uint32_t kFptPicture = 0, kFptText = 1, kFptObject = 2;

}  // namespace qv::formats::layout
