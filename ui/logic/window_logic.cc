#include "ui/logic/window_logic.h"

#include <exception>

#include "app/banner.h"
#include "app/run_line.h"
#include "console/text_limit.h"
#include "rpn/platform.h"
#include "ui/logic/texts.h"
#include "ui/logic/views.h"

namespace quelbrim::ui {
namespace {

constexpr int kFirstHistoryEntry = 1;
constexpr char kEnter = '\r';

}  // namespace

WindowLogic::WindowLogic(Machine& machine, WindowOps& ops)
    : machine_(machine), ops_(ops), mirror_(machine.console(), ops) {
  palette_.Build(machine_.CommandListHead());
  history_.Clear();
  machine_.SetKeyboard(NoKeyboard());
}

template <typename Body>
void WindowLogic::Guarded(Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    mirror_.Sync();
    ops_.ShowError(error.what());
  }
}

// --- Lines ---

bool WindowLogic::RunLine(std::string_view text) {
  const LineOutcome outcome = quelbrim::RunLine(machine_, text);
  mirror_.Sync();
  switch (outcome.kind) {
    case LineOutcome::kHalted:
      ops_.Quit();
      return false;
    case LineOutcome::kAbandoned:
      // The error ends the event that ran the line: the views keep what they
      // showed and the window stays usable.
      ops_.ShowError(outcome.message);
      return false;
    case LineOutcome::kDone:
    case LineOutcome::kFailed:
      // A failure has been reported on the Console already; the views show
      // whatever state the line reached.
      break;
  }
  RefreshRegs(machine_, ops_);
  RefreshStack(machine_, ops_);
  PaintPalette(false);
  return true;
}

bool WindowLogic::RunEdit(Edit edit) {
  std::string text = ops_.EditText(edit);
  if (!RunLine(text)) return false;
  ops_.SetEditText(edit, "");
  return true;
}

// --- The window ---

void WindowLogic::FormActivate() { ops_.SetSize(kActiveWidth, kActiveHeight); }

void WindowLogic::FormPaint() {
  ops_.SetCaption(CaptionText());
  PaintPalette(true);
  if (AddBanner(machine_.console())) {
    mirror_.Invalidate();
    mirror_.Sync();
  }
}

void WindowLogic::PaintPalette(bool drawing) {
  PaletteMode mode;
  mode.immediate = ops_.ImmKeySelected();
  mode.immediate_text = mode.immediate && !ops_.EditText(Edit::ImmLin).empty();
  palette_.Recompute(mode, machine_.stack());
  if (drawing) {
    for (int row = 0; row < Palette::kRows; ++row) {
      for (int column = 0; column < Palette::kColumns; ++column) {
        const PaletteCell& cell = palette_.Cell(column, row);
        if (cell.Legend.empty()) continue;
        ops_.DrawText(Palette::TextX(column), Palette::TextY(row),
                      " " + cell.Legend + " ", cell.Live ? Ink::Black : Ink::Silver);
      }
    }
  } else {
    ops_.RepaintPalette();
  }
  ops_.SetLabel(Label::BaseLbl, "Base " + std::to_string(machine_.engine().Base()));
}

void WindowLogic::FormMouseMove(int x, int y) {
  hover_on_ = false;
  ops_.SetLabel(Label::Label3, "");
  ops_.SetLabel(Label::Label4, "");
  ops_.SetLabel(Label::Label5, "");
  hover_col_ = Palette::HoverColumn(x);
  if (hover_col_ < 0 || hover_col_ >= Palette::kColumns) return;
  hover_row_ = Palette::HoverRow(y);
  if (hover_row_ < 0 || hover_row_ >= Palette::kRows) return;
  hover_on_ = true;
  const PaletteCell& cell = palette_.Cell(hover_col_, hover_row_);
  if (cell.Kind != ckCommand) return;
  HoverHelp help = HelpFor(*cell.Entry);
  ops_.SetLabel(Label::Label3, help.about);
  ops_.SetLabel(Label::Label4, help.signature);
  ops_.SetLabel(Label::Label5, help.usage);
}

void WindowLogic::FormClick() {
  if (!hover_on_) return;
  Guarded([this] {
    const PaletteCell& cell = palette_.Cell(hover_col_, hover_row_);
    if (cell.Kind != ckEmpty) {
      if (ops_.ImmKeySelected()) {
        if (!ActImmediately(cell)) return;
      } else {
        InsertIntoCmdLin(cell);
      }
    }
    PaintPalette(false);
  });
}

// Command-line mode: the cell's text goes into CmdLin, whatever its Live.
void WindowLogic::InsertIntoCmdLin(const PaletteCell& cell) {
  std::string text = ops_.EditText(Edit::CmdLin);
  switch (cell.Kind) {
    case ckCommand:
      if (!text.empty() && text.back() != ' ') text += ' ';
      text += cell.Legend + " ";
      break;
    case ckText:
      text += cell.Legend + " ";
      break;
    default:
      text += cell.Key();
      break;
  }
  ops_.SetEditText(Edit::CmdLin, text);
  ops_.SetEditCaret(Edit::CmdLin, static_cast<int>(text.size()));
}

// Immediate mode: a live cell acts at once. False when a line it ran was
// abandoned or ended the program.
bool WindowLogic::ActImmediately(const PaletteCell& cell) {
  if (!cell.Live) return true;
  if (cell.Kind == ckKey) {
    std::string text = ops_.EditText(Edit::ImmLin) + cell.Key();
    ops_.SetEditText(Edit::ImmLin, text);
    if (cell.Key() == ')' && !RunEdit(Edit::ImmLin)) return false;
    ops_.SetEditCaret(Edit::ImmLin, static_cast<int>(ops_.EditText(Edit::ImmLin).size()));
    return true;
  }
  return RunEdit(Edit::ImmLin) && RunLine(cell.Legend);
}

void WindowLogic::HelpButtonClick() { ops_.ShowMessage(kHelpText); }

// --- The command line ---

void WindowLogic::CmdEnterClick() {
  Guarded([this] { DoCmdEnterClick(); });
}

void WindowLogic::DoCmdEnterClick() {
  std::string text = ops_.EditText(Edit::CmdLin);
  if (!text.empty()) history_.Remember(text);
  (void)RunEdit(Edit::CmdLin);
}

void WindowLogic::CmdLinKeyPress(char c) {
  if (c == kEnter) CmdEnterClick();
}

void WindowLogic::CmdClearClick() {
  ops_.SetEditText(Edit::CmdLin, "");
  ops_.FocusEdit(Edit::CmdLin);
}

void WindowLogic::CmdLastClick() {
  ops_.SetEditText(Edit::CmdLin, history_.Entry(kFirstHistoryEntry));
}

void WindowLogic::CmdHistoryChange() {
  // Setting the value raises a further change event, which finds the value
  // in range and shows the same entry.
  int value = ops_.SpinValue();
  if (value < kFirstHistoryEntry) {
    ops_.SetSpinValue(kFirstHistoryEntry);
  } else if (value > CommandHistory::kSize) {
    ops_.SetSpinValue(CommandHistory::kSize);
  }
  ops_.SetEditText(Edit::CmdLin, history_.Entry(ops_.SpinValue()));
}

// --- The mode switch and the immediate line ---

void WindowLogic::NotImmClick() {
  ops_.SetEditEnabled(Edit::ImmLin, false);
  ops_.SetEditEnabled(Edit::CmdLin, true);
  ops_.FocusEdit(Edit::CmdLin);
  PaintPalette(false);
}

void WindowLogic::ImmKeyClick() {
  ops_.SetEditEnabled(Edit::CmdLin, false);
  ops_.SetEditEnabled(Edit::ImmLin, true);
  ops_.FocusEdit(Edit::ImmLin);
  PaintPalette(false);
}

void WindowLogic::ImmEnterClick() {
  Guarded([this] { DoImmEnterClick(); });
}

void WindowLogic::DoImmEnterClick() {
  if (RunEdit(Edit::ImmLin)) PaintPalette(false);
}

void WindowLogic::ImmLinKeyPress(char c) {
  if (c == kEnter) ImmEnterClick();
}

void WindowLogic::ImmBkSpClick() {
  std::string text = ops_.EditText(Edit::ImmLin);
  if (text.empty()) return;
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  text.pop_back();
  ops_.SetEditText(Edit::ImmLin, text);
}

}  // namespace quelbrim::ui
