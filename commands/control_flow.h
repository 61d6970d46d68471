// The control-flow commands: run a text taken off the DataStack once (exe),
// once per value of a counter (for), while the number on top is not zero
// (whl), or when a number's sign matches (if0 no0 ifl nol ifg nog); try runs
// the empty text.
//
// Every command takes its text off the DataStack before the run and owns it
// until the run ends, so the code being run can be neither changed nor freed
// by what it does. The run may unwind (an I/O error, hlt); the texts and
// records held meanwhile are released by guards.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Fexe(Machine& m, DataStack& stack);
bool Ffor(Machine& m, DataStack& stack);
bool Fwhl(Machine& m, DataStack& stack);
bool Fif0(Machine& m, DataStack& stack);
bool Fno0(Machine& m, DataStack& stack);
bool FifL(Machine& m, DataStack& stack);
bool FnoL(Machine& m, DataStack& stack);
bool FifG(Machine& m, DataStack& stack);
bool FnoG(Machine& m, DataStack& stack);
bool Ftry(Machine& m, DataStack& stack);

// whl's complaint when a pass leaves no number on top.
inline constexpr std::string_view kWhlNoNumberText = " Fwhl: no number on top,";

}  // namespace quelbrim
