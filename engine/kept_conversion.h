// The number a text converted to, kept by a caller that converts the same
// text again and again (a literal in a loop's body) so that
// Engine::ConvertKept can hand out a copy while nothing the conversion
// depends on has changed.
#pragma once

#include <cstdint>

namespace quelbrim {

// The record itself (header and digits as the conversion left them) is held
// by the caller in a string of records, at `offset`; a record made again
// takes the same room when it fits there.
struct KeptConversion {
  uint64_t epoch = 0;        // the engine's conversion epoch then; 0: none kept
  int64_t allocations = 0;   // the Obtain calls the conversion made
  uint32_t offset = 0;       // in the records
  uint32_t room = 0;         // bytes held there
};

// Which conversion a kept text takes: StoA or S10toA.
enum class ConversionForm : uint8_t { kCurrentBase, kDecimal };

}  // namespace quelbrim
