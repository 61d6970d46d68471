// The programming errors that stop the program.
#include "engine/errors.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace quelbrim {

void StopProgram(int code, std::string_view routine) {
  std::string message = "Runtime error " + std::to_string(code) + " in " +
                        std::string(routine) + "\n";
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  std::abort();
}

}  // namespace quelbrim
