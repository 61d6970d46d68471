// Fuzzes the calculator's fast machinery against its plain one: the lines
// of each input (as fuzz_exec_line reads them) run on a calculator as the
// product runs it, which cuts each text into atoms once, writes results
// into the records that held the old ones and packs the long numbers of a
// loop, and again on one that reads every text atom by atom and takes a
// fresh block for every result. Everything a user can see must agree: every
// Console line, the DataStack, the Q-variables, the registers and the base.
// A run the deadline cut short is not compared, nor one that met the memory
// budget, whose refusals depend on the blocks a result takes.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/harness.h"

namespace {

// Long enough that an input within the step budget ends before it.
constexpr std::chrono::milliseconds kComparedDeadline{100};

// What a user sees after the input's lines, or "" when it is not compared.
std::string SeenAfter(std::string_view input, bool fast) {
  quelbrim::fuzz::Calculator& calc = quelbrim::fuzz::Calculator::ForInput(kComparedDeadline);
  if (!fast) {
    calc.machine().SetCutPrograms(false);
    calc.machine().engine().SetReuseOutputs(false);
  }
  quelbrim::fuzz::RunLines(calc, input);
  calc.Disarm();
  if (calc.Expired()) return "";
  std::string seen = calc.Transcript();
  return seen.find(" Heap:") == std::string::npos ? seen : "";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string fast = SeenAfter(input, true);
  if (fast.empty()) return 0;
  const std::string plain = SeenAfter(input, false);
  if (plain.empty() || plain == fast) return 0;
  std::fprintf(stderr, "the fast machinery shows\n%s\nthe plain one\n%s\n", fast.c_str(),
               plain.c_str());
  std::abort();
}
