// The records at the end of a table file that an append left unfinished.
//
// An append writes its record but for the first byte, then the header that counts it,
// then the first byte over the old end mark; a write-out of gathered appends writes its
// records with the end mark in place of every first byte, then the header, then the
// records whole (dbf_file.cpp). A kill after the header and before the last write leaves
// a run of last counted records that each begin with the end mark 0x1A: they were never
// finished, and a reader that stops at the mark ends the table before them. The table
// engine's OpenDbf and quilvara-tool's readers and checker take the count from here, so
// every one of them ends the table at the same record.
//
// The run is at most one write-out long; a record beginning with the end mark that a
// record of another first byte follows is damage, not an unfinished append, and is left
// to whoever reads it. Pure: the caller reads the bytes.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

// Record n's first byte (0..255), n from 1; -1 when the file does not hold it.
using RecordFirstByte = std::function<int(uint32_t n)>;

// The most records one unfinished append leaves: one write-out of gathered appends, and
// one besides.
uint32_t MostUnfinishedRecords(uint32_t record_length);

// How many of the last of `count` records of `record_length` bytes are an unfinished
// append: the run of last records whose first byte is the end mark, cut at
// MostUnfinishedRecords. A record whose first byte cannot be read ends the run.
uint32_t UnfinishedAppendRecords(uint32_t count, uint32_t record_length,
                                 const RecordFirstByte& first_byte);

}  // namespace qv
