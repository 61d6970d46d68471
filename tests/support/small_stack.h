// Runs a piece of a test on a thread of its own with a small stack, as a
// front end or an embedding program might call the calculator.
#pragma once

#include <cstddef>
#include <functional>

namespace quelbrim::testing {

inline constexpr std::size_t kSmallStack = 256 * 1024;

// Runs `body` on a new thread whose stack is `bytes` long and waits for it.
void OnThreadWithStack(std::size_t bytes, const std::function<void()>& body);

}  // namespace quelbrim::testing
