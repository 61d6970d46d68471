// Fuzzes script files: the input is written as the file that SCR reads and
// run with «(script.rpn) SCR» on the harness's calculator, reset for it. Line ends, Ctrl-Z,
// over-long lines and scripts that run scripts are all the input's to choose.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // The reset empties the scratch folder: the script is written after it.
  quelbrim::fuzz::Calculator& calc = quelbrim::fuzz::Calculator::ForInput();
  // SCR puts the scratch folder in front of the name «script.rpn».
  const std::string path = quelbrim::fuzz::ScratchFolder() + "/script.rpn";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
    std::perror("fuzz: writing script.rpn");
    std::abort();
  }
  calc.RunInput([&] {
    if (calc.RunLine("(script.rpn) SCR")) (void)calc.RunLine("stk all");
  });
  return 0;
}
