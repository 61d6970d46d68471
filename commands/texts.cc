/*
 * Converts, measures, joins and cuts texts, leaving the result in a Datum already on the stack.
 * The conversions build their result in an owning holder first and replace the operand only once
 * it is complete. Fcat and Fsbs edit the text's buffer directly and keep Len within the capacity.
 */
#include "commands/texts.h"
#include "rpn/routine_support.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace quelbrim {
namespace {

// The length of the grouped form: the sign, the digits and a comma between
// every two groups of three ("0" alone for zero, sign and "o" for a signed
// record without digits).
int64_t GroupedLength(const BigNum* p) {
  if (p->Sg == 0) return 1;
  if (p->Sz <= 0) return 2;
  // Four digits give 1 + 4 + 3 / 3 = 6, as in "+1,234"; three digits need no comma and give 4.
  return 1 + static_cast<int64_t>(p->Sz) + (p->Sz - 1) / 3;
}

}  // namespace

bool Fval(Machine& m, DataStack& stack) {
  Datum& top = stack->D;
  OwnedNum value(m.engine());
  if (!m.engine().StoA(TextOf(top), value.handle())) return Fail(m, " in Fval,");
  // The text is freed only after StoA has read it, so a failed conversion keeps it.
  m.FreeText(top.Txt);
  top.Sort = 'a';
  top.Num = value.Release();
  return true;
}

bool Fstr(Machine& m, DataStack& stack) {
  Datum& top = stack->D;
  OwnedText text(m, m.NewText());
  if (text.get() == nullptr) return Fail(m, " Heap: in Fstr,");
  const BigNum* num = NumOf(top);
  // Checked before GroupedForm runs, so an oversized number is refused without building its text.
  if (GroupedLength(num) > Text::kCapacity) return Fail(m, " Fstr: too long,");
  text.get()->Assign(m.engine().GroupedForm(num));
  if (!m.engine().Farr(top.Num)) return Fail(m, " in Fstr,");
  top.Sort = 't';
  top.Txt = text.handle();
  // The Datum owns the text now; clearing the handle keeps the holder from freeing it.
  text.handle() = nullptr;
  return true;
}

bool Flen(Machine& m, DataStack& stack) {
  Datum& top = stack->D;
  OwnedNum length(m.engine());
  if (!m.engine().LtoA(static_cast<int32_t>(TextOf(top).size()), length.handle())) {
    return Fail(m, " in Flen,");
  }
  m.FreeText(top.Txt);
  top.Sort = 'a';
  top.Num = length.Release();
  return true;
}

bool Fcat(Machine& m, DataStack& stack) {
  Datum& lower = stack->Next->D;
  std::string_view upper = TextOf(stack->D);
  if (lower.Txt == nullptr) {
    lower.Txt = m.NewText();
    if (lower.Txt == nullptr) return Fail(m, " Heap: in Fcat,");
  }
  Text& joined = *lower.Txt;
  std::size_t room = Text::kCapacity - joined.Len;
  std::size_t taken = std::min(room, upper.size());
  std::memcpy(joined.Ch + joined.Len, upper.data(), taken);
  joined.Len = static_cast<uint8_t>(joined.Len + taken);
  // With 250 characters below and 10 on top, 5 are joined and the command fails, leaving the upper
  // text on the stack.
  if (taken != upper.size()) return Fail(m, " Fcat: length,");
  if (!m.Pop(stack)) return Fail(m, " in Fcat,");
  return true;
}

bool Fsbs(Machine& m, DataStack& stack) {
  int32_t count = 0;
  int32_t start = 0;
  if (!m.PopLI(count, stack) || !m.PopLI(start, stack)) return Fail(m, " in Fsbs,");
  Text* t = stack->D.Txt;
  if (t == nullptr) return true;
  const int64_t length = t->Len;
  const int64_t from = std::max<int64_t>(start, 1);
  int64_t taken = 0;
  // For "abcdef", start 3 and count 10, this takes min(10, 6 - 3 + 1) = 4 characters, "cdef". A
  // start past the end or a count below 1 leaves an empty text.
  if (from <= length && count > 0) taken = std::min<int64_t>(count, length - from + 1);
  // Source and target overlap in the same buffer, hence memmove.
  if (taken > 0) std::memmove(t->Ch, t->Ch + (from - 1), static_cast<std::size_t>(taken));
  t->Len = static_cast<uint8_t>(taken);
  return true;
}

}  // namespace quelbrim
