// Small catalogue tables written byte by byte for the catalogue's tests, so that a
// test does not depend on the sample catalogue or on the table engine's writer. The
// table bytes come from the shared builder (tests/support/dbf_maker.h); this file adds
// the catalogue's field layouts, rows from a few values, memo files and a raw reader.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/dbf_maker.h"

namespace qv::test {

// The three catalogue tables' field layouts.
const std::vector<FieldSpec>& CategoryFields();
const std::vector<FieldSpec>& TitleFields();
const std::vector<FieldSpec>& PublisherFields();

// One record: the deletion flag and the field values as they stand in the file
// (dates YYYYMMDD, numbers as digits; each value is padded to its field).
struct RawRow {
  std::vector<std::string> values;
  bool deleted = false;
};

// Writes a dBASE III table (version 0x83 when it has a memo field, with an empty
// memo file next to it unless memo_blocks says otherwise).
void WriteTable(const std::string& path, const std::vector<FieldSpec>& fields,
                const std::vector<RawRow>& rows);

// Writes a memo file: each text at the start of its own block, the header's next
// free block and wasted-block count; returns the texts' block numbers.
std::vector<int32_t> WriteMemoFile(const std::string& path, const std::vector<std::string>& texts,
                                   int32_t wasted);

// Builds rows of the three tables from the few values a test cares about.
RawRow CategoryRow(const std::string& code, const std::string& description);
RawRow TitleRow(const std::string& title, const std::string& code,
                const std::string& version = "1.0", const std::string& vendor = "",
                const std::string& publisher = "", const std::string& disk_id = "");
RawRow PublisherRow(const std::string& company, const std::string& city = "");

// Reads a table's records back as raw field texts (flag first), bounded by the file.
std::vector<std::vector<std::string>> ReadTableRows(const std::string& path);

// The keys an index file holds, in key order, read by walking its tree from the root
// without the index engine (an empty index's placeholder root gives none). Each key is
// paired with its record number; a walk that meets a bad node number stops there.
std::vector<std::pair<std::string, int32_t>> ReadIndexKeys(const std::string& path);

}  // namespace qv::test
