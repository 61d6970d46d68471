// Machine construction (the engine initialisation), teardown and text buffers.
#include "rpn/machine.h"

#include <new>
#include <string>

#include "engine/errors.h"

namespace quelbrim {

Machine::Machine(Console& console, std::span<const CommandEntry> table)
    : console_(console),
      engine_(console),
      table_(table),
      clock_(&SystemClock()),
      keyboard_(&StdioKeyboard()) {
  // The engine has set base 10, its alphabet and Ten. Now the command list,
  // then a fresh zero in every Q-variable and register, then QClear.
  if (!BuildCommandList()) {
    ReleaseAll();
    throw RunTimeError(" Heap Error.");
  }
  bool fresh = ForEachQstore([this](Datum& d) { return StoreFresh(d); }) &&
               ForEachQreg([this](BigNum*& r) { return RegsFresh(r); });
  if (!fresh) {
    ReleaseAll();
    throw RunTimeError(" in Main.");
  }
  if (!QClear()) {
    ReleaseAll();
    throw RunTimeError("in Init");
  }
  // Registers, Datums and loop counters overwrite their records in place
  // when the block has room (a register deposit then costs no allocation).
  engine_.SetReuseOutputs(true);
}

Machine::~Machine() { ReleaseAll(); }

void Machine::ReleaseAll() {
  while (stack_ != nullptr) {
    StackNode* node = stack_;
    stack_ = node->Next;
    (void)EmptyDatum(node->D);
    node->~StackNode();
    heap().Return(node, sizeof(StackNode));
  }
  for (Datum& d : qstores_) (void)EmptyDatum(d);
  for (BigNum*& r : qregs_) (void)engine_.Farr(r);
  while (head_ != nullptr) {
    CommandNode* node = head_;
    head_ = node->Next;
    heap().Return(node, sizeof(CommandNode));
  }
  ReleaseUserWords();
  if (out_file_ != nullptr && out_file_ != stdout) std::fclose(out_file_);
  out_file_ = nullptr;
}

void Machine::BeginLine() {
  steps_ = 0;
  engine_.ClearInterrupt();
}

Text* Machine::NewText() {
  void* block = heap().Obtain(sizeof(Text));
  if (block == nullptr) return nullptr;
  return new (block) Text();
}

void Machine::FreeText(Text*& t) {
  if (t == nullptr) return;
  heap().Return(t, sizeof(Text));
  t = nullptr;
}

}  // namespace quelbrim
