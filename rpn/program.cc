// The program cache: each text run is cut into atoms once and kept, keyed
// by its characters, in a small table of slots.
#include <algorithm>
#include <functional>

#include "console/text_limit.h"

#include "rpn/machine.h"

namespace quelbrim {
namespace {

// Cuts the whole text as RunText reads it: blanks and control characters
// between atoms skipped, each atom classified, ctu and the backslash noted;
// cutting stops at the first malformed atom.
void Cut(Program& p) {
  const std::string_view text = p.text;
  std::size_t pos = 1;
  while (pos <= text.size()) {
    if (static_cast<unsigned char>(text[pos - 1]) <= 32) {
      ++pos;
      continue;
    }
    const std::size_t start = pos;
    std::string_view atom;
    std::string_view failure = CutAtomAt(text, pos, atom);
    if (!failure.empty()) {
      p.cut_failure = failure;
      p.failure_start = static_cast<uint16_t>(start);
      p.failure_pos = static_cast<uint16_t>(pos);
      return;
    }
    CutAtom cut;
    cut.start_pos = static_cast<uint16_t>(start);
    cut.end_pos = static_cast<uint16_t>(pos);
    cut.offset = static_cast<uint16_t>(start - 1);
    cut.length = static_cast<uint16_t>(atom.size());
    if (atom == "ctu") {
      cut.kind = AtomKind::kCtu;
    } else if (atom[0] == '\\') {
      cut.renamed = true;
      cut.offset = static_cast<uint16_t>(p.pool.size());
      p.pool += '#';
      p.pool.append(atom.substr(1));
      cut.kind = KindOf(p.Atom(cut));
    } else {
      cut.kind = KindOf(atom);
    }
    p.atoms.push_back(cut);
  }
}

}  // namespace

Program* Machine::CachedProgram(std::string_view text) {
  // A loop runs the same text pass after pass: the last one is tried first.
  if (last_program_ != nullptr && last_program_->text == text) return last_program_;
  std::unique_ptr<Program>& slot =
      programs_[std::hash<std::string_view>{}(text) % kProgramSlots];
  if (slot != nullptr && slot->text == text) return last_program_ = slot.get();
  if (slot != nullptr && slot->running > 0) return nullptr;
  if (slot == nullptr) slot = std::make_unique<Program>();
  slot->text.assign(text);
  slot->pool.clear();
  slot->kept_records.clear();
  slot->atoms.clear();
  slot->cut_failure = {};
  slot->packing_epoch = 0;
  Cut(*slot);
  return last_program_ = slot.get();
}

Machine::RepeatedText::RepeatedText(Machine& m, std::string_view text)
    : m_(m), text_(text.substr(0, std::min(text.size(), kTextLimit))) {
  program_ = m_.cut_programs_ ? m_.CachedProgram(text_) : nullptr;
  if (program_ != nullptr) ++program_->running;
}

Machine::RepeatedText::~RepeatedText() {
  if (program_ != nullptr) --program_->running;
}

}  // namespace quelbrim
