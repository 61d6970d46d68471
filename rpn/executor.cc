// The line executor: cuts a text into atoms, pushes literals, dispatches
// command names and writes the failure trail.
//
// Three conditions abandon a whole line rather than one atom: nesting that
// would exhaust the thread's stack (or passes the depth limit), an interrupt
// (Ctrl-C) and a spent step budget. They unwind to the outermost ExecRPN as a
// LineAbandon, which writes its text and one trail for the line; the
// routines in between hold what they own in guards, so nothing leaks.
#include <pthread.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "console/text_limit.h"
#include "rpn/machine.h"

namespace quelbrim {
namespace {


struct LineAbandon {
  std::string_view text;
};

// Marks a program as running for the length of its run, so that the cache
// keeps it however the nested runs use the cache.
class RunningProgram {
 public:
  explicit RunningProgram(Program& p) : p_(p) { ++p_.running; }
  ~RunningProgram() { --p_.running; }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

 private:
  Program& p_;
};

// The lowest address the executor lets its recursion reach on this thread,
// leaving room for the deepest chain of frames between two checks.
std::uintptr_t StackFloor() {
  pthread_attr_t attr;
  if (pthread_getattr_np(pthread_self(), &attr) != 0) return 0;
  void* low = nullptr;
  std::size_t size = 0;
  int rc = pthread_attr_getstack(&attr, &low, &size);
  pthread_attr_destroy(&attr);
  if (rc != 0 || low == nullptr) return 0;
  std::size_t headroom = std::max<std::size_t>(size / 4, 48 * 1024);
  return reinterpret_cast<std::uintptr_t>(low) + std::min(headroom, size / 2);
}

bool IsNumber(AtomKind kind) { return kind == AtomKind::kDecimal || kind == AtomKind::kLiteral; }

bool IsDecimalStart(char c) { return c == '+' || c == '-' || (c >= '1' && c <= '9'); }

}  // namespace

bool Machine::RoomToNest(int levels) const {
  // The pieces' deepest chain of frames and a native routine's recursion
  // both fit well within this much stack above the floor.
  constexpr std::ptrdiff_t kRoom = 512 * 1024;
  char here = 0;
  const auto probe = reinterpret_cast<std::uintptr_t>(&here);
  const bool stack_room =
      stack_floor_ == 0 || static_cast<std::ptrdiff_t>(probe - stack_floor_) > kRoom;
  return stack_room && depth_ + levels <= depth_limit_;
}

bool Machine::ChargeSteps(int64_t steps) {
  if (step_budget_ <= 0) return true;
  if (steps > step_budget_ - steps_) return false;
  steps_ += steps;
  return true;
}

void Machine::StepsAbandon() {
  if (engine_.Interrupted()) throw LineAbandon{Engine::kInterruptText};
  throw LineAbandon{" ExecRPN: step budget spent,"};
}

bool Machine::ExecRPN(std::string_view text, DataStack& stack) {
  text = text.substr(0, std::min(text.size(), kTextLimit));
  if (depth_ == 0) return RunOnLineThread(text, stack);
  const bool ok = RunCut(text, stack);
  // The routine that ran the text reads what it left as plain records.
  if (engine_.MayHoldPacked()) UnpackAll(stack);
  return ok;
}

// The outermost level of a line, on the line thread: an abandoned line ends
// here with its text and one trail.
bool Machine::RunOutermost(std::string_view text, DataStack& stack) {
  // A thread's stack does not move: its bounds are read once per thread.
  thread_local const std::uintptr_t floor = StackFloor();
  stack_floor_ = floor;
  // Whatever way the line ends, it leaves no packed record behind.
  struct UnpackAtEnd {
    Machine& m;
    const DataStack& stack;
    ~UnpackAtEnd() {
      if (m.engine_.MayHoldPacked()) m.UnpackAll(stack);
    }
  } unpack_at_end{*this, stack};
  try {
    return RunCut(text, stack);
  } catch (const LineAbandon& abandon) {
    Say(abandon.text);
    FailTrail(text, top_pos_);
    return false;
  }
}

bool Machine::RunText(std::string_view text, DataStack& stack) {
  DepthGuard depth(depth_);
  if (depth_ > depth_limit_ || StackTooDeep()) TooDeep();
  CountStep();  // a run of an empty text is a step too, so `1 () whl` ends
  std::string_view atom;  // a view into `text`, which outlives the run
  std::string renamed;    // an atom whose backslash stands for "#"
  std::size_t pos = 1;    // 1-based, runs to one past the end
  while (pos <= text.size()) {
    if (static_cast<unsigned char>(text[pos - 1]) <= 32) {
      ++pos;
      continue;
    }
    if (depth_ == 1) top_pos_ = pos;
    CountStep();
    bool got = GetAtom(text, pos, atom);
    if (depth_ == 1) top_pos_ = pos;
    if (!got) {
      FailTrail(text, pos);
      return false;
    }
    if (atom == "ctu") return true;
    if (atom[0] == '\\') {
      renamed.assign(atom);
      renamed[0] = '#';
      atom = renamed;
    }
    if (!ExecAtom(atom, stack)) {
      FailTrail(text, pos);
      return false;
    }
  }
  return true;
}

bool Machine::RunCut(std::string_view text, DataStack& stack) {
  Program* program = cut_programs_ ? CachedProgram(text) : nullptr;
  if (program == nullptr) return RunText(text, stack);
  RunningProgram running(*program);
  return RunProgram(*program, stack);
}

void Machine::TooDeep() { throw LineAbandon{kTooDeepText}; }

// The same steps as RunText, on the atoms cut once.
bool Machine::RunProgram(Program& program, DataStack& stack) {
  DepthGuard depth(depth_);
  if (depth_ > depth_limit_ || StackTooDeep()) TooDeep();
  // The level does not change while its atoms run (nested runs restore it).
  if (depth_ == 1) return RunOutermostAtoms(program, stack);
  return RunAtoms<false>(program, stack);
}

bool Machine::RunOutermostAtoms(Program& program, DataStack& stack) {
  return RunAtoms<true>(program, stack);
}

bool Machine::RunDatumAtom(Program& program, CutAtom& atom, DataStack& stack) {
  if (IsNumber(atom.kind)) return PushCutNumber(program, atom, stack);
  return ExecKind(atom.kind, program.Atom(atom), stack);
}

bool Machine::AtomFailed(const Program& program, const CutAtom& atom) {
  FailTrail(program.text, atom.end_pos);
  return false;
}

// The malformed atom that ended the cutting: a step, then its failure.
bool Machine::CutFailed(const Program& program, bool outermost) {
  if (outermost) top_pos_ = program.failure_start;
  CountStep();
  if (outermost) top_pos_ = program.failure_pos;
  Say(program.cut_failure);
  FailTrail(program.text, program.failure_pos);
  return false;
}

bool Machine::GetAtom(std::string_view text, std::size_t& pos, std::string_view& atom) {
  std::string_view failure = CutAtomAt(text, pos, atom);
  if (failure.empty()) return true;
  Say(failure);
  return false;
}

std::string_view CutAtomAt(std::string_view text, std::size_t& pos, std::string_view& atom) {
  const std::size_t start = pos;
  int depth = 0;  // a signed 8-bit count: deeper nesting is refused
  char c;
  for (;;) {
    c = text[pos - 1];
    ++pos;
    if (c == '(') {
      if (depth == 127) return " GetAtom: nesting deeper than 127,";
      ++depth;
    } else if (c == ')') {
      --depth;
    }
    if (depth < 0) return " GetAtom: Premature \")\",";
    if (depth == 0 && (c == ' ' || c == ')')) break;
    if (pos > text.size()) break;
  }
  if (c == ' ') --pos;
  atom = text.substr(start - 1, pos - start);
  if (depth > 0) return " GetAtom: Incomplete String,";
  return {};
}

AtomKind KindOf(std::string_view atom) {
  char first = atom[0];
  if (first == '(') return AtomKind::kQuotedText;
  if (IsDecimalStart(first)) return AtomKind::kDecimal;
  if (first == '0') return AtomKind::kLiteral;
  if (first == '/') return AtomKind::kQvarName;
  if (first == 'q') return AtomKind::kQvarContent;
  return AtomKind::kCommand;
}

bool Machine::ExecAtom(std::string_view atom, DataStack& stack) {
  return ExecKind(KindOf(atom), atom, stack);
}

bool Machine::ExecKind(AtomKind kind, std::string_view atom, DataStack& stack) {
  switch (kind) {
    case AtomKind::kQuotedText: return PushQuotedText(atom, stack);
    case AtomKind::kDecimal: return PushDecimalNumber(atom, stack);
    case AtomKind::kLiteral: return PushLiteralNumber(atom, stack);
    case AtomKind::kQvarName: return PushQvarName(atom, stack);
    case AtomKind::kQvarContent: return PushQvarContent(atom, stack);
    default: return Operate(atom, stack);
  }
}

void Machine::FailTrail(std::string_view text, std::size_t pos) {
  Say(" fail in");
  console_.ConsoleNewLine();
  std::string shown = "** '" + std::string(text) + "' **";
  Say(std::string_view(shown).substr(0, std::min(shown.size(), kTextLimit)));
  console_.ConsoleNewLine();
  Say("**  " + std::string(pos - 1, ' ') + "^ ");
  console_.SeeConsole();
}

namespace {

// Pushes the number a conversion made, or releases it when the push fails.
template <typename Convert>
bool PushConverted(Machine& m, DataStack& stack, std::string_view fail_text,
                   Convert convert) {
  if (m.PushNumber(stack, convert)) return true;
  m.Say(fail_text);
  return false;
}

}  // namespace

bool Machine::PushLiteralNumber(std::string_view atom, DataStack& stack) {
  return PushConverted(*this, stack, " in PushLiteralNumber,",
                       [&](BigNum*& out) { return engine_.StoA(atom, out); });
}

bool Machine::PushDecimalNumber(std::string_view atom, DataStack& stack) {
  return PushConverted(*this, stack, " in PushDecimalNumber,",
                       [&](BigNum*& out) { return engine_.S10toA(atom, out); });
}

// A number atom of a cut program: the conversion's result kept in the atom
// and copied while it stands, the conversion itself otherwise.
bool Machine::PushCutNumber(Program& program, CutAtom& atom, DataStack& stack) {
  const bool decimal = atom.kind == AtomKind::kDecimal;
  const std::string_view text = program.Atom(atom);
  return PushConverted(
      *this, stack, decimal ? " in PushDecimalNumber," : " in PushLiteralNumber,",
      [&](BigNum*& out) {
        return engine_.ConvertKept(
            decimal ? ConversionForm::kDecimal : ConversionForm::kCurrentBase, text, atom.kept,
            program.kept_records, out);
      });
}

bool Machine::PushLongint(int32_t n, DataStack& stack) {
  return PushConverted(*this, stack, " in PushLongint,",
                       [&](BigNum*& out) { return engine_.LtoA(n, out); });
}

bool Machine::PushQuotedText(std::string_view atom, DataStack& stack) {
  if (atom.back() != ')') {
    Say(" PushQuotedText: no \")\" at end,");
    return false;
  }
  if (!PushEmpty(stack)) {
    Say(" in PushQuotedText,");
    return false;
  }
  stack->D.Txt = NewText();
  if (stack->D.Txt == nullptr) {
    Say(" Heap: in PushQuotedText,");
    return false;  // the empty Datum stays on top
  }
  stack->D.Txt->Assign(atom.substr(1, atom.size() - 2));
  stack->D.Sort = 't';
  return true;
}

}  // namespace quelbrim
