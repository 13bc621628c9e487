/*
 * Walks back from the last record, counting first-byte end marks up to a bound.
 */
#include "table/unfinished_append.h"

#include <algorithm>

#include "table/dbf_file.h"

namespace qv {

namespace {
constexpr int kEndMark = 0x1A;
}  // namespace

uint32_t MostUnfinishedRecords(uint32_t record_length) {
  // A zero length divides as 1.
  return kGatheredBytes / std::max<uint32_t>(record_length, 1) + 1;
}

uint32_t UnfinishedAppendRecords(uint32_t count, uint32_t record_length,
                                 const RecordFirstByte& first_byte) {
  // The cap at count keeps every record number asked for at least 1.
  const uint32_t most = std::min(count, MostUnfinishedRecords(record_length));
  uint32_t run = 0;
  while (run < most && first_byte(count - run) == kEndMark) ++run;
  return run;
}

}  // namespace qv
