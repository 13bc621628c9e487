#include "app/key_makers.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

TitleRecord MakeTitle(const std::string& title, const std::string& version, const std::string& code,
                      const std::string& vendor, const std::string& disk_id,
                      const std::string& publisher) {
  TitleRecord r{};
  r.title.Set(title);
  r.version.Set(version);
  r.code.Set(code);
  r.vendor.Set(vendor);
  r.disk_id.Set(disk_id);
  r.publisher.Set(publisher);
  return r;
}

TEST(KeyMakers, LeadingFieldUpperCasedOthersKeptAndRecordNumberLast) {
  const TitleRecord t = MakeTitle("Quill Pen", "4.0b", "wp", "west mail", "a01", "halvo");
  CategoryRecord c{};
  c.code.Set("ac");
  PublisherRecord p{};
  p.company.Set("Bright Meadow");
  struct Case {
    std::string key;
    std::string expected;
  } cases[] = {
      {CategoryKey(c, 7), "AC     7"},
      {TitleKey(t, 12), "QUILL PEN                4.0b     12"},
      {CategorySortKey(t, 12), "WPQuill Pen                4.0b     12"},
      {VendorKey(t, 3), "WEST MAIL                     Quill Pen                4.0b      3"},
      {DiskIdKey(t, 123456), "A01   123456"},
      {TitlePublisherKey(t, 1),
       "HALVO                         Quill Pen                4.0b      1"},
      {PublisherKey(p, 45), "BRIGHT MEADOW                     45"},
  };
  for (const Case& k : cases) EXPECT_EQ(k.key, k.expected);
}

TEST(KeyMakers, EveryKeyOfAnIndexHasItsFixedLength) {
  const TitleRecord shortest = MakeTitle("", "", "", "", "", "");
  const TitleRecord longest = MakeTitle(std::string(40, 'x'), "1234567", "abc",
                                        std::string(40, 'v'), "12345678", std::string(40, 'p'));
  for (const TitleRecord* t : {&shortest, &longest}) {
    EXPECT_EQ(TitleKey(*t, 1).size(), 36u);
    EXPECT_EQ(CategorySortKey(*t, 1).size(), 38u);
    EXPECT_EQ(VendorKey(*t, 1).size(), 66u);
    EXPECT_EQ(DiskIdKey(*t, 1).size(), 12u);
    EXPECT_EQ(TitlePublisherKey(*t, 999999).size(), 66u);
  }
}

TEST(KeyMakers, MixedCaseTitlesSortTogetherByTitleButApartByCategory) {
  const TitleRecord lower = MakeTitle("beta", "1.0", "AC", "", "", "");
  const TitleRecord upper = MakeTitle("BETA", "1.0", "AC", "", "", "");
  const TitleRecord other = MakeTitle("Alpha", "1.0", "AC", "", "", "");
  // By title only ties on the upper-cased text fall back to version and record number.
  EXPECT_LT(TitleKey(lower, 1), TitleKey(upper, 2));
  EXPECT_LT(TitleKey(other, 3), TitleKey(lower, 1));
  // By category the title's own bytes count: capitals first.
  EXPECT_LT(CategorySortKey(upper, 2), CategorySortKey(lower, 1));
}

}  // namespace
}  // namespace qv::test
