// The RPN machine: one calculator's DataStack primitives, Q-variables and
// result registers, line executor, command list and dispatcher.
//
// A Machine owns its Engine (number base, Ten, heap) and talks to the Console
// it is given; its commands come from the table it is given (the command
// library's CommandTable). Constructing it runs the engine initialisation; destroying it
// releases every record, text, node and user word it still owns. Everything
// reaches the machine as text through ExecRPN.
//
// Command routines have the form `bool Fxxx(Machine& m, DataStack& stack)`:
// they may rely on their signature having been tested, pop their arguments,
// push their results, and on failure append their own text and return false.
// A routine that holds a record or text across a call that may throw
// (ExecRPN, which an I/O error or hlt can unwind) holds it in an OwnedNum or
// OwnedText guard, so that an abandoned line leaks nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <span>
#include <string_view>
#include <utility>

#include "console/console.h"
#include "engine/build_flavour.h"
#include "engine/engine.h"
#include "rpn/datum.h"
#include "rpn/line_thread.h"
#include "rpn/platform.h"
#include "rpn/program.h"

namespace quelbrim {

class Machine;
using NativeProc = bool (*)(Machine& m, DataStack& stack);

// One row of the CommandTable, or one user word.
struct CommandEntry {
  std::string_view TLA;
  NativeProc Proc = nullptr;   // Native == 1
  std::string_view Code;       // Native == 0: the word's RPN text
  uint8_t Native = 1;
  std::string_view Paracheck;  // letter i describes the Datum at depth i-1
  std::string_view Words;
  std::string_view IO;
  // Whether the routine takes packed records as they are (it only moves,
  // copies, drops, adds or multiplies them); before any other routine the
  // machine unpacks every record it holds.
  bool KeepsPacked = false;
};

struct CommandNode {
  CommandNode* Next = nullptr;  // toward the end
  CommandNode* Prev = nullptr;  // toward the head
  const CommandEntry* Entry = nullptr;
};

// hlt: thrown by its routine, caught by the front end, which ends the program.
struct HaltRequest {};

// The register slots, in the fixed order a, s, m, d, r, p.
enum Qreg : int { QA = 0, QS, QM, QD, QR, QP, kQregCount };
inline constexpr std::string_view kQregLetters = "asmdrp";

class Machine {
 public:
  // `table` must outlive the machine; the command list points into it.
  Machine(Console& console, std::span<const CommandEntry> table);
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  Engine& engine() { return engine_; }
  Console& console() { return console_; }
  Heap& heap() { return engine_.heap(); }
  void Say(std::string_view text) { console_.ConsoleAppend(text); }

  // The calculator's one DataStack (the front end runs its lines on it).
  DataStack& stack() { return stack_; }

  // --- Datums and the DataStack ---
  [[nodiscard]] bool PushEmpty(DataStack& stack) {
    void* block = heap().Obtain(sizeof(StackNode));
    if (block == nullptr) {
      Say(" Heap: in PushEmpty,");
      return false;
    }
    Link(stack, block);
    return true;
  }
  [[nodiscard]] bool EmptyDatum(Datum& d);
  [[nodiscard]] bool CopyDatum(const Datum& src, Datum& dst);
  [[nodiscard]] bool Pop(DataStack& stack) {
    // A number whose record is sound (or that owns none) is let go here:
    // the commonest pop of a loop.
    StackNode* node = stack;
    Datum& d = node->D;
    if (d.Sort != 'a' || (d.Num != nullptr && !LiveMagic(d.Num->Magic))) return PopAny(stack);
    stack = node->Next;
    (void)engine_.Farr(d.Num);
    node->~StackNode();
    heap().Return(node, sizeof(StackNode));
    return true;
  }
  [[nodiscard]] bool PopLI(int32_t& n, DataStack& stack);
  // Pushes a new number that `make(out)` builds in a fresh handle; when the
  // making or the push fails, nothing is pushed and nothing is kept.
  template <typename Make> [[nodiscard]] bool PushNumber(DataStack& stack, Make make);
  // Pushes a copy of `value`: PushNumber with Carr into the fresh handle. A
  // short number whose record and node are both kept blocks of the heap
  // takes the two in one step.
  [[nodiscard]] bool PushCopy(DataStack& stack, const BigNum* value) {
    void* record;
    void* block;
    if (value != nullptr && value->Sz <= Engine::kShortCopyDigits &&
        heap().ObtainKeptPair(static_cast<std::size_t>(value->Sz + Sfix), sizeof(StackNode),
                              record, block)) {
      auto* copy = static_cast<BigNum*>(record);
      copy->Magic = Mrkr;
      copy->Bytes = value->Sz + Sfix;
      Engine::CopyShort(value, copy);
      Link(stack, block);
      stack->D.Sort = 'a';
      stack->D.Num = copy;
      return true;
    }
    return PushNumber(stack, [&](BigNum*& out) { return engine_.Carr(value, out); });
  }
  using NumWriter = void (Engine::*)(const BigNum*);
  // The writers refuse, with " Heap: in ShowDatum," or " Heap: in ListStack,",
  // to take the Console's text beyond the heap's budget (which counts it).
  [[nodiscard]] bool ShowDatum(const Datum& d, NumWriter writer);
  [[nodiscard]] bool ListDatum(const Datum& d);
  // Lists the stack on the Console; a listing that would not fit in the
  // budget stops early (the routine that listed then fails).
  [[nodiscard]] bool ListStack(const StackNode* top);
  // A fresh 256-byte text buffer from the heap, or null; and its release.
  [[nodiscard]] Text* NewText();
  void FreeText(Text*& t);

  // --- Q-variables and result registers ---
  Datum& Qstore(int i) { return qstores_[i]; }
  // The result registers. A command deposits a result by running an engine
  // routine with the register as its output handle: Deposit(QA, f) calls
  // f(handle), and the output-handle rule keeps the register's old record
  // until the new one is complete. Divide and Root fill two registers.
  const BigNum* Register(Qreg r) const { return qregs_[r]; }
  template <typename Compute> bool Deposit(Qreg r, Compute compute) {
    return compute(qregs_[r]);
  }
  template <typename Compute> bool Deposit(Qreg r1, Qreg r2, Compute compute) {
    return compute(qregs_[r1], qregs_[r2]);
  }
  // A copy of the register's number into `out` (Carr).
  [[nodiscard, gnu::always_inline]] bool CopyRegister(Qreg r, BigNum*& out) {
    return engine_.Carr(qregs_[r], out);
  }
  // CopyRegister of a register that holds a sum Engine::ShortPlus has just
  // made.
  [[nodiscard, gnu::always_inline]] bool CopyShortSum(Qreg r, BigNum*& out) {
    return engine_.CarrShortSum(qregs_[r], out);
  }
  // The register's record leaves it (the register then holds nothing), and
  // a record taken over by the register, whose old record is released.
  BigNum* TakeRegister(Qreg r);
  void PutRegister(Qreg r, BigNum* record);
  [[nodiscard]] bool RegsZero(BigNum*& slot);
  [[nodiscard]] bool StoreZero(Datum& d);
  [[nodiscard]] bool QClear();
  // Applies `op` to Q0..Q9 / QA..QP in turn, stopping at the first failure.
  template <typename Op> bool ForEachQstore(Op op);
  template <typename Op> bool ForEachQreg(Op op);
  // Validates a Qvar name and yields its digit.
  [[nodiscard]] bool GetQx(const Datum& d, int& digit);
  [[nodiscard]] bool ListQvars();
  // Whether `bytes` more Console text fit in the heap's budget beside what
  // the Console holds; brings the heap's count of that text up to date.
  [[nodiscard]] bool RoomOnConsole(std::size_t bytes);

  // --- Line executor ---
  // Runs a text of RPN code (at most 255 characters are read) on the stack.
  [[nodiscard]] bool ExecRPN(std::string_view text, DataStack& stack);
  [[nodiscard]] bool PushLongint(int32_t n, DataStack& stack);
  // Closes a failing run's trail: " fail in", the text, a caret under the
  // position `pos` (1-based, one past the failing atom) and "See Console".
  void FailTrail(std::string_view text, std::size_t pos);

  // --- Built-in procedures computed without their pieces ---
  // Whether the pieces' `levels` more nested runs would stay within the
  // depth limit and the thread's stack has room to spare for the native
  // routine.
  bool RoomToNest(int levels) const;
  // Whether `steps` more atoms fit the step budget; if so they count as run.
  [[nodiscard]] bool ChargeSteps(int64_t steps);
  // The identity of a new DataStack entry.
  uint64_t NewNodeSerial() { return ++node_serial_; }

  // A text that one command runs again and again (the body of for or whl):
  // cut into atoms once and kept while the command runs. Run(stack) does
  // what ExecRPN(text, stack) does.
  class RepeatedText {
   public:
    RepeatedText(Machine& m, std::string_view text);
    ~RepeatedText();
    RepeatedText(const RepeatedText&) = delete;
    RepeatedText& operator=(const RepeatedText&) = delete;
    [[nodiscard, gnu::always_inline]] bool Run(DataStack& stack);
    // Whether the text keeps packed records (Machine::KeepsPacked).
    bool KeepsPacked() const { return program_ != nullptr && m_.KeepsPacked(*program_); }

   private:
    Machine& m_;
    std::string_view text_;
    Program* program_;
  };
  // While a loop runs a body that keeps packed records, packing pays.
  class PackingLoop {
   public:
    PackingLoop(Machine& m, const RepeatedText& body)
        : engine_(m.engine()), before_(engine_.PackingPays()) {
      engine_.SetPackingPays(body.KeepsPacked());
    }
    ~PackingLoop() { engine_.SetPackingPays(before_); }
    PackingLoop(const PackingLoop&) = delete;
    PackingLoop& operator=(const PackingLoop&) = delete;

   private:
    Engine& engine_;
    bool before_;
  };

  // --- Command list and dispatch ---
  CommandNode* CommandListHead() const { return head_; }
  [[nodiscard]] bool Operate(std::string_view atom, DataStack& stack);
  [[nodiscard]] bool CheckArgs(const StackNode* top, std::string_view paracheck,
                               std::string_view name);
  // Adds a user word at the head of the list (INS); the texts are taken over.
  [[nodiscard]] bool AddUserWord(DataStack& stack);

  // --- Run limits ---
  // Nested ExecRPN calls deeper than the depth limit fail with kTooDeepText.
  // The outermost ExecRPN of a line runs on the machine's line thread, whose
  // stack is made large enough for the limit, so the refusal comes at the
  // same depth whatever thread calls; the thread's real stack is watched as
  // a last line of defence only.
  static constexpr std::string_view kTooDeepText = " ExecRPN: too deep,";
  // Under ThreadSanitizer, whose call stacks hold at most 65,536 frames, a
  // quarter of it.
  static constexpr int kDefaultDepthLimit = kThreadSanitizedBuild ? 5000 : 20000;
  void SetDepthLimit(int limit) { depth_limit_ = limit; }
  int DepthLimit() const { return depth_limit_; }
  // The stack the line thread is given for the present depth limit.
  std::size_t LineStackBytes() const;
  // Runs the lines on `thread` instead of a thread of the machine's own (a
  // fuzzer that makes a calculator per input keeps one thread for all); the
  // thread must outlive the machine.
  void UseLineThread(LineThread& thread) { line_thread_ = &thread; }
  // Runs a front end's whole loop on the line thread, so that each line it
  // runs starts there with no hop (a batch of many short lines). The body's
  // Console sink and keyboard are used on that thread, and the asynchronous
  // signals go to it meanwhile, so that its blocking reads see them.
  void RunOnLineThread(const std::function<void()>& body);
  // Atoms executed per line before the line fails (0 = no limit); for fuzzing.
  void SetStepBudget(int64_t steps) { step_budget_ = steps; }
  // Called by the front end before each line it runs.
  void BeginLine();
  // Whether texts are run from their cut form (the default) or read atom by
  // atom at every run; the two must not be told apart (tests compare them).
  void SetCutPrograms(bool on) { cut_programs_ = on; }

  // --- Outside world ---
  Clock& clock() { return *clock_; }
  void SetClock(Clock& c) { clock_ = &c; }
  Keyboard& keyboard() { return *keyboard_; }
  void SetKeyboard(Keyboard& k) { keyboard_ = &k; }
  // How the output commands write numbers; `style` must outlive its use.
  const OutputStyle& output_style() const { return *output_style_; }
  void SetOutputStyle(const OutputStyle& style) { output_style_ = &style; }
  // The file opened by OUT (null when none, stdout after a failed OUT); the
  // machine does not close it.
  std::FILE* OutFile() const { return out_file_; }
  void SetOutFile(std::FILE* file) { out_file_ = file; }

  // The pseudo-random generator's state.
  uint32_t Seed() const { return seed_; }
  void SetSeed(uint32_t seed) { seed_ = seed; }

 private:
  // A fresh entry made in `block` on top of the stack.
  void Link(DataStack& stack, void* block) {
    auto* node = new (block) StackNode();
    node->Serial = NewNodeSerial();
    node->Next = stack;
    stack = node;
  }
  // Pop for every Sort.
  bool PopAny(DataStack& stack);
  // Before a command's routine runs: a routine that keeps packed records
  // counts towards the run of them that makes packing pay; any other one
  // ends that run and first finds every record unpacked.
  [[gnu::always_inline]] void BeforeRoutine(const CommandEntry& entry, const DataStack& stack) {
    if (!entry.KeepsPacked && engine_.MayHoldPacked()) UnpackAll(stack);
  }
  // Every packed record on `stack`, the calculator's stack and in the
  // registers and Q-variables becomes plain.
  void UnpackAll(const DataStack& stack);
  // Whether the program's atoms are all data and commands that keep packed
  // records: a loop over such a body packs its long numbers, and a loop that
  // mixes in other commands never packs one only to unpack it.
  bool KeepsPacked(Program& program);
  // Engine initialisation steps and teardown.
  bool BuildCommandList();
  bool RegsFresh(BigNum*& slot);
  bool StoreFresh(Datum& d);
  void ReleaseAll();
  void ReleaseUserWords();
  // Executor internals.
  bool RunText(std::string_view text, DataStack& stack);
  bool RunCut(std::string_view text, DataStack& stack);
  bool RunProgram(Program& program, DataStack& stack);
  // RunProgram below the outermost level, inline: a loop runs its body so
  // at every pass.
  [[gnu::always_inline]] bool RunNested(Program& program, DataStack& stack);
  [[noreturn, gnu::cold]] void TooDeep();
  template <bool kOutermost>
  [[gnu::always_inline]] bool RunAtoms(Program& program, DataStack& stack);
  [[gnu::noinline]] bool RunOutermostAtoms(Program& program, DataStack& stack);
  // The atoms other than commands and ctu; the trail of a failed atom; the
  // malformed atom at which cutting stopped.
  bool RunDatumAtom(Program& program, CutAtom& atom, DataStack& stack);
  [[gnu::cold]] bool AtomFailed(const Program& program, const CutAtom& atom);
  [[gnu::cold]] bool CutFailed(const Program& program, bool outermost);
  bool RunOnLineThread(std::string_view text, DataStack& stack);
  bool RunOutermost(std::string_view text, DataStack& stack);
  bool GetAtom(std::string_view text, std::size_t& pos, std::string_view& atom);
  bool ExecAtom(std::string_view atom, DataStack& stack);
  bool ExecKind(AtomKind kind, std::string_view atom, DataStack& stack);
  // The cut form of a text from the program cache, cut now when it is not
  // there; null when the cache's slot for it holds a program still running.
  Program* CachedProgram(std::string_view text);
  // Dispatch: the node whose entry a name finds (null when none), running a
  // found node's entry, and a command atom of a program, whose entry is
  // looked up by name only when the command list has grown since.
  CommandNode* FindCommand(std::string_view atom) const;
  bool Dispatch(CommandNode* node, std::string_view atom, DataStack& stack);
  bool OperateCut(CutAtom& cut, std::string_view atom, DataStack& stack);
  // A command atom of a program whose entry still stands in the node it was
  // found in, with no node added since: a native routine whose signature
  // matches runs here; anything else takes OperateCut.
  // The atom's name is read from the program only on the other roads.
  bool OperateKnown(const Program& program, CutAtom& cut, DataStack& stack);
  bool PushLiteralNumber(std::string_view atom, DataStack& stack);
  bool PushDecimalNumber(std::string_view atom, DataStack& stack);
  bool PushCutNumber(Program& program, CutAtom& atom, DataStack& stack);
  bool PushQuotedText(std::string_view atom, DataStack& stack);
  bool PushQvarName(std::string_view atom, DataStack& stack);
  bool PushQvarContent(std::string_view atom, DataStack& stack);
  bool FetchQvarContent(std::string_view atom, DataStack& stack);
  void InFail(std::string_view name);
  // Whether the thread's stack has reached the floor the executor keeps.
  bool StackTooDeep() const {
    char here = 0;
    return reinterpret_cast<std::uintptr_t>(&here) < stack_floor_;
  }
  // Polls the interrupt and spends a step of the budget; abandons the line
  // (StepsAbandon) when either says so.
  void CountStep() {
    if (engine_.Interrupted() || (step_budget_ > 0 && ++steps_ > step_budget_)) StepsAbandon();
  }
  // `n` steps at once: what n CountStep calls in a row do, but for the
  // count left behind by an abandoned line (which no one reads).
  void CountSteps(int64_t n) {
    if (engine_.Interrupted() || (step_budget_ > 0 && (steps_ += n) > step_budget_)) {
      StepsAbandon();
    }
  }
  [[noreturn]] void StepsAbandon();

  // Keeps the nesting count right however a level is left.
  class DepthGuard {
   public:
    [[gnu::always_inline]] explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    [[gnu::always_inline]] ~DepthGuard() { --depth_; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

   private:
    int& depth_;
  };

  Console& console_;
  Engine engine_;
  std::span<const CommandEntry> table_;
  DataStack stack_ = nullptr;
  Datum qstores_[10];
  BigNum* qregs_[kQregCount] = {};
  CommandNode* head_ = nullptr;
  uint64_t list_epoch_ = 1;  // grows whenever the command list gains a node
  static constexpr std::size_t kProgramSlots = 64;
  std::unique_ptr<Program> programs_[kProgramSlots];
  Program* last_program_ = nullptr;
  bool cut_programs_ = true;
  struct UserWord;
  UserWord* user_words_ = nullptr;  // every word made by INS, owned
  int depth_ = 0;
  int depth_limit_ = kDefaultDepthLimit;
  int64_t step_budget_ = 0;
  int64_t steps_ = 0;
  std::size_t top_pos_ = 1;  // the outermost level's position, for its trail
  // Below this address the thread's stack runs out (0 when unknown).
  std::uintptr_t stack_floor_ = 0;
  Clock* clock_;
  Keyboard* keyboard_;
  const OutputStyle* output_style_ = &GroupedOutput();
  std::FILE* out_file_ = nullptr;
  uint32_t seed_ = 0;
  uint64_t node_serial_ = 0;
  LineThread own_line_thread_;  // last: stopped before anything it may use goes
  LineThread* line_thread_ = &own_line_thread_;
};

// Owns a working record for the length of a scope: releases it (Farr) unless
// taken with Release().
class OwnedNum {
 public:
  explicit OwnedNum(Engine& e, BigNum* p = nullptr) : engine_(e), p_(p) {}
  ~OwnedNum() { (void)engine_.Farr(p_); }
  OwnedNum(const OwnedNum&) = delete;
  OwnedNum& operator=(const OwnedNum&) = delete;
  BigNum*& handle() { return p_; }
  BigNum* get() const { return p_; }
  BigNum* Release() { BigNum* p = p_; p_ = nullptr; return p; }

 private:
  Engine& engine_;
  BigNum* p_;
};

// Owns a text buffer for the length of a scope.
class OwnedText {
 public:
  explicit OwnedText(Machine& m, Text* t = nullptr) : machine_(m), t_(t) {}
  ~OwnedText() { machine_.FreeText(t_); }
  OwnedText(const OwnedText&) = delete;
  OwnedText& operator=(const OwnedText&) = delete;
  Text*& handle() { return t_; }
  Text* get() const { return t_; }
  std::string_view View() const { return t_ ? t_->View() : std::string_view(); }

 private:
  Machine& machine_;
  Text* t_;
};

// Whether the DataStack matches a signature: CheckArgs's test without its
// report, which CheckArgs then writes for a mismatch.
inline bool SignatureMatches(const StackNode* top, std::string_view paracheck) {
  for (char letter : paracheck) {
    if (top == nullptr || (letter != '*' && letter != top->D.Sort)) return false;
    top = top->Next;
  }
  return true;
}

// The letters of a native routine's signature, the first in the low byte,
// for a signature of at most eight letters; for any other entry a value that
// no DataStack matches (its atoms take Dispatch, which tests in full).
inline uint64_t PackedSignature(const CommandEntry& entry) {
  constexpr uint64_t kNeverMatches = 1;  // a letter that is no Sort
  const std::string_view letters = entry.Paracheck;
  if (entry.Native == 0 || entry.Proc == nullptr || letters.size() > 8) return kNeverMatches;
  uint64_t packed = 0;
  for (std::size_t i = letters.size(); i-- > 0;) {
    if (letters[i] == '\0') return kNeverMatches;  // a zero byte ends the packed letters
    packed = packed << 8 | static_cast<uint8_t>(letters[i]);
  }
  return packed;
}

// SignatureMatches on a packed signature.
inline bool PackedSignatureMatches(const StackNode* top, uint64_t letters) {
  for (; letters != 0; letters >>= 8) {
    const char letter = static_cast<char>(letters & 0xFF);
    if (top == nullptr || (letter != '*' && letter != top->D.Sort)) return false;
    top = top->Next;
  }
  return true;
}

[[gnu::always_inline]] inline bool Machine::OperateKnown(const Program& program, CutAtom& cut,
                                                       DataStack& stack) {
  CommandNode* node = cut.node;
  if (cut.epoch != list_epoch_ || node->Entry != cut.entry) {
    return OperateCut(cut, program.Atom(cut), stack);
  }
  if (!PackedSignatureMatches(stack, cut.signature)) {
    return Dispatch(node, program.Atom(cut), stack);
  }
  BeforeRoutine(*cut.entry, stack);
  const bool ok = cut.entry->Proc(*this, stack);
  // Transposition: the entry now in this node moves one place up.
  if (node->Prev != nullptr) std::swap(node->Entry, node->Prev->Entry);
  return ok;
}

// The run's own step, then its atoms in turn. The outermost level keeps the
// position of the atom it is at for the trail of an abandoned line. A nested
// level keeps none, so nothing a user can see comes between the run's step
// and its first atom's: the two are spent together.
template <bool kOutermost>
inline bool Machine::RunAtoms(Program& program, DataStack& stack) {
  CutAtom* atom = program.atoms.data();
  CutAtom* const end = atom + program.atoms.size();
  if (atom == end) {
    CountStep();
    return program.cut_failure.empty() || CutFailed(program, kOutermost);
  }
  if (kOutermost) {
    CountStep();
    top_pos_ = atom->start_pos;
    CountStep();
  } else {
    CountSteps(2);
  }
  for (;;) {
    if (kOutermost) top_pos_ = atom->end_pos;
    bool ok;
    if (atom->kind == AtomKind::kCommand) {
      ok = OperateKnown(program, *atom, stack);
    } else if (atom->kind == AtomKind::kCtu) {
      return true;
    } else {
      ok = RunDatumAtom(program, *atom, stack);
    }
    if (!ok) return AtomFailed(program, *atom);
    if (++atom == end) break;
    if (kOutermost) top_pos_ = atom->start_pos;
    CountStep();
  }
  return program.cut_failure.empty() || CutFailed(program, kOutermost);
}


inline bool Machine::RunNested(Program& program, DataStack& stack) {
  DepthGuard depth(depth_);
  if (depth_ > depth_limit_ || StackTooDeep()) TooDeep();
  return RunAtoms<false>(program, stack);
}

inline bool Machine::RepeatedText::Run(DataStack& stack) {
  // Inside a running line the program runs directly; an outermost run goes
  // through ExecRPN, which turns an abandoned line into its trail.
  if (program_ == nullptr || m_.depth_ == 0) return m_.ExecRPN(text_, stack);
  return m_.RunNested(*program_, stack);
}

template <typename Make>
bool Machine::PushNumber(DataStack& stack, Make make) {
  OwnedNum num(engine_);
  if (!make(num.handle()) || !PushEmpty(stack)) return false;
  stack->D.Sort = 'a';
  stack->D.Num = num.Release();
  return true;
}

template <typename Op>
bool Machine::ForEachQstore(Op op) {
  for (int i = 0; i < 10; ++i) {
    if (!op(qstores_[i])) {
      Say(std::string(" in Qstores Qx=") + static_cast<char>('0' + i) + ",");
      return false;
    }
  }
  return true;
}

template <typename Op>
bool Machine::ForEachQreg(Op op) {
  static constexpr const char* kTexts[kQregCount] = {
      " in Qregs QA,", " in Qregs QS,", " in Qregs QM,",
      " in Qregs QD,", " in Qregs QR,", " in Qregs QP,"};
  for (int i = 0; i < kQregCount; ++i) {
    if (!op(qregs_[i])) {
      Say(kTexts[i]);
      return false;
    }
  }
  return true;
}

}  // namespace quelbrim
