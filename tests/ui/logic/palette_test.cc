/*
 * Lays out the grid of commands, registers and keys from the machine's command list and checks
 * which cells are live for a given stack and mode. The fixture builds the palette once, before a
 * line has run; a test then pushes values through the machine, recomputes the cells and reads
 * their Live flags. Those flags date from the last Recompute, so a Push alone does not show in
 * them. Hit testing, signature matching and the hover texts are checked as plain functions.
 */
#include "ui/logic/palette.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "commands/command_table.h"
#include "tests/ui/logic/fake_window.h"

namespace quelbrim::ui {
namespace {

std::string Row(const Palette& p, int row) {
  std::string out;
  for (int c = 0; c < Palette::kColumns; ++c) {
    if (c > 0) out += '|';
    out += p.Cell(c, row).Legend;
  }
  return out;
}

class PaletteTest : public ::testing::Test {
 protected:
  PaletteTest() : machine_(console_, CommandTable()) { palette_.Build(machine_.CommandListHead()); }

  // The legends of the live command cells, in palette order.
  std::string LiveCommands() {
    std::string out;
    // Commands fill rows 0 to 4; the rows below hold registers and keys.
    for (int r = 0; r < 5; ++r) {
      for (int c = 0; c < Palette::kColumns; ++c) {
        const PaletteCell& cell = palette_.Cell(c, r);
        if (cell.Kind == ckCommand && cell.Live) out += cell.Legend + " ";
      }
    }
    return out;
  }
  bool Live(std::string_view legend) {
    for (int r = 0; r < Palette::kRows; ++r) {
      for (int c = 0; c < Palette::kColumns; ++c) {
        if (palette_.Cell(c, r).Legend == legend) return palette_.Cell(c, r).Live;
      }
    }
    // A mistyped legend fails the test here; merely returning false would let it pass as a grey
    // cell.
    ADD_FAILURE() << legend << " not in the palette";
    return false;
  }
  void Push(std::string_view line) { ASSERT_TRUE(machine_.ExecRPN(line, machine_.stack())); }
  void Recompute(bool immediate, bool text = false) {
    palette_.Recompute({immediate, text}, machine_.stack());
  }

  // console_ has to be declared before machine_, which is constructed with it.
  Console console_;
  Machine machine_;
  Palette palette_;
};

TEST_F(PaletteTest, LaysOutCommandsInTableOrderThenRegistersQvarsAndKeys) {
  // Four full rows of twenty and seven cells in row 4 make 87 commands; the rest of row 4 stays
  // empty.
  EXPECT_EQ(Row(palette_, 0),
            "nop|tix|mls|cpu|err|all|stk|var|cls|clq|wln|wrs|tab|rdd|rze|rnd|val|str|neg|abs");
  EXPECT_EQ(Row(palette_, 3),
            "hcf|#f9|#fn|#pi|#sd|#ds|#sm|#ms|#dw|#ws|#uf|#sa|#dt|#us|#dd|#dy|#ge|#eg|ctu|INS");
  EXPECT_EQ(Row(palette_, 4), "OUT|KEY|SCR|bas|try|pip|hlt|||||||||||||");
  EXPECT_EQ(Row(palette_, 5), "|||||||||||||| qa| qs| qm| qd| qr| qp");
  EXPECT_EQ(Row(palette_, 6),
            " q0| q1| q2| q3| q4| q5| q6| q7| q8| q9|/q0|/q1|/q2|/q3|/q4|/q5|/q6|/q7|/q8|/q9");
  EXPECT_EQ(Row(palette_, 7), "   | - | 0 | 1 | 2 | 3 | 4 | 5 | 6 | 7 | 8 | 9 | A | B | C | D |"
                              " E | F | ( | ) ");
  EXPECT_EQ(palette_.Cell(16, 1).Kind, ckCommand);
  EXPECT_EQ(palette_.Cell(16, 1).Entry->TLA, "add");
  EXPECT_EQ(palette_.Cell(7, 4).Kind, ckEmpty);
  EXPECT_EQ(palette_.Cell(0, 5).Kind, ckEmpty);
  EXPECT_EQ(palette_.Cell(14, 5).Kind, ckText);
  EXPECT_EQ(palette_.Cell(10, 6).Kind, ckText);
  EXPECT_EQ(palette_.Cell(0, 7).Kind, ckKey);
  EXPECT_EQ(palette_.Cell(0, 7).Key(), ' ');
  EXPECT_EQ(palette_.Cell(19, 7).Key(), ')');
}

TEST_F(PaletteTest, StaysInTableOrderAfterTheListReorganises) {
  // Use reorders the machine's list, but palette_ was built before this line, so its cells keep
  // their places while a palette built now differs.
  Push("1 dup dup");
  Palette later;
  later.Build(machine_.CommandListHead());
  EXPECT_NE(Row(later, 1), Row(palette_, 1));  // dup moved toward the head
  EXPECT_EQ(palette_.Cell(3, 1).Legend, "dup");
}

TEST(QCellTextTest, ContentsThenNames) {
  EXPECT_EQ(QCellText(0), " q0");
  EXPECT_EQ(QCellText(9), " q9");
  EXPECT_EQ(QCellText(10), "/q0");
  EXPECT_EQ(QCellText(19), "/q9");
}

TEST_F(PaletteTest, SigMatchAcceptsAsTheArgumentCheckDoes) {
  Push("(t) /q1 5");  // top: a, then q, then t
  struct Case {
    std::string_view signature;
    bool match;
  } cases[] = {{"", true},    {"a", true},    {"*", true},   {"aq", true}, {"aqt", true},
               {"a*t", true}, {"***", true},  {"t", false},  {"aa", false},
               {"aqtt", false}, {"****", false}, {"b", false}};
  // A signature is read from the top of the stack down, and * takes a value of another sort too:
  // a*t fits 5, /q1 and (t). It may be shorter than the stack but not longer, so **** fails on
  // three values.
  for (const Case& c : cases) {
    EXPECT_EQ(SigMatch(machine_.stack(), c.signature), c.match) << c.signature;
  }
  EXPECT_TRUE(SigMatch(nullptr, ""));
  EXPECT_FALSE(SigMatch(nullptr, "*"));
}

TEST_F(PaletteTest, CommandLineModeGreysOnlyKeyAndOut) {
  // The stack is empty here, so a live add shows that this mode does not look at the arguments.
  Recompute(false);
  for (int r = 0; r < Palette::kRows; ++r) {
    for (int c = 0; c < Palette::kColumns; ++c) {
      const PaletteCell& cell = palette_.Cell(c, r);
      if (cell.Legend.empty()) continue;
      bool grey = cell.Legend == "KEY" || cell.Legend == "OUT";
      EXPECT_EQ(cell.Live, !grey) << cell.Legend;
    }
  }
}

TEST_F(PaletteTest, ImmediateModeOnAnEmptyStackLeavesTheCommandsWithoutArguments) {
  Recompute(true);
  EXPECT_EQ(LiveCommands(),
            "nop tix mls cpu err all stk var cls clq wln wrs tab rze #f9 #dt #us #dy ctu "
            "try pip ");
  EXPECT_FALSE(Live("hlt"));
  EXPECT_FALSE(Live("KEY"));
  EXPECT_FALSE(Live("OUT"));
  EXPECT_FALSE(Live("add"));
  EXPECT_TRUE(Live(" qa"));
  EXPECT_TRUE(Live("/q9"));
  EXPECT_TRUE(Live(" 7 "));
}

TEST_F(PaletteTest, ImmediateModeFollowsTheStack) {
  Push("1 2");
  Recompute(true);
  EXPECT_TRUE(Live("add"));
  EXPECT_FALSE(Live("cat"));
  // Leaves 3 above a text: add lacks a second number and cat a text on top, while dup needs just
  // one value. The str below turns 3 into a text, which makes cat live.
  Push("pop pop (x) 3");
  Recompute(true);
  EXPECT_FALSE(Live("add"));
  EXPECT_FALSE(Live("cat"));
  EXPECT_TRUE(Live("dup"));
  Push("str");
  Recompute(true);
  EXPECT_TRUE(Live("cat"));
}

TEST_F(PaletteTest, ImmediateTextLeavesOnlyTheKeys) {
  Push("1 2");
  Recompute(true, true);
  for (int r = 0; r < Palette::kRows; ++r) {
    for (int c = 0; c < Palette::kColumns; ++c) {
      const PaletteCell& cell = palette_.Cell(c, r);
      if (cell.Legend.empty()) continue;
      EXPECT_EQ(cell.Live, r == 7) << cell.Legend;
    }
  }
}

TEST(PaletteHitTest, CellsAnswerFromTwoPixelsBeforeTheirText) {
  struct Case {
    // A column is 39 pixels wide from x = 6, so 44 is the last pixel of column 0 and 45 the first
    // of column 1. Results are not clamped: 786 gives 20, one past the last column, so they need a
    // range check before use as a cell.
    int x, column;
  } columns[] = {{5, -1}, {6, 0}, {44, 0}, {45, 1}, {785, 19}, {786, 20}, {-40, -1}};
  for (const Case& c : columns) EXPECT_EQ(Palette::HoverColumn(c.x), c.column) << c.x;
  struct RowCase {
    // Rows are 15 pixels high from y = 445: 459 is still row 0 and 460 is row 1.
    int y, row;
  } rows[] = {{444, -1}, {445, 0}, {459, 0}, {460, 1}, {564, 7}, {565, 8}, {0, -29}};
  for (const RowCase& r : rows) EXPECT_EQ(Palette::HoverRow(r.y), r.row) << r.y;
  EXPECT_EQ(Palette::TextX(19), 749);
  EXPECT_EQ(Palette::TextY(7), 552);
}

TEST_F(PaletteTest, HoverHelpCutsTheDescriptionTo46Characters) {
  HoverHelp sbs = HelpFor(*palette_.Cell(9, 2).Entry);
  EXPECT_EQ(sbs.about, "sbs : SuBString y chars, starting at x, of t");
  EXPECT_EQ(sbs.signature, "aat");
  EXPECT_EQ(sbs.usage, "t x y sbs t");
  // The limit covers the name and colon too: they take 6 of the 46 characters and leave 40 for the
  // description.
  CommandEntry longer{"lng", nullptr, {}, 1, "*", "a description that runs well past the labels",
                      "x lng"};
  EXPECT_EQ(HelpFor(longer).about, "lng : a description that runs well past the la");
}

}  // namespace
}  // namespace quelbrim::ui
