// One pass of each loop the peer tasks run, through the whole road of a
// line: the sum 1 + 2 + ... (T8), the Fibonacci step on numbers of about
// 20,000 digits (T7) and the factorial step on a number of about 100,000
// digits (T1L), plus a conditional inside a loop. Each benchmark runs a
// loop of `passes` passes as one line and reports the time per pass (the
// counter "per_pass", in wall time: the lines run on the machine's line
// thread, not on the benchmark's); the stack is set up before the clock
// starts. The
// long numbers are left to grow from one iteration to the next (by a few
// hundred digits in all), which costs less than making them again.
#include <benchmark/benchmark.h>

#include <string>

#include "app/session.h"

namespace {

using quelbrim::Console;
using quelbrim::LineOutcome;
using quelbrim::Session;

// Runs `setup` once, then times `loop` with the pass count substituted for
// "N", undoing it with `undo` (when there is one) outside the clock.
// The counter counts `steps` passes of the inner loop per pass of the outer
// one when the line nests two.
void RunLoop(benchmark::State& state, const std::string& setup, const std::string& loop,
             const std::string& undo, int64_t steps = 1) {
  Console console;
  Session session(console);
  const int64_t passes = state.range(0);
  std::string line = loop;
  line.replace(line.find('N'), 1, std::to_string(passes));
  if (session.RunLine(setup).kind != LineOutcome::kDone) state.SkipWithError("setup failed");
  for (auto _ : state) {
    if (session.RunLine(line).kind != LineOutcome::kDone) state.SkipWithError("loop failed");
    if (undo.empty()) continue;
    state.PauseTiming();
    (void)session.RunLine(undo);
    console.Clear();
    state.ResumeTiming();
  }
  state.counters["per_pass"] = benchmark::Counter(
      static_cast<double>(passes * steps), benchmark::Counter::kIsIterationInvariantRate |
                                       benchmark::Counter::kInvert);
}

// T8: one pass pushes the counter and adds it to a number below 2^63.
// callgrind counts its instructions: the difference of the totals of
// `quelbrim -e "0 (add) 1 200000 for"` and of the same with 100000, divided
// by 100000.
void BM_SumPass(benchmark::State& state) { RunLoop(state, "0", "(add) 1 N for", "cls 0"); }
BENCHMARK(BM_SumPass)->Arg(100000)->UseRealTime();

// T7: one pass drops the counter, swaps, copies and adds numbers of about
// 20,000 digits.
void BM_FibonacciPass(benchmark::State& state) {
  RunLoop(state, "3 41900 pow dup 2 mul", "(pop swp 1 dig add) 1 N for", "");
}
BENCHMARK(BM_FibonacciPass)->Arg(100)->Iterations(50)->UseRealTime();

// The same step on numbers below 2^63 (F(90) has 19 digits): the
// interpreter's share of T7 without the long additions; 90 steps from 0 1,
// again and again in one line.
void BM_FibonacciShortPass(benchmark::State& state) {
  RunLoop(state, "", "(pop 0 1 (pop swp 1 dig add) 1 90 for pop pop) 1 N for", "", 90);
}
BENCHMARK(BM_FibonacciShortPass)->Arg(1000)->UseRealTime();

// T1L: one pass multiplies a number of about 100,000 digits by the counter
// (at most six digits), deposits the product in QM and copies it.
void BM_FactorialPass(benchmark::State& state) {
  RunLoop(state, "3 209590 pow", "(mul) 100001 100000 N add for", "");
}
BENCHMARK(BM_FactorialPass)->Arg(10)->Iterations(30)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A loop whose text runs a conditional and a Q-variable: the interpreter's
// share of a procedure's pass.
void BM_ConditionalPass(benchmark::State& state) {
  RunLoop(state, "/q1 0 def", "(2 mod (q1 1 add /q1 swp def) if0) 1 N for", "/q1 0 def");
}
BENCHMARK(BM_ConditionalPass)->Arg(100000)->UseRealTime();

}  // namespace
