// The exact bytes of index files (and their table) after appends, replaces, moves
// through the index, reopens, deletions and pack, with five indexes open at once: keys
// that repeat with a few values, keys that are mostly blank, unique keys, a DESCENDING
// index, and a key that sorts just above (and one just below) a long run of equal keys.
//
// The digests were recorded from the build at commit e9c4655 with QV_GOLDEN_PRINT=1
// (tests/support/golden_digest.h says how). The workloads come from fixed-seed
// generators (std::mt19937 taken modulo, nothing implementation-defined) and the
// headless clock is set to a fixed day, so the table header's date is fixed too.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "index/index_build.h"
#include "index/index_sets.h"
#include "index/key_lookup.h"
#include "index/key_sort.h"
#include "index/node_cache.h"
#include "platform/headless.h"
#include "table/navigation.h"
#include "table/pack.h"
#include "tests/support/golden_digest.h"
#include "tests/support/index_test.h"

namespace qv::test {
namespace {

struct KeyField {
  const char* name;
  int width;
  const char* options;  // index file name and keywords
};
// Field n + 1 of the table is indexed by kKeys[n].
constexpr KeyField kKeys[] = {{"REP", 3, "REP"},
                              {"BLK", 4, "BLK"},
                              {"UNQ", 6, "UNQ"},
                              {"MIX", 2, "MIX DESCENDING"},
                              {"RUN", 2, "RUN"}};
constexpr int kKeyCount = 5;
const char* const kFiles[] = {"T.DBF", "REP.IND", "BLK.IND", "UNQ.IND", "MIX.IND", "RUN.IND"};

// Values of the five fields: a few repeating values, mostly blanks, a value no other
// record has, 36 values, and "MM" for 94 records in 100 with "MN" just above it and
// "ML" just below.
class RowMaker {
 public:
  explicit RowMaker(unsigned seed) : rng_(seed) {}
  std::vector<std::string> Row() { return {Rep(), Blank(), Unique(), Mix(), Run()}; }
  std::string Rep() { return std::string{'R', static_cast<char>('0' + rng_() % 4), 'x'}; }
  std::string Blank() {
    if (rng_() % 10 < 8) return "    ";
    std::string s(4, ' ');
    for (char& c : s) c = static_cast<char>('A' + rng_() % 3);
    return s;
  }
  std::string Unique() {
    ++serial_;
    return std::to_string(100000 + (serial_ * 7919) % 899981);
  }
  std::string Mix() {
    return std::string{static_cast<char>('a' + rng_() % 6), static_cast<char>('a' + rng_() % 6)};
  }
  std::string Run() {
    const uint32_t r = rng_() % 100;
    return r < 94 ? "MM" : r < 97 ? "MN" : "ML";
  }
  uint32_t Next(uint32_t n) { return rng_() % n; }
  std::string Value(int field) {
    switch (field) {
      case 1:
        return Rep();
      case 2:
        return Blank();
      case 3:
        return Unique();
      case 4:
        return Mix();
      default:
        return Run();
    }
  }

 private:
  std::mt19937 rng_;
  uint32_t serial_ = 0;
};

class IndexGoldenTest : public IndexTest {
 protected:
  void SetUp() override {
    IndexTest::SetUp();
    headless::SetNow(pc::DateTime{2026, 3, 14, 9, 26, 53, 0});
  }
  void WriteRows(int count) {
    std::vector<TextField> fields;
    for (const KeyField& k : kKeys) fields.push_back({k.name, k.width});
    std::vector<std::vector<std::string>> rows;
    for (int i = 0; i < count; ++i) rows.push_back(rows_.Row());
    WriteTable("T.DBF", fields, rows);
  }
  void BuildAll() {
    for (int i = 0; i < kKeyCount; ++i) {
      Index_On(FieldKey(i + 1), kKeys[i].options);
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
  }
  void OpenAll() {
    USE("T");
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    for (int i = 0; i < kKeyCount; ++i) {
      Set_Index_To(FieldKey(i + 1), kKeys[i].options + open_options_, static_cast<uint8_t>(i + 1));
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
  }
  void SetField(int n, const std::string& value) {
    WorkArea* a = CurrentArea();
    SetSlotText(a->buffer + NativeOffset(a->table, n), kKeys[n - 1].width, value);
  }
  void AppendRows(int count) {
    for (int i = 0; i < count; ++i) {
      const std::vector<std::string> row = rows_.Row();
      CurrentArea()->buffer[0] = 0;
      for (int f = 1; f <= kKeyCount; ++f) SetField(f, row[f - 1]);
      Append();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
  }
  // Changes some fields of the current record and writes it: keys move into and out
  // of runs of equal keys, to and from blanks, or stay as they are.
  void ReplaceCurrent() {
    switch (rows_.Next(6)) {
      case 0:
        SetField(5, "MM");
        break;
      case 1:
        SetField(5, rows_.Next(2) ? "MN" : "ML");
        break;
      case 2:
        SetField(1, rows_.Rep());
        SetField(2, rows_.Blank());
        break;
      case 3:
        SetField(3, rows_.Unique());
        SetField(4, rows_.Mix());
        break;
      case 4:
        for (int f = 1; f <= kKeyCount; ++f) SetField(f, rows_.Row()[f - 1]);
        break;
      default:  // unchanged keys
        break;
    }
    Replace();
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  void ExpectFiles(const GoldenDigests& golden, const std::string& stage) {
    for (const char* file : kFiles) ExpectGolden(golden, stage + "/" + file, ReadFileBytes(file));
  }
  // Every index file holds the (key, record) pairs in the order an Index_On of the same
  // table gives (files closed; the check builds CHK.IND).
  void ExpectBuildOrder() {
    USE("T");
    for (int i = 0; i < kKeyCount; ++i) {
      SCOPED_TRACE(kKeys[i].options);
      const std::string options = kKeys[i].options;
      Index_On(FieldKey(i + 1), "CHK" + options.substr(3));
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      const std::string kept = ReadFileBytes(options.substr(0, 3) + ".IND");
      const std::string built = ReadFileBytes("CHK.IND");
      const std::vector<RawNode> a = NodesInOrder(kept), b = NodesInOrder(built);
      ASSERT_EQ(a.size(), static_cast<size_t>(RecCount()));
      ASSERT_EQ(a.size(), b.size());
      for (size_t n = 0; n < a.size(); ++n) {
        ASSERT_EQ(a[n].key, b[n].key) << "at " << n;
        ASSERT_EQ(a[n].rec, b[n].rec) << "at " << n;
      }
    }
    USE("");
  }

  RowMaker rows_{2026};
  std::string open_options_;  // added to the options of every Set_Index_To
};

// Built by Index_On, then appended to; then records rewritten where GO puts them,
// where GoTop/SKIP in key order put them, around a close and reopen under another
// controlling index, with appends between; then deleted records packed away.
class IndexGoldenShapes : public IndexGoldenTest {
 public:
  void Run(int built, int appended, int replaced, const GoldenDigests& golden,
           const std::string& size) {
    rows_ = RowMaker(2026);
    WriteRows(built);
    USE("T");
    BuildAll();
    USE("");
    OpenAll();
    AppendRows(appended);
    USE("");
    ExpectFiles(golden, size + "/appended");
    ExpectBuildOrder();
    if (HasFatalFailure()) return;

    OpenAll();
    for (int i = 0; i < replaced; ++i) {
      GO(static_cast<int32_t>(1 + rows_.Next(static_cast<uint32_t>(RecCount()))));
      ReplaceCurrent();
      if (HasFatalFailure()) return;
    }
    USE("");
    ExpectFiles(golden, size + "/replaced");

    OpenAll();
    SET_ORDER_TO(5);
    GoTop();
    for (int i = 0; i < replaced; ++i) {
      const int32_t step = static_cast<int32_t>(rows_.Next(40)) - 15;
      SKIP(step);
      if (dEOF()) GoBottom();
      if (dBOF()) GoTop();
      ReplaceCurrent();
      if (HasFatalFailure()) return;
      if (i % 50 == 0) AppendRows(3);
      if (i == replaced / 2) {  // close and reopen in the middle
        USE("");
        OpenAll();
        SET_ORDER_TO(static_cast<uint8_t>(1 + rows_.Next(kKeyCount)));
        GO(static_cast<int32_t>(1 + rows_.Next(static_cast<uint32_t>(RecCount()))));
      }
    }
    USE("");
    ExpectFiles(golden, size + "/skipped");

    OpenAll();
    for (int32_t r = 1; r <= RecCount(); ++r) {
      if (rows_.Next(5) != 0) continue;
      GO(r);
      DeleteRec();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
    USE("");
    ExpectFiles(golden, size + "/deleted");
    OpenAll();
    Pack();
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    AppendRows(20);
    USE("");
    ExpectFiles(golden, size + "/packed");
  }
};

const GoldenDigests kSmall = {
    {"small/appended/T.DBF", "413b22ef740eb55d6e730586938e46e18b7c581a7e8414cdae6c4c707ff3cd12"},
    {"small/appended/REP.IND", "95617c92ba29e3b483c573efb45cf3edc05482e145f0e081107bc7236a1120dd"},
    {"small/appended/BLK.IND", "429ed5c6fe47194f7588f58332564fc21ad37af34ec207d3aec7b68c9364bea6"},
    {"small/appended/UNQ.IND", "14f9f2253fd7a96d15116ecd54688b09136f591ec63bafe38f53150afe095c54"},
    {"small/appended/MIX.IND", "c86d101b5cca4c1fb651bd510fd1effdf6d851369e362a65b0189e6f7e74d411"},
    {"small/appended/RUN.IND", "5ab9fe2e93f36ee4483d0ca1e28a26de3008890c916a2dc5deeec8ce0139e9e6"},
    {"small/replaced/T.DBF", "ac63752add9491e57a09d988a6b04d30a398d6c3f2a09305a92be74cdedc5447"},
    {"small/replaced/REP.IND", "f556072d81bfcc160ff6b0fa6adc14fbd13646b449fe7f5a919440353ad5a47d"},
    {"small/replaced/BLK.IND", "c793d5dadf5364c669364b8876066a135cf70c7e1924cc4b08232c20a25a6875"},
    {"small/replaced/UNQ.IND", "9865acb2f263e4ef2a65b31f3ea7dd482da9877cbb3e628e5b5fabb814f01f20"},
    {"small/replaced/MIX.IND", "987b4f17076105f535af776c5b1a1b87c71a15bce175693f8d19af428d1abd9e"},
    {"small/replaced/RUN.IND", "74e103add73388a5dfa25f20edd054f16a1292fa2b075013d74787c82d5e2575"},
    {"small/skipped/T.DBF", "f31ef51e433543df95ab8e44661fe4ea568521ec70241d224b64034717a78c20"},
    {"small/skipped/REP.IND", "e3e429f925a380b1477722082ff88906ece60889901ca8ebfb53e03068e4f05b"},
    {"small/skipped/BLK.IND", "fec92545cd4f8d2ec9692711394287ccc6b7972bf15aaa5f22c4652674320cde"},
    {"small/skipped/UNQ.IND", "bef25c6d6f3b3ea6e16c67be5289277a49140173e12e1b3a6c79a31f72a01221"},
    {"small/skipped/MIX.IND", "3a7564f0cf8546646ac61e47bd9e87148fa7cd36f176bc973cc7d74592f81d89"},
    {"small/skipped/RUN.IND", "4c26c03e8e55d73786c1655f2c43dfdc36d7e47ba220ab6d4ad0a50eab239cbd"},
    {"small/deleted/T.DBF", "b6e9e8da92254dd01737d668e06692820aef7bc0cb4457eacddcc2cbb9446b0e"},
    {"small/deleted/REP.IND", "e3e429f925a380b1477722082ff88906ece60889901ca8ebfb53e03068e4f05b"},
    {"small/deleted/BLK.IND", "fec92545cd4f8d2ec9692711394287ccc6b7972bf15aaa5f22c4652674320cde"},
    {"small/deleted/UNQ.IND", "bef25c6d6f3b3ea6e16c67be5289277a49140173e12e1b3a6c79a31f72a01221"},
    {"small/deleted/MIX.IND", "3a7564f0cf8546646ac61e47bd9e87148fa7cd36f176bc973cc7d74592f81d89"},
    {"small/deleted/RUN.IND", "4c26c03e8e55d73786c1655f2c43dfdc36d7e47ba220ab6d4ad0a50eab239cbd"},
    {"small/packed/T.DBF", "995c6c1ccc973eebcb1687c8355f45098781644673987070f2e336d54212408b"},
    {"small/packed/REP.IND", "456e2a674c3281cf53bf1edd346bb6eb04fd4075201be8af23fa8b3580958494"},
    {"small/packed/BLK.IND", "fcfbec650c33dd8c024eeec301bc6d1e13664ef2b158f9c631d21f237cc1dd21"},
    {"small/packed/UNQ.IND", "1a59c98fb1a91c0456ef8c228e31c2a0dc0f5a6a41a4928e3b8307a9ac44feed"},
    {"small/packed/MIX.IND", "9671cdfc0f2348fb0e3f6f701ae38428ba62700c9b73643a8c1b7bd05c988d65"},
    {"small/packed/RUN.IND", "fa876f83c4ff6c8ed6961f84e04b894a718aa255a519eab9c93656e9b653c6cb"},
};

const GoldenDigests kLarge = {
    {"large/appended/T.DBF", "7555b981002741ea5fad20e071f28d239d793f54488c04842334fb1316c8b558"},
    {"large/appended/REP.IND", "53f3e03439af5a49d7e32393bb24af4c41e4679b03e65db3fddf64006310f324"},
    {"large/appended/BLK.IND", "2535ac734bef89c6a8f1ddee69f256703382a72c798af6823bd39455abb6bd97"},
    {"large/appended/UNQ.IND", "3fd739e0d8881374d542647f278a2bb187c2e1ef9aaf778fea57ef454cdcb6fa"},
    {"large/appended/MIX.IND", "5a0594dc5bcf24c0d0605cf6acc80a445eb30358e731b123fbb98d8c5ea33930"},
    {"large/appended/RUN.IND", "2397679a1416f102a203a55f96f7ac055bfd0547700649b7c020016cd415c035"},
    {"large/replaced/T.DBF", "3b1fed8819880799ff82adc5eb498b683823d8d8a4c173d2ad8bae6671bf8ada"},
    {"large/replaced/REP.IND", "763f552d4c0d6f276e398fa223e8cd847b76052cfcdeafa191b6050cc9b4dbc0"},
    {"large/replaced/BLK.IND", "014408e8a8b79c4858683d0bf5e40850b1824ef47485c0a42e6824509f9ff410"},
    {"large/replaced/UNQ.IND", "4dec741794e7c306167f850598602db5d4b13df138276e8ed949ac41d93d3f6d"},
    {"large/replaced/MIX.IND", "b9cac6e6a4b23de86bde99f14ff01778e08ac0f3dfd51945bd946c99229f2d43"},
    {"large/replaced/RUN.IND", "12e1863cd6539a7f9ffbe31d36f6ef1d65e8650e6427238b158699c15808534b"},
    {"large/skipped/T.DBF", "d9c46e1a276e4ae6bb382df4954590c59d98bc22f58fa48d85262437c0db324e"},
    {"large/skipped/REP.IND", "820790ce21fef84743cf1de88e2d0144c164c05257d7da4287788b0594c1dc98"},
    {"large/skipped/BLK.IND", "f5774210c41b280e1ada5e06f54c0a5084fb250bc6686f2088fe2ce04115cfab"},
    {"large/skipped/UNQ.IND", "d709dfc6457e5e58ef60a81bf06d911f5b8fcfdb1e3589bb60a1b1a2b7baf638"},
    {"large/skipped/MIX.IND", "887f222d28f47b659e2cd3d5a2bbe72a4aa23a982c133680f78add0514e31af3"},
    {"large/skipped/RUN.IND", "0ec8a2520e7c336ea95b6ccf35503d6b1392756952d07d014dd08f0adee7afc0"},
    {"large/deleted/T.DBF", "7a6cec22320eb827524beb5136fa7852994623afe6de202e8a08a17cb960f22c"},
    {"large/deleted/REP.IND", "820790ce21fef84743cf1de88e2d0144c164c05257d7da4287788b0594c1dc98"},
    {"large/deleted/BLK.IND", "f5774210c41b280e1ada5e06f54c0a5084fb250bc6686f2088fe2ce04115cfab"},
    {"large/deleted/UNQ.IND", "d709dfc6457e5e58ef60a81bf06d911f5b8fcfdb1e3589bb60a1b1a2b7baf638"},
    {"large/deleted/MIX.IND", "887f222d28f47b659e2cd3d5a2bbe72a4aa23a982c133680f78add0514e31af3"},
    {"large/deleted/RUN.IND", "0ec8a2520e7c336ea95b6ccf35503d6b1392756952d07d014dd08f0adee7afc0"},
    {"large/packed/T.DBF", "2e3e751244087f614aa1c08f4df64ccdcddba5c3120da2c5ae5341a631fd315b"},
    {"large/packed/REP.IND", "e2c249f1f1a8e570195ac088f5ff45eefe1ead409d22a11a61a3b3f18df5f201"},
    {"large/packed/BLK.IND", "f209e254aa95c1dd5f293966b44a662114fc106ca76dc6809ce2c61ea04c27f2"},
    {"large/packed/UNQ.IND", "5161a8f43d414dda2b92279c785e91d4546303bc8325e39fc653c83311e83b1f"},
    {"large/packed/MIX.IND", "654d49147d808d5642d4706bdc2bde9eb4e3deb65779f0c06e4801674c2adaa2"},
    {"large/packed/RUN.IND", "9b06e798bf5ff7beabe3ec4b295af954004ab44747cc42d959089e9fa54361c3"},
};

const GoldenDigests kAppendsOnly = {
    {"2500/T.DBF", "413b22ef740eb55d6e730586938e46e18b7c581a7e8414cdae6c4c707ff3cd12"},
    {"2500/REP.IND", "7b5ee3b9c0972fa1f943f6d49e99e07f4011da5a3b23864d3a764a441e215fda"},
    {"2500/BLK.IND", "c09b8fc675da52f5269b44c5243e7cc064608f87a7ca2d28da41350c605022d3"},
    {"2500/UNQ.IND", "d6f84843a3a03cb1982d44c24fa6260a2eb880465c1f80b96a52c275457b43cf"},
    {"2500/MIX.IND", "219077cb70024b26ca495366a6f7c99e6a4b8ac265093559bf320237a6018fc9"},
    {"2500/RUN.IND", "a31b552c9c6667aecf0797e44030b4a5bfc99117659e91b8c12a538907220021"},
    {"30000/T.DBF", "8b09e9946a70b409d020c80a397cddc95bbda33b43a65fd7c89dd06694e18036"},
    {"30000/REP.IND", "b0d1352127f08d09969e88c0e19a597598e31418c6433a54eb540e04a5eb376c"},
    {"30000/BLK.IND", "c4c90b735a9b5ace43a245d389e38cd24af3b6ddaa3e25aa207bc6ea363a87f4"},
    {"30000/UNQ.IND", "211eb4d00c5bdb4d13b48ad477238b4d363b6fdd9743772393cc41cc494f5669"},
    {"30000/MIX.IND", "236f80bd9a489b9045bd66cd3f20f8428eebd2bf9d801058a627d7181c36f623"},
    {"30000/RUN.IND", "7f2b912ee9181fff362a65a848e675ac09565bf0366876157a83a7ea0c36ded4"},
};

// The node cache changes no byte: the engine's own limits, a cache of three nodes and
// four levels that throws nodes out all the time, and none at all.
TEST_F(IndexGoldenShapes, SmallTableThroughAppendsReplacesAndPack) {
  struct Cache {
    const char* name;
    const char* options;
    int entries, depth;
  };
  for (const Cache& c : {Cache{"cached", "", 0, 0}, Cache{"small cache", "", 3, 4},
                         Cache{"no cache", " NOCACHE", 0, 0}}) {
    SCOPED_TRACE(c.name);
    idx::SetNodeCacheLimits(c.entries, c.depth);
    open_options_ = c.options;
    Run(1200, 1300, 900, kSmall, "small");
    if (HasFatalFailure() || PrintingGoldenDigests()) return;
  }
}

// Runs of "MM" tens of thousands of keys long.
TEST_F(IndexGoldenShapes, LargeTableThroughAppendsReplacesAndPack) {
  Run(20000, 20000, 3000, kLarge, "large");
}

// Every key came by an append, starting from the placeholder node of an empty index.
// With AutoFlush on, the same bytes.
TEST_F(IndexGoldenTest, IndexesGrownByAppendsAlone) {
  const RowMaker start = rows_;
  for (const auto& [count, flush] : {std::pair{2500, false}, {2500, true}, {30000, false}}) {
    SCOPED_TRACE(std::to_string(count) + (flush ? " AutoFlush on" : ""));
    if (flush && PrintingGoldenDigests()) continue;
    if (flush) rows_ = start;
    SetAutoFlush(flush);
    WriteRows(0);
    USE("T");
    BuildAll();
    USE("");
    OpenAll();
    AppendRows(count);
    USE("");
    SetAutoFlush(false);
    ExpectFiles(kAppendsOnly, std::to_string(count));
    ExpectBuildOrder();
  }
}

struct Build {
  KeyMaker key_maker;
  std::string options;
};
// Index_On of each build with each sort memory cap, every file against its digest (the
// first file of a name when printing them).
void ExpectGoldenBuilds(const GoldenDigests& golden, const std::vector<Build>& builds,
                        std::initializer_list<uint32_t> caps) {
  std::set<std::string> printed;
  for (uint32_t cap : caps) {
    SCOPED_TRACE(cap);
    idx::SetSortMemoryCap(cap);
    for (const Build& b : builds) {
      Index_On(b.key_maker, b.options);
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
      const std::string file = idx::ParseIndexOptions(b.options).name + ".IND";
      if (!PrintingGoldenDigests() || printed.insert(file).second)
        ExpectGolden(golden, file, ReadFileBytes(file));
    }
    idx::SetSortMemoryCap(0);
  }
}

const GoldenDigests kBuilt = {
    {"REP.IND", "51d83b6ed1306c5a50bdb1797fa18c46f48db2f353c32c2d88b1aac021fde0dd"},
    {"BLK.IND", "9d82b13a86719e759cdd89100a9c9b6e99a6ade1ad0253cc08323710fe5742c6"},
    {"UNQ.IND", "6084a3c5f00063a76a65a1ebd4d5c45cf5396bd8a210d707b32f680349c72ea5"},
    {"MIX.IND", "d081e5e01e827f6b59276c698d2b5ab8a29bf9a86c103f310b3ae21151828c80"},
    {"RUN.IND", "622040dda4f07ed904e15347e9f1955526e19ca57eb65333133356addb6d6faa"},
    {"SDX.IND", "90c22d9c4399d8bd77f9ab85d72311aeb3255d139fd775acd2cd8a8d11d6fe67"},
    {"LONG.IND", "fb1ee846fd16199fc0ef15c64511c8b6115d991df4424cf90759463937d4e3ec"},
    {"LONGD.IND", "ff293e4008c23a9f20c82f37f2fab8bc3bb170933cfdbb04cbf9fc1492b6ab23"},
};

// Index_On over 30,000 records, the keys sorted in memory and paged through the work
// file: the five keys, SOUNDEX of the mostly blank one, and keys of 100 characters.
TEST_F(IndexGoldenTest, IndexOnBuildsOfALargeTable) {
  WriteRows(30000);
  USE("T");
  const KeyMaker long_key = [] {
    std::string k;
    for (int i = 1; i <= kKeyCount; ++i) k += FieldKey(6 - i)();
    k.resize(100, '.');
    return k;
  };
  std::vector<Build> builds;
  for (int i = 0; i < kKeyCount; ++i) builds.push_back({FieldKey(i + 1), kKeys[i].options});
  builds.push_back({FieldKey(2), "SDX SOUNDEX"});
  builds.push_back({long_key, "LONG"});
  builds.push_back({long_key, "LONGD DESCENDING"});
  ExpectGoldenBuilds(kBuilt, builds, {0u, 4096u});
}

// A table above 65,535 records with keys that repeat: records whose numbers are 65,536
// apart with equal keys have equal sort texts, and only the quicksort's steps order
// them. Sorted in one block and paged through the work file, its indexes keep the bytes
// recorded with the engine as at e9c4655 (which paged every table this size through the
// work file), and so do key makers that say the fields they read.
const GoldenDigests kTiedTexts = {
    {"REP.IND", "a8b688bf189d00b2cbb75e915194beb74b2327059754b27cc985ea61ce678d3c"},
    {"MIXD.IND", "20c18719d29bb468cfe62be73d69855010a3b3c576578e86da9f64a731028313"},
    {"BOTH.IND", "fcc803139dc438c3b32e3ffe32af29d1fc493a6da9ef1c4f6cf5861b5ac8e734"},
};

TEST_F(IndexGoldenTest, TableWithEqualSortTextsKeepsItsIndexBytes) {
  const int n = 140000;
  std::mt19937 rng(24);
  std::vector<std::vector<std::string>> rows;
  for (int i = 0; i < n; ++i) {
    rows.push_back(
        {std::string{'R', static_cast<char>('0' + rng() % 4), 'x'},
         std::string{static_cast<char>('a' + rng() % 6), static_cast<char>('a' + rng() % 6)},
         std::string(1, static_cast<char>('0' + rng() % 10))});
  }
  int tied = 0;
  for (int i = 0; i + 65536 < n; ++i) tied += rows[i][0] == rows[i + 65536][0];
  ASSERT_GT(tied, 10000);
  WriteTable("TIE.DBF", {{"REP", 3}, {"MIX", 2}, {"DIGIT", 1}}, rows);
  USE("TIE");
  const KeyMaker both = [] { return FieldKey(3)() + FieldKey(1)(); };
  const std::vector<Build> builds = {{FieldKey(1), "REP"},
                                     {FieldKey(2), "MIXD DESCENDING"},
                                     {both, "BOTH"},
                                     {FieldsKeyMaker(FieldKey(1), {1}), "REP"},
                                     {FieldsKeyMaker(FieldKey(2), {2}), "MIXD DESCENDING"},
                                     {FieldsKeyMaker(both, {3, 1}), "BOTH"}};
  ExpectGoldenBuilds(kTiedTexts, builds, {0u, idx::kSortMemoryCap});
}

const GoldenDigests kSwitched = {
    {"switched/T.DBF", "df8af13c07091adb60d25678149f37c433783503e8c7a233ed4615b6006726f1"},
    {"switched/REP.IND", "4c88113a5dd3ead6abbeb5b2866e97e74f4bee9fdab59d4ca5d69a2ec77f6dc5"},
    {"switched/BLK.IND", "58a8b66d93c082a2cf2541a1bbfce5a77a58edbde2b143d42615a58bfd34deea"},
    {"switched/UNQ.IND", "8aeb0ff8db5a1cfe258c23367c10962f5b61f928270130df59b23401e0869461"},
    {"switched/MIX.IND", "481db55750b9d28f0d79374261c986e668be5e1fc3183eca49d38e46fbfa1466"},
    {"switched/RUN.IND", "e63d98071524ff47df0cc6d505aa75296d1ab7a39a596ab7f5324a93cc6fcdd6"},
    {"reordered/T.DBF", "5e3d5b67f7d566e4cc6b76727aa4cb4c806888908353d79d9f350ce3b285872a"},
    {"reordered/REP.IND", "d2498ba2cf4b12f221ba93279518e51aecdb0531caccb821e56b48553e209a2e"},
    {"reordered/BLK.IND", "dd3a1d1cd52fc63388adb7989d60ecebc4fb9c9981404a1739d0bad986bdb43b"},
    {"reordered/UNQ.IND", "63ce935f8c54b4775d8bb8303014d5ef2f3f9819966c50d2e26d06c6604410f4"},
    {"reordered/MIX.IND", "41837a9f624731d81f08d60b737ef8f217570a628dd82b25dc10b91744191354"},
    {"reordered/RUN.IND", "b51dbb96a40c272cef62629a3ec868de62d24e4123b7a6d4ffddba17166afa83"},
};

// Replaces where FIND, GoBottom and SKIP backwards put the table, with the controlling
// index switched between them (no reopen), an explicit REINDEX and an area whose
// indexes were opened in another order.
TEST_F(IndexGoldenTest, ReplacesAfterFindsAndSwitchedOrders) {
  WriteRows(2500);
  USE("T");
  BuildAll();
  USE("");
  OpenAll();
  uint8_t order = 1;
  int field[kKeyCount + 1] = {0, 1, 2, 3, 4, 5};  // Order n -> its key field
  for (int i = 0; i < 1500; ++i) {
    switch (rows_.Next(8)) {
      case 0: {
        const uint8_t to = static_cast<uint8_t>(1 + rows_.Next(kKeyCount));
        SET_ORDER_TO(to);
        ASSERT_EQ(ErrorCode(), 0) << ErrorText();
        order = to;
        break;
      }
      case 1:
      case 2: {
        std::string key = rows_.Value(field[order]);
        if (rows_.Next(2)) key.resize(1);  // a leading part
        FIND(key);
        ASSERT_EQ(ErrorCode(), 0) << ErrorText();
        if (dEOF()) GoBottom();
        break;
      }
      case 3:
        GoBottom();
        SKIP(-static_cast<int32_t>(rows_.Next(30)));
        if (dBOF()) GoTop();
        break;
      default:
        GO(static_cast<int32_t>(1 + rows_.Next(static_cast<uint32_t>(RecCount()))));
        break;
    }
    ReplaceCurrent();
    if (HasFatalFailure()) return;
    if (i % 100 == 99) AppendRows(2);
    if (i == 700) {
      REINDEX();
      ASSERT_EQ(ErrorCode(), 0) << ErrorText();
    }
  }
  USE("");
  ExpectFiles(kSwitched, "switched");

  // Opened in another order: Order n holds the index of field 6 - n.
  USE("T");
  for (int n = 1; n <= kKeyCount; ++n) {
    field[n] = kKeyCount + 1 - n;
    Set_Index_To(FieldKey(field[n]), kKeys[field[n] - 1].options, static_cast<uint8_t>(n));
    ASSERT_EQ(ErrorCode(), 0) << ErrorText();
  }
  for (int i = 0; i < 500; ++i) {
    if (i % 50 == 0) SET_ORDER_TO(static_cast<uint8_t>(1 + rows_.Next(kKeyCount)));
    if (rows_.Next(2)) {
      SKIP(static_cast<int32_t>(rows_.Next(21)) - 10);
      if (dEOF()) GoBottom();
      if (dBOF()) GoTop();
    } else {
      GO(static_cast<int32_t>(1 + rows_.Next(static_cast<uint32_t>(RecCount()))));
    }
    ReplaceCurrent();
    if (HasFatalFailure()) return;
  }
  AppendRows(50);
  USE("");
  ExpectFiles(kSwitched, "reordered");
}

const GoldenDigests kJustAppended = {
    {"just-appended/T.DBF", "493e8728d941aceae1c7e11d43a3caac85516ea0bfaaf4e76dd9f3719b5e8d12"},
    {"just-appended/REP.IND", "cf51fb2c25b03b4b5572698050d11205ef18021b4316adb129bb2bd6e5509f98"},
    {"just-appended/BLK.IND", "74b32d3c51080d845fd368644b1f28fc049576827d3a0bacf32efd2eb81bf02a"},
    {"just-appended/UNQ.IND", "c5f33d00b992aabbe1ddbb036b263cc5b54507632f63add0ad45a0332cc6ebfa"},
    {"just-appended/MIX.IND", "cd16bf49eabd32606a302e10ac8ff97e2642a675a4d79231d9fcc37c3a267b51"},
    {"just-appended/RUN.IND", "401f1cf78327919186a29f5155b9c9f2eac5e179a285a9a4c643a40a2d1bfee1"},
};

// Records rewritten right after their own append (the new nodes' keys move at once),
// their neighbours in key order rewritten, deleted records hidden by a filter for the
// second half.
TEST_F(IndexGoldenTest, ReplacesOfRecordsJustAppended) {
  WriteRows(1500);
  USE("T");
  BuildAll();
  USE("");
  OpenAll();
  SET_ORDER_TO(5);
  for (int i = 0; i < 1500; ++i) {
    if (i == 750) Set_Filter_To([] { return !Deleted(); });
    AppendRows(1);
    if (HasFatalFailure()) return;
    switch (rows_.Next(5)) {
      case 0:
      case 1:
        ReplaceCurrent();
        break;
      case 2:
        SKIP(-1);
        if (dBOF()) GoTop();
        ReplaceCurrent();
        break;
      case 3:
        DeleteRec();
        ASSERT_EQ(ErrorCode(), 0) << ErrorText();
        ReplaceCurrent();
        break;
      default:
        break;
    }
    if (HasFatalFailure()) return;
  }
  USE("");
  ExpectFiles(kJustAppended, "just-appended");
}

}  // namespace
}  // namespace qv::test
