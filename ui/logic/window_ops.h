// The widget operations that the window logic needs from a GUI toolkit: the
// whole of what the window asks of it, so that the logic runs against Qt, a
// test double or any other widget set.
//
// Texts cross this interface as 8-bit strings (one byte a character, as the
// machine holds them); the toolkit side converts them for display.
#pragma once

#include <string>
#include <string_view>

#include "ui/logic/view_line.h"

namespace quelbrim::ui {

// The single-line edit boxes.
enum class Edit { CmdLin, ImmLin };
// The read-only multi-line views. RichEdit1 is the hidden second copy of the
// register view.
enum class Memo { Stack, RegMemo, Console, RichEdit1 };
// The labels whose captions the logic sets.
enum class Label { Label1, Label3, Label4, Label5, BaseLbl };
// The two colours of the palette: black for live cells, silver (192, 192,
// 192) for grey ones.
enum class Ink { Black, Silver };

class WindowOps {
 public:
  virtual ~WindowOps() = default;

  // --- The window ---
  virtual void SetCaption(std::string_view text) = 0;
  virtual void SetSize(int width, int height) = 0;
  // Draws `text` with its top left corner at (x, y) of the window surface,
  // with the window font. Called only from inside WindowLogic::FormPaint.
  virtual void DrawText(int x, int y, std::string_view text, Ink ink) = 0;
  // Asks for a paint of the palette band; the toolkit answers it later with
  // WindowLogic::FormPaint.
  virtual void RepaintPalette() = 0;

  // --- Edit boxes ---
  virtual std::string EditText(Edit edit) = 0;
  virtual void SetEditText(Edit edit, std::string_view text) = 0;
  virtual void SetEditEnabled(Edit edit, bool enabled) = 0;
  virtual void FocusEdit(Edit edit) = 0;
  virtual void SetEditCaret(Edit edit, int position) = 0;
  // The first character of the box's text that is not a Latin-1 character
  // (its Unicode code point), or 0 when every character is one. EditText
  // cannot carry such a character.
  virtual char32_t ForeignCharacter(Edit edit) = 0;

  // --- Memos ---
  virtual int MemoLineCount(Memo memo) = 0;
  virtual std::string MemoLine(Memo memo, int index) = 0;
  virtual void SetMemoLine(Memo memo, int index, std::string text) = 0;
  virtual void AddMemoLine(Memo memo, std::string text) = 0;
  // The same for a line whose text is made where it is shown.
  virtual void SetMemoLine(Memo memo, int index, LineSourcePtr line) = 0;
  virtual void AddMemoLine(Memo memo, LineSourcePtr line) = 0;
  virtual void DeleteMemoLine(Memo memo, int index) = 0;
  virtual void ClearMemo(Memo memo) = 0;
  // Scrolls up by `lines` lines; the horizontal position stays.
  virtual void ScrollMemoUp(Memo memo, int lines) = 0;
  // Scrolls to the first line and the leftmost column.
  virtual void ScrollMemoHome(Memo memo) = 0;
  // Scrolls so that the last line is in view, at the leftmost column.
  virtual void ScrollMemoToEnd(Memo memo) = 0;

  // --- Labels ---
  virtual void SetLabel(Label label, std::string_view caption) = 0;

  // --- The history spin edit ---
  // The value; a text that is not a number reads as the lowest value, -999.
  virtual int SpinValue() = 0;
  // Setting the value raises a change event (WindowLogic::CmdHistoryChange)
  // when the shown value changes.
  virtual void SetSpinValue(int value) = 0;

  // --- The mode switch ---
  virtual bool ImmKeySelected() = 0;

  // --- Boxes and the process ---
  // A modal message box with an OK button; returns when it is closed. A
  // CR LF pair in the text breaks the line there.
  virtual void ShowMessage(std::string_view text) = 0;
  // The toolkit's standard error box, for a run-time error that abandoned a
  // line.
  virtual void ShowError(std::string_view text) = 0;
  // A modal box asking for one line of text (KEY) beside the prompt; false
  // when the user cancels it.
  virtual bool AskLine(std::string_view prompt, std::string& line) = 0;

  // --- While a line runs ---
  // A line has started (true) or the last of a run of lines has ended
  // (false): the Enter buttons become Stop and the time it has run shows,
  // and back.
  virtual void SetRunning(bool running) = 0;
  // Ends the program (hlt).
  virtual void Quit() = 0;
};

}  // namespace quelbrim::ui
