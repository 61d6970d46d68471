/*
 * Stands in for the real window: it keeps controls, memos and messages in memory and passes
 * simulated input to the window logic. WindowLogicTest joins it to a Machine and the logic; its
 * helpers act as a user would, then Settle() so that results are ready to read.
 */
#include "tests/ui/logic/fake_window.h"

#include "commands/command_table.h"

namespace quelbrim::ui::testing {

FakeWindow::FakeWindow() {
  edits[Edit::ImmLin].enabled = false;
  for (std::string_view line : kStackDesignLines) memos[Memo::Stack].emplace_back(line);
  for (std::string_view line : kRegMemoDesignLines) memos[Memo::RegMemo].emplace_back(line);
  for (std::string_view line : kRichEditDesignLines) memos[Memo::RichEdit1].emplace_back(line);
  memos[Memo::Console];
  labels[Label::Label1] = "Stack";
  labels[Label::Label3] = "Cmnd : PGen^";
  labels[Label::Label4] = "Sk";
  labels[Label::Label5] = "Aid";
  labels[Label::BaseLbl] = "BaseLbl";
}

// Without a logic object the window counts as idle. A timeout is reported as a failure, but the
// test continues.
void FakeWindow::Settle() {
  bool idle = RunUntil([this] { return logic == nullptr || !logic->Busy(); });
  EXPECT_TRUE(idle) << "a line did not end";
}

void FakeWindow::SetMemoLine(Memo m, int i, LineSourcePtr line) {
  ++source_lines;
  // at() throws for a line the memo lacks, so a write past the end cannot pass unnoticed.
  memos[m].at(i) = WholeText(*line);
}

void FakeWindow::AddMemoLine(Memo m, LineSourcePtr line) {
  ++source_lines;
  memos[m].push_back(WholeText(*line));
}

bool FakeWindow::AskLine(std::string_view prompt, std::string& line) {
  key_prompts.emplace_back(prompt);
  // With no answer left, `line` stays as it was; the prompt is already recorded.
  if (key_answers.empty()) return false;
  line = key_answers.front();
  key_answers.pop_front();
  return true;
}

// Setting the value already held raises no change event, while TypeSpin() raises one even then.
// `spin` is stored before the call, so a handler that sets the same value again returns at once.
void FakeWindow::SetSpinValue(int value) {
  if (value == spin) return;
  spin = value;
  if (logic != nullptr) logic->CmdHistoryChange();
}

void FakeWindow::TypeSpin(int value) {
  spin = value;
  if (logic != nullptr) logic->CmdHistoryChange();
}

void FakeWindow::SelectImmediate(bool on) {
  if (imm_key == on) return;
  imm_key = on;
  if (logic == nullptr) return;
  if (on) {
    logic->ImmKeyClick();
  } else {
    logic->NotImmClick();
  }
}

void FakeWindow::ShowMessage(std::string_view text) {
  messages.emplace_back(text);
  // Copies the memo as it is at this moment, at the same index as the message, so tests can check
  // what was visible behind it.
  console_at_message.push_back(memos[Memo::Console]);
}

WindowLogicTest::WindowLogicTest()
    : machine_(console_, CommandTable()), logic_(machine_, window_, window_) {
  // Linked only now that logic_ is built; until then the window's null checks keep events from
  // reaching it.
  window_.logic = &logic_;
  logic_.FormPaint();
}

void WindowLogicTest::Enter(std::string_view line) {
  window_.edits[Edit::CmdLin].text = line;
  logic_.CmdLinKeyPress('\r');
  Settle();
}

void WindowLogicTest::ClickCell(int column, int row) {
  // FormClick() takes no position, so the move must come first to place the pointer, 3 units in
  // from the cell's text origin.
  logic_.FormMouseMove(Palette::TextX(column) + 3, Palette::TextY(row) + 3);
  logic_.FormClick();
  Settle();
}

Ink WindowLogicTest::InkOf(int column, int row) {
  // Drops earlier drawing so that the ink found comes from the paint that follows.
  window_.drawn.clear();
  logic_.FormPaint();
  for (const DrawnText& d : window_.drawn) {
    if (d.x == Palette::TextX(column) && d.y == Palette::TextY(row)) return d.ink;
  }
  ADD_FAILURE() << "cell " << column << "," << row << " was not drawn";
  return Ink::Silver;
}

}  // namespace quelbrim::ui::testing
