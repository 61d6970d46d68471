// The command palette: 160 cells, 20 columns by 8 rows, painted as text on
// the window surface below the memos.
//
// Rows 0 to 4 hold the built-in commands in CommandList order as it stands
// at start-up (table order), row 5 the result registers, row 6 the
// Q-variables by content and by name, row 7 the keys of a small keypad. The
// cells are fixed from start-up on; only their Live flags (black or grey)
// change, recomputed from the mode, the immediate line and the DataStack.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "rpn/datum.h"
#include "rpn/machine.h"

namespace quelbrim::ui {

enum CellKind : uint8_t { ckEmpty = 0, ckCommand = 1, ckText = 2, ckKey = 3 };

struct PaletteCell {
  const CommandEntry* Entry = nullptr;  // command cells only
  CellKind Kind = ckEmpty;
  bool Live = false;   // drawn black, and clickable in immediate mode
  std::string Legend;  // at most 3 characters: drawn, inserted or executed

  // The key character of a key cell (the middle one of its legend).
  char Key() const { return Legend.size() == 3 ? Legend[1] : ' '; }
};

// What the greying depends on besides the DataStack.
struct PaletteMode {
  bool immediate = false;       // ImmKey selected
  bool immediate_text = false;  // ImmLin holds text
};

class Palette {
 public:
  static constexpr int kColumns = 20;
  static constexpr int kRows = 8;
  static constexpr int kCellWidth = 39;
  static constexpr int kCellHeight = 15;
  // Where the text of cell (0, 0) is drawn (its top left corner).
  static constexpr int kTextLeft = 8;
  static constexpr int kTextTop = 447;
  // The band of the window surface the palette answers for.
  static constexpr int kBandLeft = 6;
  static constexpr int kBandTop = 445;
  static constexpr int kBandWidth = kColumns * kCellWidth;   // 780
  static constexpr int kBandHeight = kRows * kCellHeight;    // 120
  static constexpr std::string_view kKeys = " -0123456789ABCDEF()";

  // BuildPalette: empties every cell, then places the commands of the list
  // starting at `head`, twenty to a row, then the register, Q-variable and
  // key rows.
  void Build(const CommandNode* head);

  const PaletteCell& Cell(int column, int row) const { return cells_[row][column]; }

  // Recomputes the Live flag of every cell with a legend.
  void Recompute(PaletteMode mode, const StackNode* top);

  // The window position of the text of a cell.
  static int TextX(int column) { return column * kCellWidth + kTextLeft; }
  static int TextY(int row) { return row * kCellHeight + kTextTop; }
  // The column and row a mouse position falls on; outside 0..19 and 0..7
  // when the position is off the palette.
  static int HoverColumn(int x) { return (x + kCellWidth + 2 - kTextLeft) / kCellWidth - 1; }
  static int HoverRow(int y) { return (y + kCellHeight + 2 - kTextTop) / kCellHeight - 1; }
  static bool InRange(int column, int row) {
    return column >= 0 && column < kColumns && row >= 0 && row < kRows;
  }

 private:
  std::array<std::array<PaletteCell, kColumns>, kRows> cells_;
};

// The legend of the Q-variable cell in column j (0 to 19): " q0" .. " q9"
// for the contents, "/q0" .. "/q9" for the names.
std::string QCellText(int j);

// Whether the DataStack from `top` down satisfies the signature: as the
// argument check of the dispatcher accepts, without any report.
bool SigMatch(const StackNode* top, std::string_view signature);

// The three hover help texts of a command cell: name, " : " and the
// description cut to 46 characters; the signature; the usage text.
struct HoverHelp {
  std::string about, signature, usage;
};
HoverHelp HelpFor(const CommandEntry& entry);

}  // namespace quelbrim::ui
