// The Datum primitives every command uses: push, empty, copy, pop, convert
// the top to a machine integer, and the Console displays of Datums.
#include <new>
#include <string>

#include "rpn/machine.h"

namespace quelbrim {

bool Machine::EmptyDatum(Datum& d) {
  switch (d.Sort) {
    case 'a':
      if (!engine_.Farr(d.Num)) {
        Say(" in EmptyDatum,");
        return false;
      }
      break;
    case 't':
      FreeText(d.Txt);
      break;
    case 'q':
    case 'b':
    case '0':
      break;
    default:
      Say(" EmptyDatum: Ord(Sort)=" +
          std::to_string(static_cast<uint8_t>(d.Sort)).substr(0, 3) + "   ");
      return false;
  }
  // Field by field: a whole-struct assignment from a temporary stalls on
  // store forwarding in the interpreter's hottest path.
  d.Sort = '0';
  d.Num = nullptr;
  d.Txt = nullptr;
  d.NameLen = 0;
  d.Flag = false;
  return true;
}

bool Machine::CopyDatum(const Datum& src, Datum& dst) {
  if (!EmptyDatum(dst)) {
    Say(" in CopyDatum,");
    return false;
  }
  dst.Sort = src.Sort;
  switch (src.Sort) {
    case 'a':
      if (!engine_.Carr(src.Num, dst.Num)) {
        Say(" in CopyDatum,");
        return false;
      }
      return true;
    case 'b':
      dst.Flag = src.Flag;
      return true;
    case 'q':
      dst.SetName(src.NameView());
      return true;
    case 't':
      dst.Txt = NewText();
      if (dst.Txt == nullptr) {
        Say(" Heap: in CopyDatum,");
        return false;
      }
      if (src.Txt != nullptr) *dst.Txt = *src.Txt;
      return true;
    default:
      Say(std::string(" CopyDatum: Sort=\"") + src.Sort + "\",");
      return false;
  }
}

bool Machine::PopAny(DataStack& stack) {
  StackNode* node = stack;
  stack = node->Next;
  if (!EmptyDatum(node->D)) {
    Say(" in Pop,");
    return false;  // the damaged node stays unlinked
  }
  node->~StackNode();
  heap().Return(node, sizeof(StackNode));
  return true;
}

bool Machine::PopLI(int32_t& n, DataStack& stack) {
  const BigNum* num = stack->D.Num != nullptr ? stack->D.Num : Zero();
  if (!engine_.AtoL(num, n) || !Pop(stack)) {
    Say(" in PopLI,");
    return false;
  }
  return true;
}

namespace {

// Room a listing or writing of one Datum asks for beyond the text itself.
constexpr std::size_t kDatumSlack = 16;

}  // namespace

bool Machine::RoomOnConsole(std::size_t bytes) {
  heap().CountOutside(console_.HeldBytes());
  return heap().Affordable(bytes);
}

bool Machine::ShowDatum(const Datum& d, NumWriter writer) {
  // A number's grouped form is built whole, then copied onto the last line,
  // whose buffer may be made anew: room for the form twice and the line.
  std::size_t bytes = kDatumSlack;
  if (d.Sort == 'a' && writer != &Engine::WriteShort) {
    bytes += 2 * Engine::GroupedFormSize(d.Num != nullptr ? d.Num : Zero()) +
             console_.LastLine().size();
  } else if (d.Sort == 't' && d.Txt != nullptr) {
    bytes += d.Txt->View().size();
  }
  if (!RoomOnConsole(bytes)) {
    Say(" Heap: in ShowDatum,");
    return false;
  }
  switch (d.Sort) {
    case 'a':
      (engine_.*writer)(d.Num != nullptr ? d.Num : Zero());
      break;
    case 'b':
      Say(d.Flag ? "Aye " : "Nay ");
      break;
    case 'q':
      Say(std::string(d.NameView()) + " ");
      break;
    case 't':
      if (d.Txt != nullptr) Say(d.Txt->View());
      break;
    default:
      Say("<empty> ");  // a Datum left empty by a failed push
      break;
  }
  heap().CountOutside(console_.HeldBytes());
  return true;
}

bool Machine::ListDatum(const Datum& d) {
  if (!ShowDatum(d, &Engine::WriteShort)) return false;
  if (d.Sort == 't') Say(" ");
  return true;
}

bool Machine::ListStack(const StackNode* top) {
  Say(" Stack: top ");
  if (top == nullptr) Say(" <empty> ");
  for (; top != nullptr; top = top->Next) {
    if (!ListDatum(top->D)) {
      Say(" in ListStack,");
      console_.ConsoleNewLine();
      return false;
    }
  }
  Say("end");
  console_.ConsoleNewLine();
  return true;
}

}  // namespace quelbrim
