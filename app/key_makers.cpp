#include "app/key_makers.h"

#include "app/catalogue_state.h"
#include "index/key_lookup.h"
#include "screen/text_helpers.h"
#include "table/navigation.h"
#include "table/work_areas.h"

namespace qv {
namespace {
std::string Num(int32_t recno) {
  return LongToStr(recno, 6);
}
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

void TitleCategoryRelation() {
  std::string code = Catalogue().title.code.Str();
  Select(kCategoryArea);
  FIND(code);
}

}  // namespace qv
