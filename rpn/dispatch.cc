// The self-organising CommandList and the dispatcher Operate: find a name,
// test the DataStack against its signature, run it, move it one place
// toward the head.
#include <new>
#include <string>

#include "rpn/machine.h"

namespace quelbrim {

bool Machine::BuildCommandList() {
  for (auto row = table_.rbegin(); row != table_.rend(); ++row) {
    void* block = heap().Obtain(sizeof(CommandNode));
    if (block == nullptr) return false;
    auto* node = new (block) CommandNode();
    node->Entry = &*row;
    node->Next = head_;
    if (head_ != nullptr) head_->Prev = node;
    head_ = node;
  }
  return true;
}

void Machine::InFail(std::string_view name) {
  Say(" InFail: \"" + std::string(name) + "\" Stack ");
}

bool Machine::CheckArgs(const StackNode* top, std::string_view paracheck,
                        std::string_view name) {
  for (std::size_t i = 1; i <= paracheck.size(); ++i, top = top->Next) {
    if (top == nullptr) {
      InFail(name);
      Say(" argument underflow,");
      return false;
    }
    char letter = paracheck[i - 1];
    if (letter != '*' && letter != top->D.Sort) {
      InFail(name);
      Say(std::string("type ") + top->D.Sort + " @ " + std::to_string(i) +
          " is RPN error, expect " + letter + " ");
      console_.ConsoleNewLine();
      return false;
    }
  }
  return true;
}

bool Machine::Operate(std::string_view atom, DataStack& stack) {
  CommandNode* node = head_;
  while (node != nullptr && node->Entry->TLA != atom) node = node->Next;
  if (node == nullptr) {
    Say(" Operate: \"" + std::string(atom) + "\" unknown,");
    return false;
  }
  const CommandEntry& entry = *node->Entry;
  if (!CheckArgs(stack, entry.Paracheck, atom)) {
    ListStack(stack);
    Say(" in Operate,");
    return false;
  }
  bool ok;
  if (entry.Native == 0) {
    ok = ExecRPN(entry.Code, stack);
  } else if (entry.Proc != nullptr) {
    ok = entry.Proc(*this, stack);
  } else {
    Say(" Operate: \"" + std::string(atom) + "\" has no routine,");
    ok = false;
  }
  // Transposition: the entry now in this node moves one place up.
  if (node->Prev != nullptr) std::swap(node->Entry, node->Prev->Entry);
  return ok;
}

}  // namespace quelbrim
