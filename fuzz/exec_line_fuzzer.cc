// Fuzzes the line executor: each line of the input (up to 16, cut at 255
// characters as the command line cuts them) runs on the harness's
// calculator, reset for the input, and after every line the machine's
// state must be sound.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  quelbrim::fuzz::RunLines(quelbrim::fuzz::Calculator::ForInput(), input);
  return 0;
}
