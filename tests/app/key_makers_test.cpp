/*
 * Checks the text keys by which the catalogue's tables are indexed, and what each key maker says
 * about the fields it reads. The first tests build records by hand and compare whole keys, their
 * lengths and their order. The last works on raw record buffers instead: it cuts a record into the
 * byte slots of its fields, changes slots and watches whether the key follows, so a field list
 * that says too much or too little fails.
 */
#include "app/key_makers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <vector>

namespace qv::test {
namespace {

// Zeroes the record first, so the fields not given here stay zero. All the arguments are strings
// and version comes before code, so a swapped pair would still compile.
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

// Each text takes a fixed width and the record number six columns, right-justified: AC and 7 give
// AC, five spaces and 7. Because a space sorts before a digit, record 7 comes before record 12
// among equal texts. Only the leading field is upper-cased, so CategorySortKey keeps Quill Pen as
// typed behind WP.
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

// The title key is 25 for the title, 5 for the version and 6 for the number, 36 in all; the
// category adds 2, the vendor or publisher 30. Empty texts are padded to these widths and longer
// ones cut, so 40 letters give the same length as none.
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

// Once upper-cased, beta and BETA tie and their versions are equal, so record 1 precedes record 2.
// In the category key B (0x42) is below b (0x62), which decides before the record numbers are
// reached.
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

// The byte range of each field's slot in a record buffer, field 1 first.
struct SlotRange {
  size_t offset, size;
};
// Takes the fields' offsets in rising order and measures each slot up to the next one; the
// record's size closes the last. Offsets 1 and 4 in a record of 30 bytes would give the slots {1,
// 3} and {4, 26}.
template <typename Record>
std::vector<SlotRange> Slots(std::initializer_list<size_t> offsets) {
  std::vector<SlotRange> slots;
  std::vector<size_t> at(offsets);
  at.push_back(sizeof(Record));
  for (size_t i = 0; i + 1 < at.size(); ++i) slots.push_back({at[i], at[i + 1] - at[i]});
  return slots;
}

// A Key function applied to a record buffer's bytes, record number 9.
template <typename Record>
std::function<std::string(const uint8_t*)> FromBuffer(std::string (*key)(const Record&, int32_t)) {
  // Copies the bytes into a real Record instead of casting the pointer, as a byte buffer need not
  // be aligned for it. The buffer must hold at least sizeof(Record) bytes. The wrapper hides the
  // record type, so key functions of different tables fit in one Case.
  return [key](const uint8_t* b) {
    Record r;
    std::memcpy(&r, b, sizeof r);
    return key(r, 9);
  };
}

// The fields a key maker says it reads are exactly those whose slots change its key:
// every byte of any other slot (and of the deletion flag) can change without changing
// the key, and a change in each of the said fields changes it.
TEST(KeyMakers, SayExactlyTheFieldsTheirKeysAreMadeOf) {
  // The offsets must follow the order of the table's fields, since slot f is taken below as field
  // f + 1.
  const std::vector<SlotRange> title_slots = Slots<TitleRecord>(
      {offsetof(TitleRecord, title), offsetof(TitleRecord, disk_id),
       offsetof(TitleRecord, descriptio), offsetof(TitleRecord, code),
       offsetof(TitleRecord, version), offsetof(TitleRecord, date_purch),
       offsetof(TitleRecord, date_rcvd), offsetof(TitleRecord, support), offsetof(TitleRecord, qty),
       offsetof(TitleRecord, cost), offsetof(TitleRecord, serial_no),
       offsetof(TitleRecord, new_or_upg), offsetof(TitleRecord, disk_size),
       offsetof(TitleRecord, vendor), offsetof(TitleRecord, type), offsetof(TitleRecord, copy_prot),
       offsetof(TitleRecord, publisher), offsetof(TitleRecord, comments)});
  // A field left out would silently widen the slot before it and shift the numbers of those after
  // it.
  ASSERT_EQ(title_slots.size(), 18u);
  struct Case {
    const char* name;
    std::string (*key_maker)();
    std::function<std::string(const uint8_t*)> key;  // from a buffer, record number 9
    std::vector<SlotRange> slots;
    size_t size;
  };
  const std::vector<SlotRange> category_slots =
      Slots<CategoryRecord>({offsetof(CategoryRecord, code), offsetof(CategoryRecord, descriptio)});
  const std::vector<SlotRange> publisher_slots = Slots<PublisherRecord>(
      {offsetof(PublisherRecord, company), offsetof(PublisherRecord, contact),
       offsetof(PublisherRecord, address), offsetof(PublisherRecord, city),
       offsetof(PublisherRecord, state), offsetof(PublisherRecord, country),
       offsetof(PublisherRecord, zip), offsetof(PublisherRecord, phone),
       offsetof(PublisherRecord, bbs_phone), offsetof(PublisherRecord, fax),
       offsetof(PublisherRecord, cust_serv), offsetof(PublisherRecord, cis_id),
       offsetof(PublisherRecord, cis_forum), offsetof(PublisherRecord, notes)});
  const Case cases[] = {
      {"category", CategoryKeyMaker, FromBuffer(CategoryKey), category_slots,
       sizeof(CategoryRecord)},
      {"title", TitleKeyMaker, FromBuffer(TitleKey), title_slots, sizeof(TitleRecord)},
      {"category sort", CategorySortKeyMaker, FromBuffer(CategorySortKey), title_slots,
       sizeof(TitleRecord)},
      {"vendor", VendorKeyMaker, FromBuffer(VendorKey), title_slots, sizeof(TitleRecord)},
      {"disk id", DiskIdKeyMaker, FromBuffer(DiskIdKey), title_slots, sizeof(TitleRecord)},
      {"title publisher", TitlePublisherKeyMaker, FromBuffer(TitlePublisherKey), title_slots,
       sizeof(TitleRecord)},
      {"publisher", PublisherKeyMaker, FromBuffer(PublisherKey), publisher_slots,
       sizeof(PublisherRecord)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> said = KeyMakerFieldNumbers(c.key_maker);
    ASSERT_FALSE(said.empty());
    // Wrapping the maker must attach the same list that the plain function reports.
    const KeyMaker handed = WithFieldsRead(c.key_maker);
    ASSERT_NE(KeyMakerFields(handed), nullptr);
    EXPECT_EQ(*KeyMakerFields(handed), said);
    // Every text slot full of letters, every length byte at full width.
    std::vector<uint8_t> base(c.size, 'k');
    // Byte 0 is the deletion flag: 0 here, 1 in the changed copy.
    base[0] = 0;
    // A text field starts with its length, so a slot of 3 bytes gets the length 2. At full length
    // it is letters, not padding, that reach the key.
    for (const SlotRange& s : c.slots) base[s.offset] = static_cast<uint8_t>(s.size - 1);
    const std::string key = c.key(base.data());
    std::vector<uint8_t> changed = base;
    changed[0] = 1;
    for (size_t f = 0; f < c.slots.size(); ++f) {
      // Field numbers count from 1, slots from 0.
      const bool read = std::find(said.begin(), said.end(), f + 1) != said.end();
      if (read) continue;
      // The XOR turns k (0x6B) into 1 (0x31) and alters each byte of the slot, a length byte
      // included. All unread fields are changed together before the one comparison.
      for (size_t i = 0; i < c.slots[f].size; ++i) changed[c.slots[f].offset + i] ^= 0x5A;
    }
    EXPECT_EQ(c.key(changed.data()), key) << "a field it does not say changes its key";
    for (uint8_t n : said) {
      SCOPED_TRACE(static_cast<int>(n));
      // A fresh copy for each field, so that one change cannot hide behind another.
      std::vector<uint8_t> one = base;
      // Offset + 1 is the first letter after the length byte. A q differs from k even after
      // upper-casing, which a K would not.
      one[c.slots[n - 1].offset + 1] = 'q';
      EXPECT_NE(c.key(one.data()), key) << "a field it says it reads does not change its key";
    }
  }
  // A null maker gives an empty list; one that is not among the catalogue's own gets no list
  // attached at all.
  EXPECT_TRUE(KeyMakerFieldNumbers(nullptr).empty());
  EXPECT_EQ(KeyMakerFields(WithFieldsRead([] { return std::string("x"); })), nullptr);
}

}  // namespace
}  // namespace qv::test
