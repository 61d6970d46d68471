// A text of RPN code cut into atoms once, so that a text run again and again
// (a loop's body, a user word, a procedure's pieces) is cut and classified
// only the first time. Running a Program does exactly what running its text
// does: the same atoms in the same order, the same steps counted, the same
// failure texts at the same positions. A command atom remembers the entry
// the command list gave it; the list's order still changes at every use, and
// the entry is looked up by name again whenever the list has grown (INS).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kept_conversion.h"

namespace quelbrim {

struct CommandEntry;
struct CommandNode;

// The classification of an atom by its first character, and ctu.
enum class AtomKind : uint8_t {
  kQuotedText,
  kDecimal,
  kLiteral,
  kQvarName,
  kQvarContent,
  kCommand,
  kCtu,
};

struct CutAtom {
  AtomKind kind = AtomKind::kCommand;
  bool renamed = false;     // the atom's backslash stands for "#": held in the pool
  uint16_t offset = 0;      // in the text, or in the pool when renamed
  uint16_t length = 0;
  uint16_t start_pos = 0;   // 1-based position of the atom's first character
  uint16_t end_pos = 0;     // the position after the atom
  // kCommand: the entry the command list found for this name, and the node
  // it was last seen in, valid while the list has not grown since `epoch`.
  const CommandEntry* entry = nullptr;
  CommandNode* node = nullptr;
  uint64_t epoch = 0;
  // The entry's signature packed for the direct road (PackedSignature).
  uint64_t signature = 0;
  // kDecimal, kLiteral: the number the atom converted to, handed out again
  // while the engine's conversion state is unchanged.
  KeptConversion kept;
};

struct Program {
  std::string text;  // the text, at most 255 characters
  std::string pool;  // renamed atoms
  std::string kept_records;  // the numbers literal atoms converted to
  std::vector<CutAtom> atoms;
  // When the text holds a malformed atom, cutting stopped there: the cutter's
  // failure text and the positions before and after what it read.
  std::string_view cut_failure;
  uint16_t failure_start = 0;
  uint16_t failure_pos = 0;
  int running = 0;  // runs in progress (nested ones included)
  // Whether every atom is a datum or a command that keeps packed records,
  // as found while the command list had not grown since `packing_epoch`.
  bool keeps_packed = false;
  uint64_t packing_epoch = 0;

  std::string_view Atom(const CutAtom& a) const {
    return std::string_view(a.renamed ? pool : text).substr(a.offset, a.length);
  }
};

// Classifies an atom by its first character (after the backslash renaming).
AtomKind KindOf(std::string_view atom);

// Reads the atom starting at the 1-based position `pos` (at a character above
// blank) and advances `pos` past it, as GetAtom does; yields GetAtom's
// failure text for a malformed atom, or an empty view.
std::string_view CutAtomAt(std::string_view text, std::size_t& pos, std::string_view& atom);

}  // namespace quelbrim
