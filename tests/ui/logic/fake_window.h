// A test double of the window's widgets: keeps every text, line, label and
// drawn cell the logic produces, and counts boxes instead of opening them.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "tests/support/queued_front.h"

#include "console/console.h"
#include "rpn/machine.h"
#include "ui/logic/texts.h"
#include "ui/logic/window_logic.h"
#include "ui/logic/window_ops.h"

namespace quelbrim::ui::testing {

struct DrawnText {
  int x, y;
  std::string text;
  Ink ink;
};

// Also the window's thread: tasks posted by the line's thread wait in a
// queue until the test runs them (Settle), as an event loop would.
class FakeWindow : public WindowOps, public quelbrim::testing::QueuedFront {
 public:
  FakeWindow();

  // Runs posted tasks until the logic is idle and nothing is queued.
  void Settle();

  void SetCaption(std::string_view text) override { caption = text; }
  void SetSize(int w, int h) override {
    width = w;
    height = h;
  }
  void DrawText(int x, int y, std::string_view text, Ink ink) override {
    drawn.push_back({x, y, std::string(text), ink});
  }
  void RepaintPalette() override { ++repaints; }

  std::string EditText(Edit e) override { return edits[e].text; }
  void SetEditText(Edit e, std::string_view text) override { edits[e].text = text; }
  void SetEditEnabled(Edit e, bool on) override { edits[e].enabled = on; }
  void FocusEdit(Edit e) override { focused = e; }
  void SetEditCaret(Edit e, int position) override { edits[e].caret = position; }
  char32_t ForeignCharacter(Edit e) override { return edits[e].foreign; }

  int MemoLineCount(Memo m) override { return static_cast<int>(memos[m].size()); }
  std::string MemoLine(Memo m, int i) override { return memos[m].at(i); }
  void SetMemoLine(Memo m, int i, std::string text) override { memos[m].at(i) = std::move(text); }
  void AddMemoLine(Memo m, std::string text) override { memos[m].push_back(std::move(text)); }
  // Lines made on demand are kept whole, as text, and counted.
  void SetMemoLine(Memo m, int i, LineSourcePtr line) override;
  void AddMemoLine(Memo m, LineSourcePtr line) override;
  void DeleteMemoLine(Memo m, int i) override { memos[m].erase(memos[m].begin() + i); }
  void ClearMemo(Memo m) override { memos[m].clear(); }
  void ScrollMemoUp(Memo m, int lines) override { scrolled_up[m] = lines; }
  void ScrollMemoHome(Memo m) override { ++homed[m]; }
  void ScrollMemoToEnd(Memo m) override { ++ended[m]; }

  void SetLabel(Label l, std::string_view caption_text) override { labels[l] = caption_text; }

  // The spin edit raises its change event when the shown value changes.
  int SpinValue() override { return spin; }
  void SetSpinValue(int value) override;
  bool ImmKeySelected() override { return imm_key; }

  void ShowMessage(std::string_view text) override;
  void ShowError(std::string_view text) override { errors.emplace_back(text); }
  // KEY's box answers with the next of `key_answers`, or is cancelled when
  // none is left.
  bool AskLine(std::string_view prompt, std::string& line) override;
  void SetRunning(bool on) override { running.push_back(on); }
  void Quit() override { ++quits; }

  // Types a value into the spin edit (a change event follows).
  void TypeSpin(int value);
  // Selects one of the mode radio buttons as a click would.
  void SelectImmediate(bool on);

  struct EditState {
    std::string text;
    bool enabled = true;
    int caret = 0;
    char32_t foreign = 0;  // what ForeignCharacter reports
  };

  WindowLogic* logic = nullptr;
  std::string caption = std::string(kDesignCaption);
  int width = kDesignWidth, height = kDesignHeight;
  std::vector<DrawnText> drawn;
  int repaints = 0;
  std::map<Edit, EditState> edits;
  Edit focused = Edit::CmdLin;
  std::map<Memo, std::vector<std::string>> memos;
  std::map<Memo, int> scrolled_up, homed, ended;
  std::map<Label, std::string> labels;
  int spin = 0;
  bool imm_key = false;
  std::vector<std::string> messages;
  // The Console memo as it stood when each message was shown.
  std::vector<std::vector<std::string>> console_at_message;
  std::vector<std::string> errors;
  int quits = 0;
  std::deque<std::string> key_answers;
  std::vector<std::string> key_prompts;
  std::vector<bool> running;  // every SetRunning
  int source_lines = 0;       // lines handed over as sources
};

// A window logic on a fresh calculator and a fake window, painted once as
// the first paint does.
class WindowLogicTest : public ::testing::Test {
 protected:
  WindowLogicTest();

  // Types a line into CmdLin and presses Enter, and waits for the line.
  void Enter(std::string_view line);
  // Waits until every line started has ended.
  void Settle() { window_.Settle(); }
  // The stack view's lines, top first.
  const std::vector<std::string>& StackView() { return window_.memos[Memo::Stack]; }
  // Moves the mouse into the cell and clicks it, and waits for any line.
  void ClickCell(int column, int row);
  // Paints the window and returns the ink each drawn cell got.
  Ink InkOf(int column, int row);
  std::string LabelText(Label l) { return window_.labels[l]; }

  Console console_;
  Machine machine_;
  FakeWindow window_;
  WindowLogic logic_;
};

}  // namespace quelbrim::ui::testing
