// Fuzzes interrupts at any moment: the first two bytes of the input choose
// when (0 to about 33 ms after the calculator is made) the engine is
// interrupted, the rest are lines of RPN code as for fuzz_exec_line. Whatever
// the interrupt cut short (a kernel, a conversion, a nested run on the line
// thread), the machine's state must be sound and the calculator must go on:
// a line run after the interrupt works.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr int kMaxLines = 16;
  if (size < 2) return 0;
  const auto delay = std::chrono::microseconds((data[0] | data[1] << 8) / 2);
  std::string_view input(reinterpret_cast<const char*>(data + 2), size - 2);
  quelbrim::fuzz::Calculator calc(delay);
  for (int i = 0; i < kMaxLines && !input.empty(); ++i) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (!calc.RunLine(line)) break;
  }
  if (!calc.Expired()) return 0;
  quelbrim::Machine& m = calc.machine();
  m.BeginLine();
  bool ok = false;
  try {
    ok = m.ExecRPN("cls 1 2 add", m.stack());
  } catch (...) {
  }
  const quelbrim::StackNode* top = m.stack();
  if (!ok || top == nullptr || top->Next != nullptr || top->D.Sort != 'a' ||
      m.engine().GroupedForm(top->D.Num) != "+3") {
    std::fputs("fuzz finding: the calculator does not go on after an interrupt\n", stderr);
    std::abort();
  }
  return 0;
}
