// Peek and Poke: one field of any record of the current table, read or written
// directly in the file, without moving the current record.
//
// Peek gives the field's stored bytes (the deletion-flag byte for field 0); Poke
// writes a text over them. Neither touches the current record, the record buffer, the
// raw record, the table's update state or its header: they exist for whole-file work
// such as compacting the memo file, which reads and rewrites memo links of every
// record in turn.
//
// Both begin with the no-table check (215). A record number outside 1..RecCount or a
// field number above FieldCount gives an empty text (Peek) or writes nothing (Poke),
// and reports nothing. A failed or short read in Peek raises the system's error code
// (213 for a short read) with "File:  name  [Peek]"; Poke only sets ErrorCode to the
// result of its write (101 for a short write), without a text.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

std::string Peek(uint8_t field, int32_t record);
void Poke(const std::string& text, uint8_t field, int32_t record);

}  // namespace qv
