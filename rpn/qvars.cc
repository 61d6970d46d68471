// The Q-variables Q0..Q9 and the result registers QA..QP: zeroing, the
// Qvar atoms "/q0".."/q9" and "q0".."qp", and the listing of var and all.
#include <string>

#include "engine/errors.h"
#include "rpn/machine.h"

namespace quelbrim {

// Zeroes the Q-variables and result registers, checks and pushes their names, pushes copies of
// their contents, and lists them. All zeroing ends in RegsZero, which copies the shared Zero()
// into a handle. Pushing content first makes a stack entry and then fills it, so the slot keeps
// its own record. A failing call adds its text at each level it passes, leaving a trail on the
// Console.
bool Machine::RegsZero(BigNum*& slot) {
  if (!engine_.Carr(Zero(), slot)) {
    Say(" in RegsZero,");
    return false;
  }
  return true;
}

bool Machine::RegsFresh(BigNum*& slot) {
  // The old pointer is dropped without release, so the slot must own nothing yet; a slot already
  // in use goes through RegsZero instead.
  slot = nullptr;
  if (!RegsZero(slot)) {
    Say(" in RegsFresh,");
    return false;
  }
  return true;
}

bool Machine::StoreZero(Datum& d) {
  if (!EmptyDatum(d) || !RegsZero(d.Num)) {
    Say(" in StoreZero,");
    return false;
  }
  d.Sort = 'a';
  return true;
}

bool Machine::StoreFresh(Datum& d) {
  if (!RegsFresh(d.Num)) {
    Say(" in StoreFresh,");
    return false;
  }
  d.Sort = 'a';
  return true;
}

bool Machine::QClear() {
  // Stops at the first failure: if Q3 fails, Q0 to Q2 are already zero, while Q4 to Q9 and the
  // registers are not reached.
  bool ok = ForEachQstore([this](Datum& d) { return StoreZero(d); }) &&
            ForEachQreg([this](BigNum*& r) { return RegsZero(r); });
  if (!ok) Say(" in QClear,");
  return ok;
}

bool Machine::GetQx(const Datum& d, int& digit) {
  if (d.Sort != 'q') {
    Say(std::string(" GetQx: arg type \"") + d.Sort + "\".");
    StopProgram(0, "GetQx");
  }
  std::string_view name = d.NameView();
  if (name.size() < 2 || name[0] != '/' || name[1] != 'q') {
    Say(" GetQx: arg name\"" + std::string(name) + "\",");
    return false;
  }
  // A bare "/q" reads as a blank and is refused below; "/q7" yields 7, and characters after the
  // third are ignored.
  char index = name.size() > 2 ? name[2] : ' ';
  if (index < '0' || index > '9') {
    Say(std::string(" GetQx: arg index \"") + index + "\",");
    return false;
  }
  digit = index - '0';
  return true;
}

bool Machine::PushQvarName(std::string_view atom, DataStack& stack) {
  if (atom.size() != 3) {
    Say(" PushQvarName : Length(" + std::string(atom) + ")<>3 ");
    return false;
  }
  if (!PushEmpty(stack)) {
    Say(" in PushQvarName,");
    return false;
  }
  stack->D.SetName(atom);
  stack->D.Sort = 'q';
  return true;
}

bool Machine::PushQvarContent(std::string_view atom, DataStack& stack) {
  if (atom.size() != 2) {
    Say(" PushQvarContent : Length(" + std::string(atom) + ")<>2 ");
    return false;
  }
  if (!PushEmpty(stack)) {
    Say(" in PushQvarContent,");
    return false;
  }
  stack->D.Sort = 'q';  // a placeholder that owns nothing
  if (!FetchQvarContent(atom, stack)) {
    Say(" in PushQvarContent,");
    (void)Pop(stack);
    return false;
  }
  return true;
}

// Fills the entry its caller has just pushed, choosing by the second character: "q4" copies
// qstores_[4], and "qm" is found at index 2 of "asmdrp", which is QM.
bool Machine::FetchQvarContent(std::string_view atom, DataStack& stack) {
  char cell = atom[1];
  bool copied;
  if (cell >= '0' && cell <= '9') {
    copied = CopyDatum(qstores_[cell - '0'], stack->D);
  } else if (std::size_t r = kQregLetters.find(cell);
             r != std::string_view::npos) {
    stack->D.Sort = 'a';
    copied = engine_.Carr(qregs_[r], stack->D.Num);
  } else {
    Say(" FetchQvarContent: \"" + std::string(atom) + "\",");
    return false;
  }
  if (!copied) Say(" in FetchQvarContent,");
  return copied;
}

bool Machine::ListQvars() {
  Say(" q[0..9] : ");
  for (const Datum& d : qstores_) {
    if (!ListDatum(d)) {
      Say(" in ListQvars,");
      console_.ConsoleNewLine();
      return false;
    }
  }
  Say("\r\n q asmdrp: ");
  for (const BigNum* r : qregs_) engine_.WriteShort(r);
  console_.ConsoleNewLine();
  return true;
}

// The caller now owns the record and must release it or put it back.
BigNum* Machine::TakeRegister(Qreg r) {
  BigNum* record = qregs_[r];
  qregs_[r] = nullptr;
  return record;
}

// The old record goes first, so `record` must not be the one this register already holds.
void Machine::PutRegister(Qreg r, BigNum* record) {
  (void)engine_.Farr(qregs_[r]);
  qregs_[r] = record;
}

}  // namespace quelbrim
