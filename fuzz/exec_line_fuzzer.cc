// Fuzzes the line executor: each line of the input (up to 16, cut at 255
// characters as the command line cuts them) runs on one fresh calculator,
// and after every line the machine's state must be sound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr int kMaxLines = 16;
  std::string_view input(reinterpret_cast<const char*>(data), size);
  quelbrim::fuzz::Calculator calc;
  for (int i = 0; i < kMaxLines && !input.empty(); ++i) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    if (!calc.RunLine(line)) break;
  }
  return 0;
}
