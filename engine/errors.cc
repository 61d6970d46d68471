// The programming errors that stop the program.
#include "engine/errors.h"

#include <string>

namespace quelbrim {

ProgramStop::ProgramStop(int code, std::string_view routine)
    : std::logic_error("Runtime error " + std::to_string(code) + " in " + std::string(routine)) {}

void StopProgram(int code, std::string_view routine) { throw ProgramStop(code, routine); }

}  // namespace quelbrim
