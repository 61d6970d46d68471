/*
 * Runs fuzz inputs on one process-wide calculator and aborts when a line leaves its machine
 * unsound. ForInput rebuilds the console and machine and arms the watchdog. RunLines then splits
 * the input and runs it in a single RunInput call on the shared line thread, with RunLine checking
 * the state after a line that did not halt. The watchdog's own thread reports a passed deadline
 * through g_expired, which RunLine reads to stop the input. Reset must disarm the watchdog before
 * it destroys the machine, because the watchdog holds a bare pointer to its engine.
 */
#include "fuzz/harness.h"

#include <dirent.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "app/run_line.h"
#include "commands/command_table.h"
#include "engine/errors.h"
#include "tests/support/fakes.h"

namespace quelbrim::fuzz {
namespace {

using testing::FixedClock;

// Clocks that never move, so that rze, mls, tix, cpu and #dt replay exactly.
FixedClock& TheClock() {
  static FixedClock clock;
  return clock;
}

// Interrupts the engine of the calculator that has run past its deadline.
// One thread for the whole process; never destroyed, so that it cannot race
// with static destruction at exit.
class Watchdog {
 public:
  static Watchdog& Get() {
    static Watchdog* watchdog = new Watchdog();
    return *watchdog;
  }

  // Replaces any earlier deadline. Both references are kept as pointers, so they must stay valid
  // until the deadline fires or Disarm returns. The notify moves the watching thread from its
  // open-ended wait to a timed one.
  void Arm(Engine& engine, std::atomic<bool>& expired, std::chrono::microseconds after) {
    std::lock_guard<std::mutex> lock(mutex_);
    engine_ = &engine;
    expired_ = &expired;
    deadline_ = Clock::now() + after;
    wake_.notify_one();
  }

  // Watch requests the interrupt while holding the same mutex, so once this returns the old engine
  // is no longer touched and may be destroyed.
  void Disarm() {
    std::lock_guard<std::mutex> lock(mutex_);
    engine_ = nullptr;
    expired_ = nullptr;
    wake_.notify_one();
  }

 private:
  using Clock = std::chrono::steady_clock;

  Watchdog() { std::thread([this] { Watch(); }).detach(); }

  // A non-null engine_ means armed. Each wake-up goes round the loop and tests the state again, so
  // a spurious wake-up or a changed deadline does no harm. The mutex is released only while
  // waiting.
  void Watch() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      if (engine_ == nullptr) {
        wake_.wait(lock);
      } else if (Clock::now() >= deadline_) {
        // The flag is set before the interrupt is requested, so a line cut short by it finds
        // g_expired already true when RunLine looks.
        expired_->store(true);
        engine_->RequestInterrupt();
        // Going back to the unarmed state makes a deadline fire once per Arm.
        engine_ = nullptr;
        expired_ = nullptr;
      } else {
        wake_.wait_until(lock, deadline_);
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  Engine* engine_ = nullptr;
  std::atomic<bool>* expired_ = nullptr;
  Clock::time_point deadline_{};
};

std::atomic<bool> g_expired{false};

// One line thread for every calculator of the process: making a thread per
// input would cost more than most inputs. Never destroyed, like the watchdog.
LineThread& SharedLineThread() {
  static LineThread* thread = new LineThread();
  return *thread;
}

// OUT and SCR reach only the scratch folder: a '/' in the name becomes '_'.
NativeProc g_real_out = nullptr;
NativeProc g_real_scr = nullptr;
// Lets Reset skip the directory scan when no OUT has run since the last reset.
bool g_out_used = false;

// Rewrites the name on top of the stack in place: "a/../b" becomes the folder's path, a '/' and
// "a_.._b". A null name is left for the real routine to deal with.
void KeepInScratchFolder(DataStack& stack) {
  Text* name = stack->D.Txt;
  if (name == nullptr) return;
  std::string path = ScratchFolder() + "/";
  for (char c : name->View()) path.push_back(c == '/' ? '_' : c);
  name->Assign(path);
}

bool ScratchOUT(Machine& m, DataStack& stack) {
  KeepInScratchFolder(stack);
  // Set before the real routine runs, so that a file is still cleaned up if that routine fails
  // halfway.
  g_out_used = true;
  return g_real_out(m, stack);
}

bool ScratchSCR(Machine& m, DataStack& stack) {
  KeepInScratchFolder(stack);
  return g_real_scr(m, stack);
}

// Points the CommandList's OUT and SCR nodes at entries that keep to the
// scratch folder; the entries differ from the table rows only in the routine.
void MakeFilesSafe(Machine& m) {
  // Static because list nodes keep pointers to these entries after this function returns.
  static CommandEntry out_entry;
  static CommandEntry scr_entry;
  for (CommandNode* node = m.CommandListHead(); node != nullptr; node = node->Next) {
    const CommandEntry* e = node->Entry;
    // The test against ScratchOUT keeps g_real_out from ever pointing at the wrapper, which would
    // then call itself without end.
    if (e->TLA == "OUT" && e->Proc != ScratchOUT) {
      g_real_out = e->Proc;
      out_entry = *e;
      out_entry.Proc = ScratchOUT;
      node->Entry = &out_entry;
    } else if (e->TLA == "SCR" && e->Proc != ScratchSCR) {
      g_real_scr = e->Proc;
      scr_entry = *e;
      scr_entry.Proc = ScratchSCR;
      node->Entry = &scr_entry;
    }
  }
  if (g_real_out == nullptr || g_real_scr == nullptr) {
    std::fputs("fuzz: OUT or SCR not in the command list\n", stderr);
    std::abort();
  }
}

// Removes what OUT made (and every other file) from the scratch folder.
void EmptyScratchFolder() {
  DIR* dir = opendir(ScratchFolder().c_str());
  if (dir == nullptr) return;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    (void)unlink((ScratchFolder() + "/" + name).c_str());
  }
  closedir(dir);
}

void RemoveScratchFolder() {
  // rmdir removes only an empty directory, so the files go first.
  EmptyScratchFolder();
  (void)rmdir(ScratchFolder().c_str());
}

[[noreturn]] void Finding(const char* what, Machine& m) {
  std::fprintf(stderr, "fuzz finding: %s\nConsole's last line: %.*s\n", what,
               static_cast<int>(m.console().LastLine().size()), m.console().LastLine().data());
  std::abort();
}

// A number whose Num is null passes; a Sort outside the listed ones is a finding.
void AssertSoundDatum(Machine& m, const Datum& d, const char* where) {
  switch (d.Sort) {
    case 'a':
      if (d.Num != nullptr && !m.engine().Check("fuzz", d.Num)) Finding(where, m);
      break;
    case 't':
    case 'q':
    case 'b':
    case '0':
      if (d.NameLen > 3) Finding(where, m);
      break;
    default:
      Finding(where, m);
  }
}

}  // namespace

const std::string& ScratchFolder() {
  // Never destroyed: the exit handler that removes the folder needs the name.
  static const std::string* folder = [] {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/quelbrim-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      std::perror("fuzz: scratch folder");
      std::abort();
    }
    auto* name = new std::string(pattern);
    std::atexit(RemoveScratchFolder);
    return name;
  }();
  return *folder;
}

Calculator& Calculator::ForInput(std::chrono::microseconds deadline) {
  static Calculator* calc = new Calculator();
  calc->Reset(deadline);
  return *calc;
}

void Calculator::Reset(std::chrono::microseconds deadline) {
  Watchdog::Get().Disarm();
  if (g_out_used) EmptyScratchFolder();
  // The machine goes before the console it was built on.
  machine_.reset();
  console_.reset();
  console_.emplace();
  console_->AddLine("");
  machine_.emplace(*console_, CommandTable());
  machine_->SetKeyboard(NoKeyboard());
  machine_->SetClock(TheClock());
  machine_->SetStepBudget(kStepBudget);
  machine_->SetDepthLimit(kDepthLimit);
  machine_->UseLineThread(SharedLineThread());
  machine_->heap().SetBudget(kHeapBudget);
  MakeFilesSafe(*machine_);
  g_out_used = false;
  // Cleared before Arm: clearing afterwards could erase the expiry of a very short deadline.
  g_expired.store(false);
  // Armed last, so that the set-up above does not use up the input's time.
  Watchdog::Get().Arm(machine_->engine(), g_expired, deadline);
}

void Calculator::RunInput(const std::function<void()>& body) {
  SharedLineThread().Run(machine_->LineStackBytes(), body);
}

bool Calculator::RunLine(std::string_view line) {
  if (g_expired.load()) return false;
  // An I/O error (KEY) or another run-time error abandons the line; hlt
  // ends the input.
  const LineOutcome outcome = quelbrim::RunLine(*machine_, line);
  if (outcome.kind == LineOutcome::kHalted) return false;
  // Other abandoned lines are ordinary run-time errors: the state is still checked and the input
  // goes on.
  if (outcome.kind == LineOutcome::kAbandoned && outcome.error.starts_with("internal error")) {
    Finding(outcome.error.c_str(), *machine_);
  }
  AssertSoundState(*machine_);
  // The deadline may pass without the line itself failing, so it is tested again here.
  return !g_expired.load();
}

bool Calculator::Expired() const { return g_expired.load(); }

std::string Calculator::Transcript() {
  Engine& e = machine_->engine();
  // Numbers are written in the current base, which is why the base is part of the transcript. Null
  // gets its own word so that it differs from zero.
  auto number = [&](const BigNum* p) { return p == nullptr ? std::string("null") : e.PlainForm(p); };
  auto shown = [&](const Datum& d) {
    std::string line(1, d.Sort);
    if (d.Sort == 'a') line += " " + number(d.Num);
    if (d.Sort == 't' && d.Txt != nullptr) line += " (" + std::string(d.Txt->View()) + ")";
    if (d.Sort == 'q') line += " " + std::string(d.NameView());
    if (d.Sort == 'b') line += d.Flag ? " true" : " false";
    return line + "\n";
  };
  std::string out;
  for (const std::string& line : console_->Lines()) out += line + "\n";
  out += "-- stack\n";
  for (const StackNode* n = machine_->stack(); n != nullptr; n = n->Next) out += shown(n->D);
  out += "-- variables\n";
  for (int i = 0; i < 10; ++i) out += shown(machine_->Qstore(i));
  out += "-- registers\n";
  for (int i = 0; i < kQregCount; ++i) out += number(machine_->Register(static_cast<Qreg>(i))) + "\n";
  out += "-- base " + std::to_string(e.Base()) + "\n";
  return out;
}

void Calculator::Disarm() { Watchdog::Get().Disarm(); }

// Empty lines count towards max_lines, but a final newline adds none: "1 2\n\n+\n" gives three
// lines, the second empty.
void RunLines(Calculator& calc, std::string_view input, int max_lines) {
  calc.RunInput([&] {
    for (int i = 0; i < max_lines && !input.empty(); ++i) {
      std::size_t end = input.find('\n');
      std::string_view line = input.substr(0, end);
      // Without the npos case, end + 1 would wrap to 0 and the last line would run again until
      // max_lines.
      input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
      if (!calc.RunLine(line)) break;
    }
  });
}

void AssertSoundState(Machine& m) {
  for (const StackNode* n = m.stack(); n != nullptr; n = n->Next) {
    AssertSoundDatum(m, n->D, "unsound Datum on the DataStack");
  }
  for (int i = 0; i < 10; ++i) AssertSoundDatum(m, m.Qstore(i), "unsound Q-variable");
  for (int i = 0; i < kQregCount; ++i) {
    if (!m.engine().Check("fuzz", m.Register(static_cast<Qreg>(i)))) Finding("unsound result register", m);
  }
}

}  // namespace quelbrim::fuzz
