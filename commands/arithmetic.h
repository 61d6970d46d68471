// The arithmetic and comparison commands: add sub mul div mod pow srt neg
// abs min max cmp mag shl shr.
//
// The six arithmetic operations (add sub mul div mod pow) and srt leave
// their result in a result register as well as on the DataStack: the engine
// writes the register, and the stack entry gets a copy of its own. Division
// is floored. The shifts move digits in the current base; a negative count
// is refused.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Fadd(Machine& m, DataStack& stack);
bool Fsub(Machine& m, DataStack& stack);
bool Fmul(Machine& m, DataStack& stack);
bool Fdiv(Machine& m, DataStack& stack);
bool Fmod(Machine& m, DataStack& stack);
bool Fpow(Machine& m, DataStack& stack);
bool Fsrt(Machine& m, DataStack& stack);
bool Fneg(Machine& m, DataStack& stack);
bool Fabs(Machine& m, DataStack& stack);
bool Fmin(Machine& m, DataStack& stack);
bool Fmax(Machine& m, DataStack& stack);
bool Fcmp(Machine& m, DataStack& stack);
bool Fmag(Machine& m, DataStack& stack);
bool Fshl(Machine& m, DataStack& stack);
bool Fshr(Machine& m, DataStack& stack);

}  // namespace quelbrim
