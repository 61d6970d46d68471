// A fresh calculator for a test: a Console and a Machine, with helpers to
// run lines and to read the DataStack and the Console back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "rpn/machine.h"

namespace quelbrim::testing {

// Counts the "See Console" notices instead of showing them.
class NoticeCounter : public ConsoleSink {
 public:
  void Notice(std::string_view) override { ++notices; }
  int notices = 0;
};

class MachineTest : public ::testing::Test {
 public:
  MachineTest();

  // Runs one line as the front ends do (cut to 255, BeginLine, ExecRPN).
  bool Run(std::string_view line);
  // Runs a line that must succeed, failing the test with the Console if not.
  void MustRun(std::string_view line);

  // The DataStack, top first, each Datum in its view form: "a +1,234",
  // "t abc", "q /q1", "b Boolean", "0".
  std::vector<std::string> Stack();
  // The DataStack, bottom first, as Console writing shows it ("+5", "abc").
  std::string StackBottomFirst();
  // The grouped form of register slot i (QA..QP) and of Q-variable i.
  std::string Reg(int i);
  std::string Q(int i);

  // The Console's lines joined with '\n'; and the text written since the
  // last call to Clear().
  std::string ConsoleText() const;
  void ClearConsole();
  const std::deque<std::string>& Lines() const { return console_.Lines(); }
  // The last `n` Console lines (all of them when there are fewer).
  std::vector<std::string> LastLines(std::size_t n) const {
    const std::deque<std::string>& lines = console_.Lines();
    std::size_t count = n < lines.size() ? n : lines.size();
    return {lines.end() - static_cast<std::ptrdiff_t>(count), lines.end()};
  }

  Console console_;
  NoticeCounter notices_;
  Machine m_;
};

// The view form of one Datum ("a +1,234", "t abc", ...).
std::string DatumView(Machine& m, const Datum& d);

}  // namespace quelbrim::testing
