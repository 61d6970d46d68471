// The calculator a harness runs its inputs on, made safe to run arbitrary
// code on, and reused from input to input.
//
//   quelbrim::fuzz::Calculator& calc = quelbrim::fuzz::Calculator::ForInput();
//   calc.RunInput([&] { for (line : lines) if (!calc.RunLine(line)) break; });
//
// ForInput resets the one calculator of the process: its Console and
// Machine are made anew in the same place (so no Datum, variable, register,
// user word, base, seed, cached program, budget count or injected failure
// carries over), while the line thread, the deadline's watch and the
// scratch folder stay; files left in the scratch folder are removed. The
// reset calculator gives the same results as a calculator made in a fresh
// process (tests/fuzz/reset_test.cc checks it on the corpus). RunInput runs
// the whole input on the machine's line thread, one hand-over per input
// rather than one per line.
//
// Every calculator runs with small limits so that a case ends quickly: a
// step budget per line, a nesting limit, a memory budget for its heap and a
// deadline after which the engine is interrupted. KEY reads no keyboard (an
// I/O error), the clocks are fixed (so a case replays exactly), hlt and
// run-time errors end the input or the line as they would in the product,
// and OUT and SCR only reach files inside the process's own scratch folder:
// before either command sees its name, every '/' in it becomes '_' and the
// folder's path is put in front. Any other exception escapes, and libFuzzer
// reports it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "rpn/machine.h"

namespace quelbrim::fuzz {

// Limits of a fuzzed calculator.
// They are small so that an input ends within a millisecond: a loop shows
// what it does in a thousand atoms, and 512 KiB hold numbers of a hundred
// thousand digits, past the thresholds of the multiplication kernels up to
// the number-theoretic transform (fuzz_engine_gmp takes them further).
inline constexpr int64_t kStepBudget = 1'000;        // atoms per line
inline constexpr int kDepthLimit = 200;              // nested texts
inline constexpr std::size_t kHeapBudget = 512u << 10;  // bytes of live blocks
inline constexpr std::chrono::microseconds kDeadline{1'000};  // then the engine is interrupted

// The scratch folder (an absolute path without a final '/'), made on first use
// and removed at exit.
const std::string& ScratchFolder();

class Calculator {
 public:
  // The process's calculator, reset for a new input whose deadline is
  // `deadline` from now.
  static Calculator& ForInput(std::chrono::microseconds deadline = kDeadline);
  ~Calculator() = delete;  // lives as long as the process
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  Machine& machine() { return *machine_; }
  Console& console() { return *console_; }

  // Runs `body` (the input's lines) on the machine's line thread.
  void RunInput(const std::function<void()>& body);
  // Runs one line as the front ends do (cut to 255 characters, BeginLine,
  // ExecRPN). False when the input should stop: hlt ran or the deadline
  // interrupted the line.
  bool RunLine(std::string_view line);
  // Whether the deadline has interrupted the engine.
  bool Expired() const;
  // Stops the deadline's watch: no interrupt comes after this returns.
  void Disarm();
  // The Console's lines, the DataStack, the Q-variables, the registers and
  // the base as text, for comparing two runs.
  std::string Transcript();

 private:
  Calculator() = default;
  void Reset(std::chrono::microseconds deadline);

  std::optional<Console> console_;
  std::optional<Machine> machine_;
};

// Runs the lines of `input` (at most `max_lines`, each cut at 255
// characters as the command line cuts them) on `calc`'s line thread until
// one stops the input.
void RunLines(Calculator& calc, std::string_view input, int max_lines = 16);

// Whether every Datum the machine holds is sound: legal Sorts, numbers that
// pass Check, texts of at most 255 characters, registers that hold numbers.
// Aborts with a message when not (a finding).
void AssertSoundState(Machine& m);

}  // namespace quelbrim::fuzz
