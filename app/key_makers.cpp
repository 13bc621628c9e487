/*
 * Builds index keys by joining field texts and the record number into one string. Each Key
 * function depends only on its arguments; its key maker feeds it the catalogue's buffer and
 * RecNo(), so the right table must be selected with its record loaded before the call. kFieldsRead
 * pairs each key maker with the fields it touches, and WithFieldsRead looks a routine up there to
 * attach that list.
 */
#include "app/key_makers.h"

#include "app/catalogue_state.h"
#include "index/key_lookup.h"
#include "screen/text_helpers.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {
// Record 42 becomes four blanks and "42"; as a blank sorts before the digits, it precedes "   100"
// when keys are compared as text.
std::string Num(int32_t recno) {
  return LongToStr(recno, 6);
}

// Field numbers: CODE of the categories and the publishers' company are field 1 of
// their tables; the titles' fields as catalogue_records.h lists them.
constexpr uint8_t kFirstField = 1;
constexpr uint8_t kTitleField = 1, kDiskIdField = 2, kCodeField = 4, kVersionField = 5,
                  kVendorField = 14, kPublisherField = 17;

struct FieldsRead {
  std::string (*key_maker)();
  std::vector<uint8_t> fields;
};
// A key maker that starts to read another field needs that field's number here too, because a
// build converts only the listed fields and the rest of the buffer would not match the record.
const FieldsRead kFieldsRead[] = {
    {CategoryKeyMaker, {kFirstField}},
    {TitleKeyMaker, {kTitleField, kVersionField}},
    {CategorySortKeyMaker, {kCodeField, kTitleField, kVersionField}},
    {VendorKeyMaker, {kVendorField, kTitleField, kVersionField}},
    {DiskIdKeyMaker, {kDiskIdField}},
    {TitlePublisherKeyMaker, {kPublisherField, kTitleField, kVersionField}},
    {PublisherKeyMaker, {kFirstField}},
};
}  // namespace

std::string CategoryKey(const CategoryRecord& r, int32_t recno) {
  return UpperStr(r.code.Str()) + Num(recno);
}
std::string TitleKey(const TitleRecord& r, int32_t recno) {
  return UpperStr(r.title.Str()) + r.version.Str() + Num(recno);
}
std::string CategorySortKey(const TitleRecord& r, int32_t recno) {
  return UpperStr(r.code.Str()) + r.title.Str() + r.version.Str() + Num(recno);
}
std::string VendorKey(const TitleRecord& r, int32_t recno) {
  return UpperStr(r.vendor.Str()) + r.title.Str() + r.version.Str() + Num(recno);
}
std::string DiskIdKey(const TitleRecord& r, int32_t recno) {
  return UpperStr(r.disk_id.Str()) + Num(recno);
}
std::string TitlePublisherKey(const TitleRecord& r, int32_t recno) {
  return UpperStr(r.publisher.Str()) + r.title.Str() + r.version.Str() + Num(recno);
}
std::string PublisherKey(const PublisherRecord& r, int32_t recno) {
  return UpperStr(r.company.Str()) + Num(recno);
}

std::string CategoryKeyMaker() {
  return CategoryKey(Catalogue().category, RecNo());
}
std::string TitleKeyMaker() {
  return TitleKey(Catalogue().title, RecNo());
}
std::string CategorySortKeyMaker() {
  return CategorySortKey(Catalogue().title, RecNo());
}
std::string VendorKeyMaker() {
  return VendorKey(Catalogue().title, RecNo());
}
std::string DiskIdKeyMaker() {
  return DiskIdKey(Catalogue().title, RecNo());
}
std::string TitlePublisherKeyMaker() {
  return TitlePublisherKey(Catalogue().title, RecNo());
}
std::string PublisherKeyMaker() {
  return PublisherKey(Catalogue().publisher, RecNo());
}

std::vector<uint8_t> KeyMakerFieldNumbers(std::string (*key_maker)()) {
  // Routines are matched by address. Each entry lists at least one field, so an empty result can
  // only mean that the routine is not in the table.
  for (const FieldsRead& f : kFieldsRead)
    if (f.key_maker == key_maker) return f.fields;
  return {};
}

KeyMaker WithFieldsRead(std::string (*key_maker)()) {
  std::vector<uint8_t> fields = KeyMakerFieldNumbers(key_maker);
  if (fields.empty()) return key_maker;
  return FieldsKeyMaker(key_maker, std::move(fields));
}

void TitleCategoryRelation() {
  std::string code = Catalogue().title.code.Str();
  // FIND searches the selected table, so the switch to the categories must come before it.
  Select(kCategoryArea);
  FIND(code);
}

}  // namespace qv
