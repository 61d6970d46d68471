/*
 * Turns the window's events into lines for the machine and the results back into views. RunLines
 * queues the steps, StartNext hands the front one to runner_, and LineEnded refreshes the memo,
 * views and palette before it starts the next step; a halt or an abandoned line ends the run
 * instead. busy_ spans the whole queue, not one line. epoch_ advances at both ends of a line, so
 * that long view lines are not read while the machine changes. Notices and keyboard requests from
 * the running line come back through runner_.OnFront.
 */
#include "ui/logic/window_logic.h"

#include <exception>

#include "app/banner.h"
#include "console/text_limit.h"
#include "engine/errors.h"
#include "rpn/platform.h"
#include "ui/logic/input_checks.h"
#include "ui/logic/texts.h"
#include "ui/logic/views.h"

namespace quelbrim::ui {
namespace {

constexpr int kFirstHistoryEntry = 1;
constexpr char kEnter = '\r';

}  // namespace

// KEY's keyboard in the window: the line's thread asks the window's thread
// for an input box and waits for its answer.
class WindowLogic::WindowKeyboard final : public Keyboard {
 public:
  explicit WindowKeyboard(WindowLogic& logic) : logic_(logic) {}
  std::string ReadLine(std::string_view prompt) override {
    std::optional<std::string> line = logic_.AskKeyboardLine(prompt);
    if (!line) throw IoError("KEY: no line was given", 0);
    return *line;
  }

 private:
  WindowLogic& logic_;
};

WindowLogic::WindowLogic(Machine& machine, WindowOps& ops, FrontThread& front)
    : machine_(machine),
      ops_(ops),
      mirror_(machine.console(), ops),
      keyboard_(std::make_unique<WindowKeyboard>(*this)),
      runner_(machine, front) {
  palette_.Build(machine_.CommandListHead());
  history_.Clear();
  machine_.SetKeyboard(*keyboard_);
  mirror_.SetNoticeRoute([this](std::string_view text) { RouteNotice(text); });
}

WindowLogic::~WindowLogic() {
  Shutdown();
  // The machine was given a reference to keyboard_, which goes with this object, so another
  // keyboard takes its place once the runner has been shut down.
  machine_.SetKeyboard(NoKeyboard());
}

template <typename Body>
void WindowLogic::Guarded(Body body) {
  try {
    body();
  } catch (const std::exception& error) {
    // Sync reads the Console itself, which must not happen while a line writes to it.
    if (MachineFree()) mirror_.Sync();
    ops_.ShowError(error.what());
  }
}

// --- Lines ---

bool WindowLogic::RunLines(std::vector<LineStep> steps) {
  if (busy_ || shut_down_ || steps.empty()) return false;
  // Back to the draft position, so the next step to an older line starts at entry 1 again.
  walk_ = 0;
  queue_.assign(steps.begin(), steps.end());
  busy_ = true;
  stop_asked_ = false;
  ops_.SetRunning(true);
  StartNext();
  return true;
}

void WindowLogic::StartNext() {
  LineStep step = std::move(queue_.front());
  queue_.pop_front();
  // The box is emptied as its line starts; the callback below keeps a copy of the step, so that
  // LineEnded can put the text back.
  if (step.edit) ops_.SetEditText(*step.edit, "");
  epoch_->Advance();  // the views' long lines are not to be read meanwhile
  std::string text = step.text;
  if (!runner_.Start(std::move(text), [this, step](const LineOutcome& outcome) {
        LineEnded(step, outcome);
      })) {
    EndRun();
  }
}

void WindowLogic::LineEnded(const LineStep& step, const LineOutcome& outcome) {
  // The epoch advances before the views are rebuilt; done afterwards, it would make their new
  // NumberLines unreadable at once.
  epoch_->Advance();
  mirror_.Sync();
  switch (outcome.kind) {
    case LineOutcome::kHalted:
      EndRun();
      ops_.Quit();
      return;
    // The text goes back only into a box that is still empty, so nothing typed there meanwhile is
    // overwritten.
    case LineOutcome::kAbandoned:
      // The error ends the run: the views keep what they showed, the box
      // its line, and the window stays usable.
      if (step.edit && ops_.EditText(*step.edit).empty()) ops_.SetEditText(*step.edit, step.text);
      EndRun();
      ops_.ShowError(outcome.message);
      return;
    // A failed line does not hold up the queue: the lines behind it still run unless a stop was
    // asked for.
    case LineOutcome::kDone:
    case LineOutcome::kFailed:
      // A failure has been reported on the Console already; the views show
      // whatever state the line reached.
      break;
  }
  RefreshRegs(machine_, ops_, epoch_);
  RefreshStack(machine_, ops_, epoch_);
  PaintPalette(false);
  if (stop_asked_) queue_.clear();
  if (queue_.empty()) {
    EndRun();
  } else {
    StartNext();
  }
}

void WindowLogic::EndRun() {
  queue_.clear();
  busy_ = false;
  ops_.SetRunning(false);
}

void WindowLogic::Stop() {
  if (!busy_) return;
  // Set before the interrupt, so that LineEnded finds it and drops the queued lines even when the
  // current line ends by itself.
  stop_asked_ = true;
  runner_.Interrupt();
}

void WindowLogic::EscapePressed() { Stop(); }

void WindowLogic::WhileRunning() {
  if (busy_ && !shut_down_) mirror_.ShowLive();
}

void WindowLogic::Shutdown() {
  if (shut_down_) return;
  // Set first, so that RunLines refuses new lines and a second call returns at once. The queue is
  // emptied before the runner shuts down, so a line ending meanwhile has no successor.
  shut_down_ = true;
  queue_.clear();
  runner_.Shutdown();
  busy_ = false;
}

void WindowLogic::RouteNotice(std::string_view text) {
  // Copied, since the request may run when the caller's text is already gone.
  std::string notice(text);
  (void)runner_.OnFront([this, notice] {
    mirror_.Sync();
    ops_.ShowMessage(notice);
  });
}

std::optional<std::string> WindowLogic::AskKeyboardLine(std::string_view prompt) {
  // The answer outlives a refused request, which may still be on its way.
  auto answer = std::make_shared<std::optional<std::string>>();
  std::string text(prompt);
  bool answered = runner_.OnFront([this, answer, text] {
    mirror_.Sync();
    std::string line;
    if (ops_.AskLine(text, line)) *answer = std::move(line);
  });
  if (!answered) return std::nullopt;
  return *answer;
}

bool WindowLogic::RefuseForeign(Edit edit) {
  char32_t c = ops_.ForeignCharacter(edit);
  if (c == 0) return false;
  ops_.ShowMessage(ForeignCharacterText(c));
  return true;
}

void WindowLogic::FocusCommandLine() {
  ops_.FocusEdit(ops_.ImmKeySelected() ? Edit::ImmLin : Edit::CmdLin);
}

// --- The window ---

void WindowLogic::FormActivate() { ops_.SetSize(kActiveWidth, kActiveHeight); }

void WindowLogic::FormPaint() {
  ops_.SetCaption(CaptionText());
  PaintPalette(true);
  // MachineFree is asked first, so that the banner is not written into a Console in use;
  // Invalidate then makes Sync rewrite every line.
  if (MachineFree() && AddBanner(machine_.console())) {
    mirror_.Invalidate();
    mirror_.Sync();
  }
}

void WindowLogic::PaintPalette(bool drawing) {
  // While the machine is in use its stack and base are not read: the cells keep their last Live
  // flags and the base label its last text.
  if (MachineFree()) {
    PaletteMode mode;
    mode.immediate = ops_.ImmKeySelected();
    mode.immediate_text = mode.immediate && !ops_.EditText(Edit::ImmLin).empty();
    palette_.Recompute(mode, machine_.stack());
  }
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
  if (MachineFree()) {
    ops_.SetLabel(Label::BaseLbl, "Base " + std::to_string(machine_.engine().Base()));
  }
}

void WindowLogic::FormMouseMove(int x, int y) {
  // Cleared before the range checks, so that a mouse off the palette leaves no cell for FormClick.
  hover_on_ = false;
  ops_.SetLabel(Label::Label3, "");
  ops_.SetLabel(Label::Label4, "");
  ops_.SetLabel(Label::Label5, "");
  // x = 6 gives (6 + 39 + 2 - 8) / 39 - 1 = 0, the first column; x = 5 gives -1, off the palette.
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
        ActImmediately(cell);
      } else {
        InsertIntoCmdLin(cell);
      }
    }
    // The first key put into ImmLin greys all rows but the key row, so the Live flags are worked
    // out again.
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

// Immediate mode: a live cell acts at once. While a line runs, a key cell
// only adds its character (a ")" runs nothing) and other cells do nothing.
void WindowLogic::ActImmediately(const PaletteCell& cell) {
  if (!cell.Live) return;
  if (cell.Kind == ckKey) {
    AppendKey(cell);
    return;
  }
  if (busy_ || RefuseForeign(Edit::ImmLin)) return;
  // Two steps of one run: what ImmLin holds, then the legend as a line of its own, which has no
  // box to empty.
  RunLines({{ops_.EditText(Edit::ImmLin), Edit::ImmLin}, {cell.Legend, std::nullopt}});
}

void WindowLogic::AppendKey(const PaletteCell& cell) {
  std::string text = ops_.EditText(Edit::ImmLin) + cell.Key();
  ops_.SetEditText(Edit::ImmLin, text);
  if (cell.Key() == ')' && !busy_ && !RefuseForeign(Edit::ImmLin)) {
    RunLines({{text, Edit::ImmLin}});
  }
  // The box is read again because RunLines may have emptied it; the caret then belongs at 0, not
  // behind the old text.
  ops_.SetEditCaret(Edit::ImmLin, static_cast<int>(ops_.EditText(Edit::ImmLin).size()));
}

void WindowLogic::HelpButtonClick() { ops_.ShowMessage(kHelpText); }

// --- The command line ---

void WindowLogic::CmdEnterClick() {
  if (busy_) {
    Stop();
  } else {
    Guarded([this] { DoCmdEnterClick(); });
  }
  FocusCommandLine();
}

void WindowLogic::DoCmdEnterClick() {
  if (RefuseForeign(Edit::CmdLin)) return;
  std::string text = ops_.EditText(Edit::CmdLin);
  // Remembered before the run, so that a line that fails can still be called back; an empty line
  // is run but takes no entry.
  if (!text.empty()) history_.Remember(text);
  RunLines({{text, Edit::CmdLin}});
}

void WindowLogic::CmdLinKeyPress(char c) {
  // Enter is ignored while a line runs; stopping it is left to the button and to Esc.
  if (c != kEnter || busy_) return;
  Guarded([this] { DoCmdEnterClick(); });
}

void WindowLogic::CmdClearClick() {
  ops_.SetEditText(Edit::CmdLin, "");
  ops_.FocusEdit(Edit::CmdLin);
}

void WindowLogic::CmdLastClick() {
  ops_.SetEditText(Edit::CmdLin, history_.Entry(kFirstHistoryEntry));
  FocusCommandLine();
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

void WindowLogic::CmdHistoryPicked() { FocusCommandLine(); }

void WindowLogic::CmdLinHistoryKey(bool older) {
  int next = walk_ + (older ? 1 : -1);
  // Position 0 is the draft, 1 to 9 are the entries. Going older from 0 saves the typed text and
  // shows entry 1; going newer from 1 brings that text back. The walk stops short of an empty
  // entry.
  if (next < 0 || next > CommandHistory::kSize) return;
  if (next > 0 && history_.Entry(next).empty()) return;
  if (walk_ == 0) draft_ = ops_.EditText(Edit::CmdLin);
  walk_ = next;
  const std::string& text = walk_ == 0 ? draft_ : history_.Entry(walk_);
  ops_.SetEditText(Edit::CmdLin, text);
  ops_.SetEditCaret(Edit::CmdLin, static_cast<int>(text.size()));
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
  if (busy_) {
    Stop();
  } else {
    Guarded([this] { DoImmEnterClick(); });
  }
  if (ops_.ImmKeySelected()) ops_.FocusEdit(Edit::ImmLin);
}

// The palette is repainted after the line, as after every line.
void WindowLogic::DoImmEnterClick() {
  if (RefuseForeign(Edit::ImmLin)) return;
  RunLines({{ops_.EditText(Edit::ImmLin), Edit::ImmLin}});
}

void WindowLogic::ImmLinKeyPress(char c) {
  if (c != kEnter || busy_) return;
  Guarded([this] { DoImmEnterClick(); });
}

void WindowLogic::ImmBkSpClick() {
  std::string text = ops_.EditText(Edit::ImmLin);
  if (text.empty()) return;
  // Characters past kTextLimit go as well, so a text of kTextLimit + 5 characters comes out with
  // kTextLimit - 1.
  if (text.size() > kTextLimit) text.resize(kTextLimit);
  text.pop_back();
  ops_.SetEditText(Edit::ImmLin, text);
}

// --- Text from outside the keyboard ---

void WindowLogic::PasteLines(Edit edit, const std::vector<std::string>& pieces,
                             char32_t foreign) {
  if (pieces.size() < 2) return;
  if (foreign != 0) {
    ops_.ShowMessage(ForeignCharacterText(foreign));
    return;
  }
  if (busy_) {
    ops_.ShowMessage(kBusyText);
    return;
  }
  std::vector<LineStep> steps;
  // The last piece is not run but left in the edit: of three pieces, two run. These steps name no
  // edit, so StartNext does not empty it.
  for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
    if (edit == Edit::CmdLin && !pieces[i].empty()) history_.Remember(pieces[i]);
    steps.push_back({pieces[i], std::nullopt});
  }
  ops_.SetEditText(edit, pieces.back());
  ops_.SetEditCaret(edit, static_cast<int>(pieces.back().size()));
  RunLines(std::move(steps));
}

void WindowLogic::RunScript(std::string_view path, std::string_view current_dir) {
  std::string why;
  // Checked before busy_, so a name that SCR cannot be given is reported even while a line runs.
  std::optional<std::string> line = ScriptLine(path, current_dir, why);
  if (!line) {
    ops_.ShowMessage(why);
    return;
  }
  if (busy_) {
    ops_.ShowMessage(kBusyText);
    return;
  }
  history_.Remember(*line);
  RunLines({{*line, std::nullopt}});
}

}  // namespace quelbrim::ui
