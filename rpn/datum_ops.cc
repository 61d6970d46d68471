// The Datum primitives every command uses: push, empty, copy, pop, convert
// the top to a machine integer, and the Console displays of Datums.
#include <new>
#include <string>

#include "rpn/machine.h"

namespace quelbrim {

bool Machine::PushEmpty(DataStack& stack) {
  void* block = heap().Obtain(sizeof(StackNode));
  if (block == nullptr) {
    Say(" Heap: in PushEmpty,");
    return false;
  }
  auto* node = new (block) StackNode();
  node->Serial = NewNodeSerial();
  node->Next = stack;
  stack = node;
  return true;
}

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

bool Machine::Pop(DataStack& stack) {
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

void Machine::ShowDatum(const Datum& d, NumWriter writer) {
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
}

void Machine::ListDatum(const Datum& d) {
  ShowDatum(d, &Engine::WriteShort);
  if (d.Sort == 't') Say(" ");
}

void Machine::ListStack(const StackNode* top) {
  Say(" Stack: top ");
  if (top == nullptr) Say(" <empty> ");
  for (; top != nullptr; top = top->Next) ListDatum(top->D);
  Say("end");
  console_.ConsoleNewLine();
}

}  // namespace quelbrim
