// Large scratch blocks ask the system for its 2 MiB pages.
#pragma once

#include <cstddef>

namespace quelbrim {

// Blocks of this size and more: a transform's vectors.
inline constexpr std::size_t kHugePagesFrom = std::size_t{8} << 20;

// For a block of `bytes` at `block` of at least kHugePagesFrom bytes, asks
// for 2 MiB pages on the whole 2 MiB spans inside it: their first write is
// then one fault a span instead of 512, and long strides through the block
// miss the processor's address cache less. Only advice: the block's memory
// and its use are the same either way.
void AskForHugePages(void* block, std::size_t bytes);

}  // namespace quelbrim
