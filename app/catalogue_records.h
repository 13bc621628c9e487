// The catalogue's three record buffers, as the table engine lays them out in memory.
//
// Each table's current record lives in one of these structs for the whole run; the
// catalogue owns them and hands them to USE, which refuses a table whose fields do
// not add up to exactly these sizes. A text slot of a field of n characters is a
// length byte followed by the n characters (held at full width); a date is a text of
// ten characters (four-digit years are on); QTY is a 32-bit integer, COST an 8-byte
// real, a memo field the 32-bit number of its first memo block (0 for none).
//
// Category record, work area 1 (CATEGORY.DBF):
//
//   OFFSET  SIZE  MEANING
//   0       1     deletion flag
//   1       3     CODE, text of 2
//   4       21    DESCRIPTIO, text of 20
//   = 25 bytes
//
// Title record, work area 2 (PRGLIB.DBF):
//
//   OFFSET  SIZE  MEANING
//   0       1     deletion flag
//   1       26    TITLE, text of 25
//   27      7     DISK_ID, text of 6
//   34      31    DESCRIPTIO, text of 30
//   65      3     CODE, category code, text of 2
//   68      6     VERSION, text of 5
//   74      11    DATE_PURCH, date text of 10
//   85      11    DATE_RCVD, date text of 10
//   96      11    SUPPORT, support period, text of 10
//   107     4     QTY, 32-bit integer (3 digits in the file)
//   111     8     COST, real (9 digits with 2 decimals in the file)
//   119     21    SERIAL_NO, text of 20
//   140     2     NEW_OR_UPG, text of 1: N new, U upgrade
//   142     6     DISK_SIZE, text of 5
//   148     31    VENDOR, text of 30, where it was bought
//   179     2     TYPE, text of 1: C, S, P or F
//   181     4     COPY_PROT, text of 3: NO or YES
//   185     31    PUBLISHER, text of 30
//   216     4     comments, memo block number
//   = 220 bytes
//
// Publisher record, work area 3 (PUBLISH.DBF; the program reaches these fields only
// by position, so the table file may name them freely):
//
//   OFFSET  SIZE  MEANING
//   0       1     deletion flag
//   1       31    company, text of 30
//   32      21    contact, text of 20
//   53      26    address, text of 25
//   79      21    city, text of 20
//   100     3     state, text of 2
//   103     26    country, text of 25
//   129     11    zip, text of 10
//   140     13    phone (technical support), text of 12
//   153     13    BBS phone, text of 12
//   166     13    fax, text of 12
//   179     13    customer service phone, text of 12
//   192     11    CIS ID, text of 10
//   203     16    CIS forum, text of 15
//   219     4     notes, memo block number
//   = 223 bytes
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qv {

#pragma pack(push, 1)

// A text slot: a length byte and N characters.
template <int N>
struct TextSlot {
  uint8_t len;
  char text[N];

  static constexpr int kCapacity = N;
  // The text as held (bounded by the capacity).
  std::string Str() const { return std::string(View()); }
  std::string_view View() const { return std::string_view(text, len <= N ? len : N); }
  // Stores a text at full width: cut to N characters, padded with blanks.
  void Set(const std::string& s) {
    len = N;
    std::memset(text, ' ', N);
    std::memcpy(text, s.data(), s.size() < size_t(N) ? s.size() : size_t(N));
  }
  // Start of the slot (the length byte), as the forms and the field helpers take it.
  uint8_t* Slot() { return &len; }
};

struct CategoryRecord {
  uint8_t deleted;
  TextSlot<2> code;
  TextSlot<20> descriptio;
};

struct TitleRecord {
  uint8_t deleted;
  TextSlot<25> title;
  TextSlot<6> disk_id;
  TextSlot<30> descriptio;
  TextSlot<2> code;
  TextSlot<5> version;
  TextSlot<10> date_purch;
  TextSlot<10> date_rcvd;
  TextSlot<10> support;
  int32_t qty;
  double cost;
  TextSlot<20> serial_no;
  TextSlot<1> new_or_upg;
  TextSlot<5> disk_size;
  TextSlot<30> vendor;
  TextSlot<1> type;
  TextSlot<3> copy_prot;
  TextSlot<30> publisher;
  int32_t comments;
};

struct PublisherRecord {
  uint8_t deleted;
  TextSlot<30> company;
  TextSlot<20> contact;
  TextSlot<25> address;
  TextSlot<20> city;
  TextSlot<2> state;
  TextSlot<25> country;
  TextSlot<10> zip;
  TextSlot<12> phone;
  TextSlot<12> bbs_phone;
  TextSlot<12> fax;
  TextSlot<12> cust_serv;
  TextSlot<10> cis_id;
  TextSlot<15> cis_forum;
  int32_t notes;
};

#pragma pack(pop)

constexpr uint16_t kCategoryRecordSize = 25;
constexpr uint16_t kTitleRecordSize = 220;
constexpr uint16_t kPublisherRecordSize = 223;

static_assert(sizeof(CategoryRecord) == kCategoryRecordSize);
static_assert(sizeof(TitleRecord) == kTitleRecordSize);
static_assert(sizeof(PublisherRecord) == kPublisherRecordSize);

static_assert(offsetof(CategoryRecord, descriptio) == 4);
static_assert(offsetof(TitleRecord, code) == 65);
static_assert(offsetof(TitleRecord, qty) == 107);
static_assert(offsetof(TitleRecord, cost) == 111);
static_assert(offsetof(TitleRecord, vendor) == 148);
static_assert(offsetof(TitleRecord, publisher) == 185);
static_assert(offsetof(TitleRecord, comments) == 216);
static_assert(offsetof(PublisherRecord, phone) == 140);
static_assert(offsetof(PublisherRecord, cis_id) == 192);
static_assert(offsetof(PublisherRecord, notes) == 219);

// The work areas the catalogue's tables live in for the whole run.
constexpr uint8_t kCategoryArea = 1;
constexpr uint8_t kTitleArea = 2;
constexpr uint8_t kPublisherArea = 3;

// The Order numbers of the titles indexes.
constexpr uint8_t kByTitle = 1;
constexpr uint8_t kByCategory = 2;
constexpr uint8_t kByVendor = 3;
constexpr uint8_t kByDiskId = 4;
constexpr uint8_t kByPublisher = 5;

}  // namespace qv
