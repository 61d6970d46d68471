// The main window's behaviour, free of any GUI toolkit: start-up state,
// the command line with its history, the immediate line, the mode switch,
// the stack and register views, the palette with its greying and hover
// help, and the caption and Console banner of the first paint.
//
// The toolkit side creates the controls, implements WindowOps on them and
// calls the event handlers below from its events. Every line reaches the
// machine through RunLine (and RunEdit); afterwards the views and the
// palette are refreshed. A run-time error that abandons a line ends the
// event handler that ran it: the error is shown with WindowOps::ShowError
// and the window stays usable; hlt ends the program with WindowOps::Quit.
//
//   Console console;
//   Machine machine(console, CommandTable());
//   MyWidgets widgets;               // implements WindowOps
//   WindowLogic logic(machine, widgets);
//   // on Enter in the command line: logic.CmdLinKeyPress('\r');
#pragma once

#include <string>
#include <string_view>

#include "rpn/machine.h"
#include "ui/logic/console_mirror.h"
#include "ui/logic/history.h"
#include "ui/logic/palette.h"
#include "ui/logic/window_ops.h"

namespace quelbrim::ui {

class WindowLogic {
 public:
  // The window's own initialisation: builds the palette from the machine's
  // CommandList, empties the history and the hover state, gives the machine
  // a keyboard that has no console (KEY fails with an I/O error), and
  // mirrors the machine's Console into the Console memo.
  WindowLogic(Machine& machine, WindowOps& ops);
  WindowLogic(const WindowLogic&) = delete;
  WindowLogic& operator=(const WindowLogic&) = delete;

  // --- The window ---
  void FormActivate();
  // Every paint of the palette band: the caption banner, the palette (whose
  // Live flags are recomputed here) and, into an empty Console, the banner
  // lines.
  void FormPaint();
  void FormMouseMove(int x, int y);
  void FormClick();
  void HelpButtonClick();

  // --- The command line ---
  void CmdEnterClick();
  // `c` is the typed character; a carriage return (Enter) executes.
  void CmdLinKeyPress(char c);
  void CmdClearClick();
  void CmdLastClick();
  void CmdHistoryChange();

  // --- The mode switch and the immediate line ---
  void NotImmClick();
  void ImmKeyClick();
  void ImmEnterClick();
  void ImmLinKeyPress(char c);
  void ImmBkSpClick();

  // --- State, for the toolkit side and for tests ---
  const CommandHistory& History() const { return history_; }
  const Palette& palette() const { return palette_; }
  int HoverCol() const { return hover_col_; }
  int HoverRow() const { return hover_row_; }
  bool HoverOn() const { return hover_on_; }
  Machine& machine() { return machine_; }

 private:
  // Runs `body`, showing any exception that escapes it in the error box.
  template <typename Body>
  void Guarded(Body body);

  // Run a line by the application's one road; false when it was abandoned
  // or ended the program (the event then goes no further).
  bool RunLine(std::string_view text);
  bool RunEdit(Edit edit);
  // Recomputes the Live flags and sets BaseLbl; draws the cells when called
  // from FormPaint, otherwise asks for a paint of the palette band.
  void PaintPalette(bool drawing);

  void DoCmdEnterClick();
  void DoImmEnterClick();
  void InsertIntoCmdLin(const PaletteCell& cell);
  bool ActImmediately(const PaletteCell& cell);

  Machine& machine_;
  WindowOps& ops_;
  ConsoleMirror mirror_;
  CommandHistory history_;
  Palette palette_;
  int hover_col_ = 0;
  int hover_row_ = 0;
  bool hover_on_ = false;
};

}  // namespace quelbrim::ui
