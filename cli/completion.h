// The names Tab completes in the terminal calculator: the commands the
// machine knows now (built-in ones and user words that can be called), the
// Qvar names /q0 to /q9 and the cells q0 to q9 and qa qs qm qd qr qp.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "rpn/machine.h"

namespace quelbrim::cli {

// Every such name that begins with `word`.
std::vector<std::string> CompletionsFor(const Machine& machine, std::string_view word);

}  // namespace quelbrim::cli
