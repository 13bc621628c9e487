// The seven key makers of the catalogue's indexes and the relation from titles to
// categories.
//
// Every key ends with the record number as six characters, right-justified with
// leading blanks, so every key is unique while records with equal leading parts stay
// in record order. Only the leading field is upper-cased; TITLE and VERSION keep their
// case. Fields are taken at their full width as held in the buffer, so all keys of one
// index have the same length:
//
//   INDEX         KEY                                          LENGTH
//   CATEGORY.IND  upper(CODE) + recno                          8
//   PRGLIB.IND    upper(TITLE) + VERSION + recno               36
//   CATSORT.IND   upper(CODE) + TITLE + VERSION + recno        38
//   VENDOR.IND    upper(VENDOR) + TITLE + VERSION + recno      66
//   DISKID.IND    upper(DISK_ID) + recno                       12
//   TPUB.IND      upper(PUBLISHER) + TITLE + VERSION + recno   66
//   PUBLISH.IND   upper(company) + recno                       36
//
// The Key functions build a key from a record and a record number; the key makers
// apply them to the catalogue's buffers and RecNo of the current table, as the index
// engine calls them. Each key maker reads only the fields of the table named in the
// middle column (and the record number); WithFieldsRead hands it to the index engine
// with those fields' numbers (KeyFields), so that a build converts only them. Nothing
// here fails.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/catalogue_records.h"
#include "table/index_hooks.h"

namespace qv {

// The highest record number six characters hold: the most records a catalogue table
// may have. Adding beyond it is refused and a larger table stops the start-up.
inline constexpr int32_t kMostCatalogueRecords = 999999;

std::string CategoryKey(const CategoryRecord& r, int32_t recno);
std::string TitleKey(const TitleRecord& r, int32_t recno);
std::string CategorySortKey(const TitleRecord& r, int32_t recno);
std::string VendorKey(const TitleRecord& r, int32_t recno);
std::string DiskIdKey(const TitleRecord& r, int32_t recno);
std::string TitlePublisherKey(const TitleRecord& r, int32_t recno);
std::string PublisherKey(const PublisherRecord& r, int32_t recno);

// The routines handed to the index engine.
std::string CategoryKeyMaker();
std::string TitleKeyMaker();
std::string CategorySortKeyMaker();
std::string VendorKeyMaker();
std::string DiskIdKeyMaker();
std::string TitlePublisherKeyMaker();
std::string PublisherKeyMaker();

// The numbers (positions in the table) of the fields a key maker of this file reads; {}
// for any other routine.
std::vector<uint8_t> KeyMakerFieldNumbers(std::string (*key_maker)());
// The key maker with those fields said (FieldsKeyMaker), as the indexes are opened and
// built with it; any other routine as it is.
KeyMaker WithFieldsRead(std::string (*key_maker)());

// The relation of the titles table: selects the category table and FINDs the title's
// CODE as held (the table engine restores the work area afterwards).
void TitleCategoryRelation();

}  // namespace qv
