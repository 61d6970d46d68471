// A fresh calculator for one fuzz input, made safe to run arbitrary code on.
//
//   quelbrim::fuzz::Calculator calc;        // budgets, keyboard, clock set
//   for (line : lines) if (!calc.RunLine(line)) break;
//
// Every calculator runs with small limits so that a case ends quickly: a
// step budget per line, a nesting limit, a memory budget for its heap and a
// deadline after which the engine is interrupted. KEY reads no keyboard (an
// I/O error), the clocks are fixed (so a case replays exactly), hlt and
// run-time errors end the input or the line as they would in the product,
// and OUT and SCR only reach files inside the process's own scratch folder:
// before either command sees its name, every '/' in it becomes '_' and the
// folder's path is put in front. Files OUT made are removed with the
// calculator. Any other exception escapes, and libFuzzer reports it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "console/console.h"
#include "rpn/machine.h"

namespace quelbrim::fuzz {

// Limits of a fuzzed calculator.
inline constexpr int64_t kStepBudget = 5'000;        // atoms per line
inline constexpr int kDepthLimit = 200;              // nested texts
inline constexpr std::size_t kHeapBudget = 24u << 20;  // bytes of live blocks
inline constexpr std::chrono::microseconds kDeadline{100'000};  // then the engine is interrupted

// The scratch folder (an absolute path without a final '/'), made on first use
// and removed at exit.
const std::string& ScratchFolder();

class Calculator {
 public:
  // `deadline`: how long the input may run before the engine is interrupted.
  explicit Calculator(std::chrono::microseconds deadline = kDeadline);
  ~Calculator();
  Calculator(const Calculator&) = delete;
  Calculator& operator=(const Calculator&) = delete;

  Machine& machine() { return machine_; }
  Console& console() { return console_; }

  // Runs one line as the front ends do (cut to 255 characters, BeginLine,
  // ExecRPN). False when the input should stop: hlt ran or the deadline
  // interrupted the line.
  bool RunLine(std::string_view line);
  // Whether the deadline has interrupted the engine.
  bool Expired() const;
  // Stops the deadline's watch: no interrupt comes after this returns.
  void Disarm();

 private:
  Console console_;
  Machine machine_;
};

// Whether every Datum the machine holds is sound: legal Sorts, numbers that
// pass Check, texts of at most 255 characters, registers that hold numbers.
// Aborts with a message when not (a finding).
void AssertSoundState(Machine& m);

}  // namespace quelbrim::fuzz
