// Navigation, changes through the record buffer, deletion, filters and relations.
//
// The moves act on the current work area and begin with the no-table check. With a
// controlling index (IndexActive, index_hooks.h) they follow key order through the
// index hooks and every change keeps the indexes current; otherwise they follow record
// numbers. Reading a record means GetDbfRecord followed by ReadNative: the record
// buffer then holds it. The end position is record count + 1 with dEOF true and the
// buffer cleared.
//
// Failures are raised through RaiseError: 212 for positions outside the table, 215 for
// no table, 224 for a relation that moves its own table. A failed read inside a move
// stops the move at once, without the relation.
#pragma once

#include <cstdint>
#include <string>

#include "table/work_areas.h"

namespace qv {

void GoTop();
void GoBottom();
void SKIP(int32_t n = 1);
void GO(int32_t n);
bool dEOF();
bool dBOF();
int32_t RecNo();
int32_t RecCount();
// The date of the last update in the date format; with the century shown the year
// has four digits (1995, 2026).
std::string LUpdate();
void Replace();
void Append();
void DeleteRec();
void RecallRec();
// The routine or an empty function to remove it.
void Set_Filter_To(FilterFn filter);
void Set_Relation_To(RelationFn relation);
void RunRelation();
void AutoFlushOn();

// ---- building blocks for other table operations (pack, search) ----
// Reads record n of the area into its buffer; false (error raised) on failure, or at
// once when an error is already pending (an index slot or a filter failed).
bool ReadRecord(WorkArea& a, int32_t n);
// Takes the end position (and syncs the controlling index).
void TakeEndPosition(WorkArea& a);

}  // namespace qv
