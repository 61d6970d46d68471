// The terminal calculator's help lines: "?" lists the commands by family,
// "? NAME" explains one (from the command reference).
#pragma once

#include <string>

#include "rpn/machine.h"

namespace quelbrim::cli {

// Whether `line` asks for help: "?" or "?" with a blank and a name (blanks
// around it ignored); the name, or an empty one, in `name`.
bool HelpAsked(const std::string& line, std::string& name);

// Writes the command list (empty `name`) or the help of one command to
// standard output: a built-in command's reference, or for a user word of
// `machine` the texts INS gave it and its code.
void ShowHelp(const std::string& name, const Machine& machine);

}  // namespace quelbrim::cli
