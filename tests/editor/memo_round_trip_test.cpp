// A memo edited through the memo unit's EditMemo: the editor runs in its slot, the new
// text is stored as a new copy and the old copy counts as wasted space.
#include <gtest/gtest.h>

#include <cstring>

#include "editor/editor_init.h"
#include "editor/editor_state.h"
#include "platform/headless.h"
#include "table/fields.h"
#include "table/memo.h"
#include "table/navigation.h"
#include "table/work_areas.h"
#include "tests/support/dbf_maker.h"
#include "tests/support/forms_test.h"
#include "tests/support/memo_maker.h"

namespace qv::test {
namespace {

class MemoRoundTrip : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    InitMemo();
    editor::InitEditor();
    // N.DBF: ID C2, NOTE M; the one record's memo at block 1 is "old text".
    DbfSpec s{{{"ID", 'C', 2}, {"NOTE", 'M', 10}}, {}};
    s.version = 0x83;
    s.records.push_back(" A          1");
    WriteDbf("N.DBF", s);
    WriteFileBytes("N.DBT", MemoBytes(2, 0, {"old text\r\n\x1A"}));
    USE("N");
    ASSERT_EQ(ErrorCode(), 0);
    GoTop();
  }
  // The memo link in the record buffer, copied: its fields need not be aligned.
  static int32_t Block() {
    int32_t block = 0;
    std::memcpy(&block, FieldAddress(2), sizeof block);
    return block;
  }
  // EditMemo on the record's link, which takes the new link.
  static void EditBlock() {
    int32_t block = Block();
    EditMemo(block, "");
    std::memcpy(FieldAddress(2), &block, sizeof block);
  }
  static std::vector<std::string> Text(int32_t block) {
    MemoBuffer b;
    EXPECT_TRUE(ReadMemo(block, b));
    return b.lines;
  }
};

TEST_F(MemoRoundTrip, SavedTextIsANewCopyAndTheOldOneIsWasted) {
  headless::PushExtended(79);  // End
  headless::PushText(" and new");
  headless::PushKey(11);
  headless::PushKey('D');
  EditBlock();
  ASSERT_EQ(ErrorCode(), 0);
  EXPECT_EQ(Block(), 2);
  Replace();
  EXPECT_DOUBLE_EQ(ActiveMemos(), 0.5);
  CloseDatabases();
  USE("N");
  GoTop();
  EXPECT_EQ(Block(), 2);
  EXPECT_EQ(Text(Block()), (std::vector<std::string>{"old text and new"}));
}

TEST_F(MemoRoundTrip, AbandonedOrUnchangedKeepsTheMemo) {
  headless::PushText("x");
  headless::PushKey(27);
  headless::PushKey('Y');  // abandon changes
  EditBlock();
  EXPECT_EQ(Block(), 1);
  headless::PushKey(23);  // Ctrl-W: done without a change
  EditBlock();
  EXPECT_EQ(Block(), 1);
  EXPECT_DOUBLE_EQ(ActiveMemos(), 1.0);
}

TEST_F(MemoRoundTrip, EmptiedMemoUnlinks) {
  headless::PushKey(25);  // Ctrl-Y on the only line
  headless::PushKey(23);
  EditBlock();
  EXPECT_EQ(Block(), 0);
}

TEST_F(MemoRoundTrip, TheMemoUnitsWindowIsTakenOver) {
  SetMemoWindow(3, 12, 76, 25, 1, "Comments");
  headless::PushAction([] {
    EXPECT_EQ(headless::TextAt(4, 13, 13), "  >> MEMO << ");
    EXPECT_EQ(headless::TextAt(4, 14, 8), "old text");
  });
  headless::PushKey(23);
  EditBlock();
  EXPECT_EQ(editor::Ed().memo_window.left, 3);
  EXPECT_EQ(editor::Ed().memo_window.top, 12);
}

}  // namespace
}  // namespace qv::test
