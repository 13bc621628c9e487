// Sequential reading of every record of the current work area's table for Index_On.
//
// Index_On makes the key of records 1 to RecCount in turn. Reading them one GoRecord at
// a time costs a system call per record; RecordScan first writes out the appends the
// table holds gathered in memory (WriteGatheredAppends, dbf_file.h), then copies each record from
// the table's view of its file (table_view.h) when the view holds it, and reads the file in large
// pieces (through platform/dos_files.h) for records the view does not hold (appended since the
// table was opened, or no view at all). It makes each record current as GoRecord would for the
// KeyMaker: the raw record of the table, the record buffer converted by the table engine's
// ReadNative, the record number RecNo reports, and the read-progress hook called with that number
// before the record is read. What it skips is the relation step, which only matters once the table
// rests on a record: the caller puts the table back with GoRecord at the end, and that runs it.
//
// A KeyMaker that says which fields it reads (KeyFields, index_hooks.h) gets only those
// fields and the deletion flag converted, by the same ReadNative applied to a table of
// just those fields; the other slots of the buffer are left as they are while the scan
// runs. Finish (or the destructor, when the scan stops on a failure) converts the last
// record read in full, so the buffer never holds a mix of records once the scan is over
// (a put-back that fails leaves the table on that record, buffer and raw record alike).
//
// A record the view no longer holds (the file was cut under it) or a piece that cannot
// be read whole (a damaged or truncated file, a failing disk) is not reported here: the
// scan goes back to GoRecord for that record, so the failure is the table engine's own,
// with its code and text, exactly as before.
//
// The scan owns only its piece buffer and the small table of the fields it converts;
// the table and its record buffer belong to the table engine. Failures throw
// IndexFailure (recovery.h) with `raised` set.
#pragma once

#include <cstdint>
#include <vector>

#include "table/dbf_file.h"
#include "table/work_areas.h"

namespace qv::idx {

class RecordScan {
 public:
  // The table of the current work area, which must be open. `fields`: the fields the
  // KeyMaker reads (KeyMakerFields), nullptr for all of them.
  explicit RecordScan(const std::vector<uint8_t>* fields = nullptr);
  ~RecordScan();
  RecordScan(const RecordScan&) = delete;
  RecordScan& operator=(const RecordScan&) = delete;

  // Makes record r (1 to RecCount, in ascending order) the current record.
  void Go(int32_t r);
  // Converts the current record in full when only some of its fields were.
  void Finish();
  // True when only the KeyMaker's fields are converted.
  bool Narrow() const { return narrow_; }

  // Bytes of one piece read from the table file.
  static constexpr uint32_t kPieceBytes = 256 * 1024;

 private:
  bool FromView(int32_t r);
  bool Fill(int32_t r);
  void Convert();

  WorkArea& area_;
  std::vector<uint8_t> piece_;
  int32_t first_ = 0;  // record number of the piece's first record; 0 when empty
  int32_t count_ = 0;  // records in the piece

  // The KeyMaker's fields: a table of those fields alone (their raw offsets kept), its
  // record buffer, and where each of its slots goes in the area's buffer.
  struct SlotCopy {
    int from, to, size;
  };
  bool narrow_ = false;
  bool partial_ = false;  // the buffer holds only the fields of the current record
  DbfTable fields_table_;
  std::vector<uint8_t> fields_buffer_;
  std::vector<SlotCopy> copies_;
};

}  // namespace qv::idx
