// The main window's behaviour, free of any GUI toolkit: start-up state,
// the command line with its history, the immediate line, the mode switch,
// the stack and register views, the palette with its greying and hover
// help, and the caption and Console banner of the first paint.
//
// The toolkit side creates the controls, implements WindowOps on them and
// calls the event handlers below from its events. Every line reaches the
// machine through RunLine, run by a LineRunner on a thread of its own: the
// window's thread stays free to paint and to take events while it runs.
// While a line runs the machine belongs to that thread: the views and the
// palette's greying keep what they showed, input typed meanwhile stays in
// the edit boxes (Enter in an edit box does nothing; the Enter buttons and
// Esc stop the line), and the "See Console" notice and KEY's input box are
// shown on the window's thread while the line waits. When the line ends the
// views and the palette are refreshed. A run-time error that abandons a line
// is shown with WindowOps::ShowError and the window stays usable; hlt ends
// the program with WindowOps::Quit.
//
//   Console console;
//   Machine machine(console, CommandTable());
//   MyWidgets widgets;               // implements WindowOps and FrontThread
//   WindowLogic logic(machine, widgets, widgets);
//   // on Enter in the command line: logic.CmdLinKeyPress('\r');
#pragma once

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/line_runner.h"
#include "rpn/machine.h"
#include "ui/logic/console_mirror.h"
#include "ui/logic/history.h"
#include "ui/logic/palette.h"
#include "ui/logic/view_line.h"
#include "ui/logic/window_ops.h"

namespace quelbrim::ui {

class WindowLogic {
 public:
  // The window's own initialisation: builds the palette from the machine's
  // CommandList, empties the history and the hover state, gives the machine
  // a keyboard that asks with an input box (WindowOps::AskLine), mirrors
  // the machine's Console into the Console memo and starts the thread that
  // runs lines. `front` runs tasks on the window's thread.
  WindowLogic(Machine& machine, WindowOps& ops, FrontThread& front);
  // Stops a running line first (see Shutdown).
  ~WindowLogic();
  WindowLogic(const WindowLogic&) = delete;
  WindowLogic& operator=(const WindowLogic&) = delete;

  // --- The window ---
  void FormActivate();
  // Every paint of the palette band: the caption banner, the palette (whose
  // Live flags are recomputed here unless a line runs) and, into an empty
  // Console, the banner lines.
  void FormPaint();
  void FormMouseMove(int x, int y);
  void FormClick();
  void HelpButtonClick();
  // Esc: stops a running line, as Ctrl-C does in the terminal.
  void EscapePressed();
  // Called now and then while a line runs: the Console memo shows the
  // complete lines the line has written so far.
  void WhileRunning();
  // The window is closing: a running line is stopped and waited for; no
  // view is refreshed and no box is shown any more.
  void Shutdown();

  // --- The command line ---
  // The Enter button: runs the command line, or stops the running line.
  void CmdEnterClick();
  // `c` is the typed character; a carriage return (Enter) executes, unless
  // a line runs.
  void CmdLinKeyPress(char c);
  void CmdClearClick();
  void CmdLastClick();
  void CmdHistoryChange();
  // The spin edit's arrows were clicked: the focus goes back to the command
  // line.
  void CmdHistoryPicked();
  // Up (older) and Down (newer) in the command line walk the history; Down
  // past the newest entry gives back what was typed before the walk.
  void CmdLinHistoryKey(bool older);

  // --- The mode switch and the immediate line ---
  void NotImmClick();
  void ImmKeyClick();
  // The Enter button of the immediate line: runs it, or stops the line.
  void ImmEnterClick();
  void ImmLinKeyPress(char c);
  void ImmBkSpClick();

  // --- Text from outside the keyboard ---
  // A paste into the edit box left the text `pieces` split at its line
  // breaks (at least two pieces): every piece but the last runs as a line
  // of its own, as if typed and entered, and the last stays in the box.
  // `foreign` is the paste's first character that is not Latin-1, or 0; a
  // paste holding one is refused, and so is a paste while a line runs.
  void PasteLines(Edit edit, const std::vector<std::string>& pieces, char32_t foreign);
  // A script file dropped on the window or chosen in the file dialog: runs
  // it with SCR, unless its name cannot be put into a SCR line safely.
  // `path` and `current_dir` (the process's working directory) are the
  // file system's bytes for the names.
  void RunScript(std::string_view path, std::string_view current_dir);

  // --- State, for the toolkit side and for tests ---
  // Whether a line (or a run of lines) is in progress.
  bool Busy() const { return busy_; }
  const CommandHistory& History() const { return history_; }
  const Palette& palette() const { return palette_; }
  int HoverCol() const { return hover_col_; }
  int HoverRow() const { return hover_row_; }
  bool HoverOn() const { return hover_on_; }
  Machine& machine() { return machine_; }

 private:
  // One line of a run: its text, and the edit box it came from, which is
  // emptied when it starts and gets its text back when a run-time error
  // abandons it (unless something was typed there meanwhile).
  struct LineStep {
    std::string text;
    std::optional<Edit> edit;
  };
  class WindowKeyboard;

  // Runs `body`, showing any exception that escapes it in the error box.
  template <typename Body>
  void Guarded(Body body);

  // Starts a run of lines, one after another; false when a line runs.
  bool RunLines(std::vector<LineStep> steps);
  void StartNext();
  void LineEnded(const LineStep& step, const LineOutcome& outcome);
  void EndRun();
  void Stop();
  // Whether the window's thread may read the machine now.
  bool MachineFree() const { return !runner_.Running(); }
  // Refuses an edit box holding a character outside Latin-1, with a
  // message; true when refused.
  bool RefuseForeign(Edit edit);
  void FocusCommandLine();
  // Recomputes the Live flags and sets BaseLbl (not while a line runs);
  // draws the cells when called from FormPaint, otherwise asks for a paint
  // of the palette band.
  void PaintPalette(bool drawing);
  // The notice and KEY's line, asked for by the line's thread.
  void RouteNotice(std::string_view text);
  std::optional<std::string> AskKeyboardLine(std::string_view prompt);

  void DoCmdEnterClick();
  void DoImmEnterClick();
  void InsertIntoCmdLin(const PaletteCell& cell);
  void ActImmediately(const PaletteCell& cell);
  void AppendKey(const PaletteCell& cell);

  Machine& machine_;
  WindowOps& ops_;
  ConsoleMirror mirror_;
  CommandHistory history_;
  Palette palette_;
  int hover_col_ = 0;
  int hover_row_ = 0;
  bool hover_on_ = false;
  // The history walk of Up and Down: 0 while not walking.
  int walk_ = 0;
  std::string draft_;

  std::shared_ptr<ViewEpoch> epoch_ = std::make_shared<ViewEpoch>();
  std::unique_ptr<WindowKeyboard> keyboard_;
  std::deque<LineStep> queue_;  // the run's lines still to start
  bool busy_ = false;
  bool stop_asked_ = false;
  bool shut_down_ = false;
  LineRunner runner_;  // last: its thread ends before the rest goes
};

}  // namespace quelbrim::ui
