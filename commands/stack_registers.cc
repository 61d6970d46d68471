/*
 * Edits the DataStack as a list linked through Next, where the `stack` reference is the caller's
 * own head pointer, so assigning to it changes the top. Reordering relinks nodes and leaves their
 * Datums alone, while Fdup, Fdig, Fdef and Ffed copy through CopyDatum. Failures return false
 * through Fail, but Fhlt leaves by an exception. Commands that read the top or the node below it
 * make no null test, so those nodes must exist beforehand.
 */
#include "commands/stack_registers.h"
#include "rpn/routine_support.h"

#include <new>
#include <string>

namespace quelbrim {
namespace {

// Unlinks the node below `above` (or the top when `above` is null).
StackNode* Unlink(DataStack& stack, StackNode* above) {
  // Binding to the pointer that holds the node lets one assignment serve both the top and an inner
  // node. The unlinked node keeps its old Next until the caller relinks it.
  StackNode*& link = above != nullptr ? above->Next : stack;
  StackNode* node = link;
  link = node->Next;
  return node;
}

// def and fed: store the data Datum in the Q-variable that the name selects.
bool Fdeffed(Machine& m, DataStack& stack, bool name_on_top) {
  const Datum& name = name_on_top ? stack->D : stack->Next->D;
  const Datum& data = name_on_top ? stack->Next->D : stack->D;
  int digit = 0;
  // Both references point into stack nodes, so the copy must come before the pops. If the lookup
  // or copy fails, neither node is popped.
  if (!m.GetQx(name, digit) || !m.CopyDatum(data, m.Qstore(digit)) ||
      !m.Pop(stack) || !m.Pop(stack)) {
    return Fail(m, " in Fdeffed,");
  }
  return true;
}

using Step = bool (Engine::*)(const BigNum*, const BigNum*, BigNum*&);

// inc and dec: the top number, or the number in the named Q-variable, plus
// or minus one in place.
bool Fincdec(Machine& m, DataStack& stack, Step step) {
  Engine& e = m.engine();
  Datum& top = stack->D;
  // A number Datum without a record reads as zero, as everywhere else.
  if (top.Sort == 'a') {
    if (!(e.*step)(NumOf(top), One(), top.Num)) return Fail(m, " in Fincdec,");
    return true;
  }
  if (top.Sort != 'q') {
    return Fail(m, std::string(" Fincdec: arg type \"") + top.Sort + "\",");
  }
  int digit = 0;
  // Pop ends the life of `top`, so the name is read first. The name is gone even if the variable
  // then proves not to be a number.
  if (!m.GetQx(top, digit) || !m.Pop(stack)) return Fail(m, " in Fincdec,");
  Datum& cell = m.Qstore(digit);
  if (cell.Sort != 'a') {
    return Fail(m, std::string(" Fincdec: arg type \"") + cell.Sort + "\",");
  }
  if (!(e.*step)(NumOf(cell), One(), cell.Num)) return Fail(m, " in Fincdec,");
  return true;
}

}  // namespace

bool Fnop(Machine&, DataStack&) { return true; }

bool Ferr(Machine& m, DataStack&) { return Fail(m, " Ferr!,"); }

bool Fpip(Machine& m, DataStack&) {
  m.Say("\a");
  return true;
}

bool Fhlt(Machine& m, DataStack&) {
  m.console().ConsoleNewLine();
  m.Say("RPN hlt executed - HALT.");
  m.console().ConsoleNewLine();
  // Skips the rest of the running line; Session::RunLine reports it as kHalted.
  throw HaltRequest{};
}

bool Fstk(Machine& m, DataStack& stack) {
  if (!m.ListStack(stack)) return Fail(m, " in Fstk,");
  return true;
}

bool Fvar(Machine& m, DataStack&) {
  if (!m.ListQvars()) return Fail(m, " in Fvar,");
  return true;
}

bool Fall(Machine& m, DataStack& stack) {
  if (!m.ListQvars() || !m.ListStack(stack)) return Fail(m, " in Fall,");
  return true;
}

bool Fcls(Machine& m, DataStack& stack) {
  while (stack != nullptr) {
    if (!m.Pop(stack)) return Fail(m, " in Fcls,");
  }
  return true;
}

bool Fclq(Machine& m, DataStack&) {
  if (!m.QClear()) return Fail(m, " in Fclq,");
  return true;
}

bool Fpop(Machine& m, DataStack& stack) {
  char sort = stack->D.Sort;
  // An unknown Sort is refused before Pop, so its node stays on the stack.
  if (sort != 'a' && sort != 'b' && sort != 'q' && sort != 't') {
    return Fail(m, std::string(" Fpop: Sort=") + sort + "!,");
  }
  if (!m.Pop(stack)) return Fail(m, " in Fpop,");
  return true;
}

bool Fdup(Machine& m, DataStack& stack) {
  void* block = m.heap().Obtain(sizeof(StackNode));
  if (block == nullptr) return Fail(m, " Heap: in Fdup,");
  auto* node = new (block) StackNode();
  node->Serial = m.NewNodeSerial();
  // The node is linked in only after a complete copy, so a failure leaves the stack as it was.
  // Placement new means the destructor and the heap return are done by hand.
  if (!m.CopyDatum(stack->D, node->D)) {
    (void)m.EmptyDatum(node->D);
    node->~StackNode();
    m.heap().Return(block, sizeof(StackNode));
    return Fail(m, " in Fdup,");
  }
  node->Next = stack;
  stack = node;
  return true;
}

bool Fswp(Machine&, DataStack& stack) {
  StackNode* second = stack->Next;
  // The rest of the list must be hooked to the old top before second->Next is overwritten, or it
  // would be lost.
  stack->Next = second->Next;
  second->Next = stack;
  stack = second;
  return true;
}

bool Foik(Machine& m, DataStack& stack) {
  int32_t n = 0;
  if (!m.PopLI(n, stack)) return Fail(m, " in Foik,");
  if (n <= 0) return true;
  // Counting the top as 0 once n is popped, node n moves to the top: n = 2 turns A B C into C A B.
  StackNode* above = NodeAt(stack, n - 1);
  if (above == nullptr || above->Next == nullptr) {
    return Fail(m, " Foik: data stack underflow,");
  }
  StackNode* node = Unlink(stack, above);
  node->Next = stack;
  stack = node;
  return true;
}

bool Fkio(Machine& m, DataStack& stack) {
  int32_t n = 0;
  if (!m.PopLI(n, stack)) return Fail(m, " in Fkio,");
  if (n <= 0) return true;
  // Found while the old top is still linked, so n counts it too: n = 2 turns A B C into B C A,
  // undoing Foik.
  StackNode* target = NodeAt(stack, n);
  if (target == nullptr) return Fail(m, " Fkio: data stack underflow,");
  StackNode* node = Unlink(stack, nullptr);
  node->Next = target->Next;
  target->Next = node;
  return true;
}

bool Fdig(Machine& m, DataStack& stack) {
  int32_t n = 0;
  const BigNum* count = stack->D.Num != nullptr ? stack->D.Num : Zero();
  if (!m.engine().AtoL(count, n)) return Fail(m, " in Fdig,");
  // The search starts below the count, whose own node then receives the copy: a count of 1 over A
  // B gives B A B. A negative count acts as 0.
  StackNode* source = NodeAt(stack->Next, n > 0 ? n : 0);
  if (source == nullptr) return Fail(m, " Fdig: data stack underflow,");
  if (!m.CopyDatum(source->D, stack->D)) return Fail(m, " in Fdig,");
  return true;
}

// Fdef expects the name below the data, Ffed the name on top.
bool Fdef(Machine& m, DataStack& stack) { return Fdeffed(m, stack, false); }
bool Ffed(Machine& m, DataStack& stack) { return Fdeffed(m, stack, true); }
bool Finc(Machine& m, DataStack& stack) { return Fincdec(m, stack, &Engine::Plus); }
bool Fdec(Machine& m, DataStack& stack) { return Fincdec(m, stack, &Engine::Minus); }

}  // namespace quelbrim
