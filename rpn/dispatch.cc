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

CommandNode* Machine::FindCommand(std::string_view atom) const {
  CommandNode* node = head_;
  while (node != nullptr && node->Entry->TLA != atom) node = node->Next;
  return node;
}

void Machine::UnpackAll(const DataStack& stack) {
  auto unpack = [&](const Datum& d) {
    if (d.Sort == 'a') engine_.Unpack(d.Num);
  };
  for (const StackNode* node = stack; node != nullptr; node = node->Next) unpack(node->D);
  for (const StackNode* node = stack_; node != nullptr; node = node->Next) unpack(node->D);
  for (const Datum& d : qstores_) unpack(d);
  for (const BigNum* r : qregs_) engine_.Unpack(r);
  engine_.ForgetPacked();
}

bool Machine::KeepsPacked(Program& program) {
  if (program.packing_epoch == list_epoch_) return program.keeps_packed;
  bool keeps = program.cut_failure.empty();
  for (const CutAtom& atom : program.atoms) {
    if (atom.kind != AtomKind::kCommand) continue;
    const CommandNode* node = FindCommand(program.Atom(atom));
    keeps = keeps && node != nullptr && node->Entry->KeepsPacked;
  }
  program.keeps_packed = keeps;
  program.packing_epoch = list_epoch_;
  return keeps;
}

bool Machine::Operate(std::string_view atom, DataStack& stack) {
  CommandNode* node = FindCommand(atom);
  if (node == nullptr) {
    Say(" Operate: \"" + std::string(atom) + "\" unknown,");
    return false;
  }
  return Dispatch(node, atom, stack);
}

bool Machine::Dispatch(CommandNode* node, std::string_view atom, DataStack& stack) {
  const CommandEntry& entry = *node->Entry;
  BeforeRoutine(entry, stack);
  if (!SignatureMatches(stack, entry.Paracheck) && !CheckArgs(stack, entry.Paracheck, atom)) {
    if (engine_.MayHoldPacked()) UnpackAll(stack);
    (void)ListStack(stack);  // the line fails either way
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

// The first node holding a name's entry is the node holding the entry found
// for it before, as long as no node was added: entries of one name never
// pass each other (the one behind is never found, so it never moves up past
// the one in front). The entry moves one place at each use of it or of its
// neighbour, so it is looked for where it was, next to that, then anywhere.
bool Machine::OperateCut(CutAtom& cut, std::string_view atom, DataStack& stack) {
  CommandNode* node = nullptr;
  if (cut.epoch == list_epoch_) {
    node = cut.node;
    if (node->Entry != cut.entry) {
      if (node->Prev != nullptr && node->Prev->Entry == cut.entry) {
        node = node->Prev;
      } else if (node->Next != nullptr && node->Next->Entry == cut.entry) {
        node = node->Next;
      } else {
        for (node = head_; node->Entry != cut.entry;) node = node->Next;
      }
    }
  } else {
    node = FindCommand(atom);
    if (node == nullptr) return Operate(atom, stack);  // reports the unknown name
    cut.entry = node->Entry;
    cut.signature = PackedSignature(*cut.entry);
    cut.epoch = list_epoch_;
  }
  cut.node = node;
  return Dispatch(node, atom, stack);
}

}  // namespace quelbrim
