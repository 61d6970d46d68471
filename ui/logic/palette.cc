/*
 * Fills the palette's grid from the command list and fixed legends, then decides cell by cell
 * which are live. Build must come before Recompute, which passes over cells without a legend and
 * asks ComputeLive about the others; for a command cell in immediate mode that may set the stack
 * against the command's signature through SigMatch.
 */
#include "ui/logic/palette.h"

namespace quelbrim::ui {
namespace {

constexpr int kRegisterRow = 5;
constexpr int kFirstRegisterColumn = 14;
constexpr int kQvarRow = 6;
constexpr int kKeyRow = 7;
constexpr int kCommandRows = 5;
constexpr std::size_t kHelpWidth = 46;

// The cells that are grey in every mode: a legend that is a part of this
// text (only KEY and OUT are).
constexpr std::string_view kNeverLive = "KEY OUT";

bool ComputeLive(const PaletteCell& cell, int row, PaletteMode mode,
                 const StackNode* top) {
  bool live = true;
  if (mode.immediate) {
    // Once ImmLin holds text, only the key row is live; with an empty ImmLin a command is live
    // when the stack satisfies its signature.
    if (mode.immediate_text) {
      live = row == kKeyRow;
    } else if (cell.Legend == "hlt") {
      live = false;
    } else if (cell.Kind == ckCommand) {
      live = SigMatch(top, cell.Entry->Paracheck);
    }
  }
  // This looks for the legend anywhere in kNeverLive, so an empty legend would match as well;
  // Recompute keeps those out.
  if (kNeverLive.find(cell.Legend) != std::string_view::npos) live = false;
  return live;
}

}  // namespace

std::string QCellText(int j) {
  std::string text = j <= 9 ? " q" : "/q";
  text += static_cast<char>('0' + j % 10);
  return text;
}

bool SigMatch(const StackNode* top, std::string_view signature) {
  for (char letter : signature) {
    if (top == nullptr) return false;
    // A '*' takes a datum of any Sort, but there must still be one: "*a" needs two entries, the
    // second of Sort 'a'.
    if (letter != '*' && letter != top->D.Sort) return false;
    top = top->Next;
  }
  return true;
}

void Palette::Build(const CommandNode* head) {
  for (auto& row : cells_) row.fill(PaletteCell{});
  int index = 0;
  for (const CommandNode* node = head; node != nullptr; node = node->Next) {
    // A command past the 100th would land in the register row, so the rest of the list is left
    // out.
    if (index >= kCommandRows * kColumns) break;
    PaletteCell& cell = cells_[index / kColumns][index % kColumns];
    cell.Kind = ckCommand;
    cell.Entry = node->Entry;
    cell.Legend = node->Entry->TLA;
    ++index;
  }
  for (int i = 0; i < kQregCount; ++i) {
    PaletteCell& cell = cells_[kRegisterRow][kFirstRegisterColumn + i];
    cell.Kind = ckText;
    cell.Legend = std::string(" q") + kQregLetters[i];
  }
  for (int j = 0; j < kColumns; ++j) {
    PaletteCell& q = cells_[kQvarRow][j];
    q.Kind = ckText;
    q.Legend = QCellText(j);
    PaletteCell& key = cells_[kKeyRow][j];
    key.Kind = ckKey;
    key.Legend = std::string(" ") + kKeys[j] + " ";
  }
}

void Palette::Recompute(PaletteMode mode, const StackNode* top) {
  for (int row = 0; row < kRows; ++row) {
    for (PaletteCell& cell : cells_[row]) {
      if (!cell.Legend.empty()) cell.Live = ComputeLive(cell, row, mode, top);
    }
  }
}

HoverHelp HelpFor(const CommandEntry& entry) {
  std::string about = std::string(entry.TLA) + " : " + std::string(entry.Words);
  if (about.size() > kHelpWidth) about.resize(kHelpWidth);
  return {std::move(about), std::string(entry.Paracheck), std::string(entry.IO)};
}

}  // namespace quelbrim::ui
