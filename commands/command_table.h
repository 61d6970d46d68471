// The CommandTable: the 87 built-in commands in table order, each with its
// name, routine, signature, description and usage text.
#pragma once

#include <cstddef>
#include <span>

#include "rpn/machine.h"

namespace quelbrim {

inline constexpr std::size_t kCommandCount = 87;

std::span<const CommandEntry> CommandTable();

}  // namespace quelbrim
