// What running a line costs beyond its atoms: the hop onto the machine's
// line thread and back for a short line, a KEY read made on the caller's
// thread, and a failing line's notice, which is shown on the caller's thread.
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "commands/command_table.h"
#include "rpn/machine.h"

namespace quelbrim {
namespace {

class FixedKeyboard final : public Keyboard {
 public:
  std::string ReadLine(std::string_view) override { return "1 pop"; }
};

class Calculator {
 public:
  Calculator() : machine_(console_, CommandTable()) {
    console_.AddLine("");
    console_.SetSink(&sink_);
    machine_.SetKeyboard(keyboard_);
  }
  bool Run(std::string_view line) {
    machine_.BeginLine();
    bool ok = machine_.ExecRPN(line, machine_.stack());
    if (console_.LineCount() > 8) {
      console_.Clear();
      console_.AddLine("");
    }
    return ok;
  }

 private:
  Console console_;
  ConsoleSink sink_;  // takes the notice, as a stream front end does
  FixedKeyboard keyboard_;
  Machine machine_;
};

void BM_ShortLine(benchmark::State& state) {
  Calculator calc;
  for (auto _ : state) benchmark::DoNotOptimize(calc.Run("1 2 add pop"));
}
BENCHMARK(BM_ShortLine);

void BM_LineOfKeyReads(benchmark::State& state) {
  Calculator calc;
  for (auto _ : state) benchmark::DoNotOptimize(calc.Run("KEY KEY KEY KEY KEY KEY KEY KEY KEY KEY"));
  state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_LineOfKeyReads);

void BM_FailingLine(benchmark::State& state) {
  Calculator calc;
  for (auto _ : state) benchmark::DoNotOptimize(calc.Run("1 0 div"));
}
BENCHMARK(BM_FailingLine);

}  // namespace
}  // namespace quelbrim
