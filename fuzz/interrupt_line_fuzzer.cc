// Fuzzes interrupts and failed allocations at any moment: the first two
// bytes of the input choose when (0 to about 33 ms after the calculator is
// made) the engine is interrupted, the third which allocation fails (none
// for 0, else the 1st to the 4,081st, every 16th), the rest are lines of RPN
// code as for fuzz_exec_line. Whatever was cut short (a kernel, a
// conversion, a nested run on the line thread, a push), the machine's state
// must be sound and the calculator must go on: a line run afterwards pushes
// what it should.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr std::size_t kHeader = 3;
  if (size < kHeader) return 0;
  const auto delay = std::chrono::microseconds((data[0] | data[1] << 8) / 2);
  const int64_t failing = data[2] == 0 ? 0 : 1 + 16 * int64_t{data[2] - 1};
  std::string_view input(reinterpret_cast<const char*>(data + kHeader), size - kHeader);
  quelbrim::fuzz::Calculator& calc = quelbrim::fuzz::Calculator::ForInput(delay);
  quelbrim::Heap& heap = calc.machine().heap();
  heap.FailAt(failing, false);
  quelbrim::fuzz::RunLines(calc, input);
  if (!calc.Expired() && !heap.InjectedFailureHappened()) return 0;
  // The line that must work runs with no interrupt to come, no failure and
  // room in the heap, on an empty DataStack.
  calc.Disarm();
  heap.StopFailing();
  heap.SetBudget(static_cast<std::size_t>(-1));
  quelbrim::Machine& m = calc.machine();
  while (m.stack() != nullptr) {
    if (!m.Pop(m.stack())) {
      std::fputs("fuzz finding: the DataStack cannot be emptied\n", stderr);
      std::abort();
    }
  }
  m.BeginLine();
  // Literals only (the input may have made user words of any command name),
  // read back as machine integers (it may have changed the base).
  bool ok = false;
  try {
    ok = m.ExecRPN("1 2", m.stack());
  } catch (...) {
  }
  int32_t second = 0, first = 0;
  const bool pushed = ok && m.PopLI(second, m.stack()) && m.PopLI(first, m.stack()) &&
                      second == 2 && first == 1 && m.stack() == nullptr;
  if (!pushed) {
    const auto& lines = m.console().Lines();
    const std::string_view last = lines.size() >= 4 ? lines[lines.size() - 4] : m.console().LastLine();
    const std::string_view tail = last.substr(last.size() > 200 ? last.size() - 200 : 0);
    std::fprintf(stderr,
                 "fuzz finding: the calculator does not go on after an interrupt or a failed "
                 "allocation\nConsole: ...%.*s\n",
                 static_cast<int>(tail.size()), tail.data());
    std::abort();
  }
  return 0;
}
