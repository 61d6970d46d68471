// Random numbers and clocks: rnd and rdd draw from the machine's linear
// congruential generator, rze seeds it from the UTC time of day; mls and tix
// push the millisecond tick count since the system started (tix in ticks of
// 55 ms), cpu the processor's time-stamp counter. The clocks are read through
// the machine's Clock, so tests can fix them.
#pragma once

#include <cstdint>

#include "rpn/machine.h"

namespace quelbrim {

// The generator step: Seed := Seed * 134775813 + 1 (mod 2^32); the result is
// the upper half of the 64-bit product Seed * n, a value in 0 .. n-1 (0 when
// n is 0).
uint32_t RandomBelow(uint32_t& seed, uint32_t n);

bool Frze(Machine& m, DataStack& stack);
bool Frnd(Machine& m, DataStack& stack);
bool Frdd(Machine& m, DataStack& stack);
bool Fmls(Machine& m, DataStack& stack);
bool Ftix(Machine& m, DataStack& stack);
bool Fcpu(Machine& m, DataStack& stack);

}  // namespace quelbrim
