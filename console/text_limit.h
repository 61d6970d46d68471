// The language's one length limit: lines, atoms, Datum texts, script and
// keyboard lines hold at most 255 8-bit characters; longer ones are cut.
#pragma once

#include <cstddef>

namespace quelbrim {

inline constexpr std::size_t kTextLimit = 255;

}  // namespace quelbrim
