#include "screen/progress_box.h"

#include "screen/screen_output.h"
#include "table/dbf_file.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/index_test.h"  // WriteKeys: table files written byte by byte
#include "tests/support/screen_test.h"

namespace qv {
namespace {

using test::ScreenTest;

class ProgressBoxTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    // The catalogue's settings: default position, single frame, scale; colour palette.
    SetProgressBox(10, 12, 70, 14, 1, "WITHSCALE");
    SetProgressColors(15, 2, 0, 2);
    FillScreen(0x1E);
  }
  static void Table(const std::string& name, int records) {
    std::vector<std::string> keys;
    for (int i = 0; i < records; ++i) keys.push_back(std::string(1, static_cast<char>('A' + i)));
    test::WriteKeys(name + ".DBF", keys, 3);
    USE(name);
  }
  // Reads record n; the hook also runs once more after the read, so the count is the
  // same whether the engine makes n current before or after calling the hook.
  static void Read(int32_t n) {
    GO(n);
    ProgressReadHook();
  }
  static std::string Bar() { return Text(14, 13, 52); }
};

TEST_F(ProgressBoxTest, ScaledBoxAtZeroPartWayAndFull) {
  Table("CODES", 11);
  const auto before = Snapshot();
  OpenProgress();
  ASSERT_TRUE(ProgressActive());
  EXPECT_EQ(GetReadProgressHook(), &ProgressReadHook);
  // The box grows to rows 12-15; the 53-character label is centred in the frame.
  EXPECT_EQ(Ch(10, 12), 0xDA);
  EXPECT_EQ(Ch(70, 15), 0xD9);
  EXPECT_EQ(Ch(10, 14), 0xB3);
  EXPECT_EQ(Text(14, 14, 53), ProgressScaleLabel(59));
  EXPECT_EQ(Attr(14, 14), 0x2F);
  EXPECT_EQ(Bar(), std::string(52, ' '));  // 0%

  for (int n = 2; n <= 6; ++n) Read(n);
  // Count 6 of 11: round(5 * 104 / 10) = 52 half cells: 26 full blocks and a half.
  EXPECT_EQ(Bar(), std::string(26, '\xDB') + "\xDD" + std::string(25, ' '));
  EXPECT_EQ(Attr(14, 13), 0x20);  // the bar's foreground on the box's background
  EXPECT_EQ(Attr(14, 14), 0x2F);

  Read(6);  // the record read last: nothing moves
  EXPECT_EQ(Bar(), std::string(26, '\xDB') + "\xDD" + std::string(25, ' '));
  for (int n = 7; n <= 11; ++n) Read(n);
  EXPECT_EQ(Bar(), std::string(52, '\xDB'));  // 100%
  EXPECT_EQ(Ch(13, 13), ' ');
  EXPECT_EQ(Ch(66, 13), ' ');

  CloseProgress();
  EXPECT_FALSE(ProgressActive());
  EXPECT_EQ(GetReadProgressHook(), nullptr);
  EXPECT_TRUE(Snapshot() == before);
}

TEST_F(ProgressBoxTest, ReadingTheWholeTableThroughTheEngineFillsTheBar) {
  Table("CODES", 8);
  OpenProgress();
  for (GoTop(); !dEOF(); SKIP(1)) {
  }
  EXPECT_EQ(Bar(), std::string(52, '\xDB'));
  CloseProgress();
}

// The operation that reads the table checks no key, so nothing else brings the
// terminal up to date while it runs.
TEST_F(ProgressBoxTest, BoxAndGrowingBarReachTheTerminalWithoutAWait) {
  Table("CODES", 11);
  int presents = headless::PresentCount();
  OpenProgress();
  EXPECT_GT(headless::PresentCount(), presents);
  for (int n = 2; n <= 11; ++n) {
    presents = headless::PresentCount();
    Read(n);
    EXPECT_GT(headless::PresentCount(), presents) << n;
  }
  CloseProgress();
}

TEST_F(ProgressBoxTest, ReadsInAnotherWorkAreaLeaveTheBar) {
  Select(1);
  Table("CODES", 5);
  Select(2);
  Table("OTHER", 5);
  Select(1);
  OpenProgress();
  Select(2);
  for (int n = 2; n <= 5; ++n) Read(n);
  Select(1);
  EXPECT_EQ(Bar(), std::string(52, ' '));
  Read(2);
  // Count 2 of 5: 26 half cells, 13 full blocks and a half.
  EXPECT_EQ(Bar(), std::string(13, '\xDB') + "\xDD" + std::string(38, ' '));
  CloseProgress();
}

TEST_F(ProgressBoxTest, TablesWithFewerThanTwoRecordsShowNothing) {
  for (int records : {0, 1}) {
    Table("SMALL" + std::to_string(records), records);
    const auto before = Snapshot();
    OpenProgress();
    EXPECT_FALSE(ProgressActive());
    EXPECT_EQ(GetReadProgressHook(), nullptr);
    EXPECT_TRUE(Snapshot() == before);
  }
  CloseArea();
  OpenProgress();  // no table at all
  EXPECT_FALSE(ProgressActive());
}

TEST_F(ProgressBoxTest, WithoutScaleTheBarFillsTheFrame) {
  SetProgressBox(10, 12, 70, 14, 1, "Indexing");
  Table("CODES", 3);
  OpenProgress();
  EXPECT_EQ(Text(37, 12, 8), "Indexing");
  EXPECT_EQ(Attr(10, 15), 0x1E);  // three rows only
  Read(2);
  Read(3);
  EXPECT_EQ(Text(11, 13, 59), std::string(59, '\xDB'));
  EXPECT_EQ(Ch(10, 14), 0xC0);
  CloseProgress();
  // "WITHSCALE" anywhere in the title, any case, switches the scale on.
  SetProgressBox(254, 0, 0, 0, 1, "Reading withscale  ");
  OpenProgress();
  EXPECT_EQ(Text(11, 12, 59).find("Reading"), 26u);
  EXPECT_EQ(Text(14, 14, 53), ProgressScaleLabel(59));
  CloseProgress();
}

TEST_F(ProgressBoxTest, ScaleLabels) {
  struct Case {
    int width;
    size_t length;  // 0: no label
  };
  for (Case c : {Case{10, 0},  Case{11, 11}, Case{14, 11}, Case{15, 15}, Case{18, 15},
                 Case{19, 19}, Case{22, 19}, Case{23, 23}, Case{32, 23}, Case{33, 33},
                 Case{42, 33}, Case{43, 43}, Case{52, 43}, Case{53, 53}, Case{62, 53},
                 Case{63, 63}, Case{72, 63}, Case{73, 73}, Case{78, 73}, Case{79, 0}}) {
    EXPECT_EQ(ProgressScaleLabel(c.width).size(), c.length) << c.width;
  }
  EXPECT_EQ(ProgressScaleLabel(15),
            "0\xF9"
            "25\xF9"
            "50\xF9"
            "75\xF9"
            "100%");
  EXPECT_EQ(ProgressScaleLabel(60),
            "0\xF9\xF9\xF9\xF9"
            "10\xF9\xF9\xF9"
            "20\xF9\xF9\xF9"
            "30\xF9\xF9\xF9"
            "40\xF9\xF9\xF9"
            "50\xF9\xF9\xF9"
            "60\xF9\xF9\xF9"
            "70\xF9\xF9\xF9"
            "80\xF9\xF9\xF9"
            "90\xF9\xF9"
            "100%");
}

}  // namespace
}  // namespace qv
