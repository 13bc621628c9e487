// Sequential reading of every record of the current work area's table for Index_On.
//
// Index_On makes the key of records 1 to RecCount in turn. Reading them one GoRecord at
// a time costs a system call per record; RecordScan reads the table file in large
// pieces instead (through platform/dos_files.h) and makes each record current as
// GoRecord would for the KeyMaker: the raw record of the table, the record buffer
// converted by the table engine's ReadNative, the record number RecNo reports, and the
// read-progress hook called with that number before the record is read. What it skips
// is the relation step, which only matters once the table rests on a record: the
// caller puts the table back with GoRecord at the end, and that runs it.
//
// A piece that cannot be read whole (a damaged or truncated file, a failing disk) is
// not reported here: the scan goes back to GoRecord for that record, so the failure
// is the table engine's own, with its code and text, exactly as before.
//
// The scan owns only its piece buffer; the table and its record buffer belong to the
// table engine. Failures throw IndexFailure (recovery.h) with `raised` set.
#pragma once

#include <cstdint>
#include <vector>

#include "table/work_areas.h"

namespace qv::idx {

class RecordScan {
 public:
  // The table of the current work area, which must be open.
  RecordScan();
  // Makes record r (1 to RecCount, in ascending order) the current record.
  void Go(int32_t r);

  // Bytes of one piece read from the table file.
  static constexpr uint32_t kPieceBytes = 256 * 1024;

 private:
  bool Fill(int32_t r);

  WorkArea& area_;
  std::vector<uint8_t> piece_;
  int32_t first_ = 0;  // record number of the piece's first record; 0 when empty
  int32_t count_ = 0;  // records in the piece
};

}  // namespace qv::idx
