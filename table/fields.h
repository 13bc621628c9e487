// Fields of the current table and the caller's record buffer.
//
// The caller never sees a raw record. It hands USE a record buffer in the native
// layout; after every read the engine converts the raw record into it (ReadNative),
// before every write the other way (WriteNative). The field operations describe the
// fields of the table in the current work area so that generic code (browse, forms,
// reports) can reach any field of any buffer.
//
// Native layout (packed, fields in descriptor order, no padding):
//
//   SLOT                          SIZE   CONTENT
//   deletion flag                 1      bool: 1 when the record is marked deleted
//   C field of length L           L+1    length byte, then L characters
//   D field of length L (8)       L+3    length byte, then the date text in the
//                                        country's format (8 chars, 10 with century)
//   N/F field with decimals       8      double (host byte order)
//   N/F field without decimals    4      int32_t (host byte order)
//   L field                       1      bool
//   M field                       4      int32_t: first memo block, 0 for none
//
// The operations on the current area begin with the no-table check (215). An invalid
// field number raises 220 "Invalid field number. [Op(n)]" and gives a blank type, a
// zero length, an empty name or a null address. Conversions never fail: text that is
// not a number reads as the number its leading part gives (0 when none), a number too
// wide for its field is written as asterisks.
#pragma once

#include <cstdint>
#include <string>

#include "table/dbf_file.h"

namespace qv {

// Size of a field's slot in the native layout.
int NativeSlotSize(const FieldDescriptor& f);
// 1 + the sizes of all slots.
int NativeRecordSize(const DbfTable& t);
// Offset of field n's slot (1-based; 0 gives 0, the flag).
int NativeOffset(const DbfTable& t, int n);

// Raw record of the table -> buffer, and buffer -> raw record. The buffer must be
// NativeRecordSize(t) bytes.
void ReadNative(const DbfTable& t, uint8_t* buffer);
void WriteNative(DbfTable& t, const uint8_t* buffer);
// After WriteNative(t, buffer): leaves in the buffer what ReadNative of the raw record
// gives (the deletion flag as 0 or 1, texts filled or cut to their fields, dates as they
// were stored, numbers as their texts read, 0 for one that did not fit), converting only
// what can come back different from what was put in.
void SettleNative(const DbfTable& t, uint8_t* buffer);
// Blank values into the buffer.
void ClearNative(const DbfTable& t, uint8_t* buffer);
// The display text of field n of a buffer (see FieldText).
std::string NativeFieldText(const DbfTable& t, const uint8_t* buffer, int n);

// ---- slot helpers for callers that fill buffers generically ----
// The text of a C or D slot (its length byte gives the length, bounded by capacity).
std::string SlotText(const uint8_t* slot, int capacity);
// Stores a text (cut to capacity) with its length byte.
void SetSlotText(uint8_t* slot, int capacity, const std::string& text);

// ---- on the current work area ----
std::string Field(uint8_t n);              // name; "" when invalid
uint8_t FieldNo(const std::string& name);  // 0 when no field has that name
uint8_t FieldCount();
char FieldType(uint8_t n);    // ' ' when invalid
uint8_t FieldLen(uint8_t n);  // D fields: 10 with century, else 8
uint8_t FieldDec(uint8_t n);
void* FieldAddress(uint8_t n);  // 0 gives the deletion flag
std::string FieldText(uint8_t n);
bool Deleted();
void ClearRecord();

}  // namespace qv
