// The calendar procedures: date and time arithmetic on a scale of seconds
// counted from 0000-03-01 00:00:00 of the proleptic Gregorian calendar
// (astronomical years), written in the RPN language itself.
//
// Each routine runs its pieces (commands/procedure_runner.h) on the caller's
// DataStack; the pieces keep their intermediate values in Q-variables and
// write a running commentary to the Console. #dt also reads the local date
// and time from the machine's Clock.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool F_ds(Machine& m, DataStack& stack);  // y m d h m s -> seconds
bool F_sd(Machine& m, DataStack& stack);  // seconds -> y m d h m s
bool F_dw(Machine& m, DataStack& stack);  // seconds -> weekday (Sun = 0)
bool F_ws(Machine& m, DataStack& stack);  // weekday -> day name
bool F_sm(Machine& m, DataStack& stack);  // seconds -> Modified Julian Day
bool F_ms(Machine& m, DataStack& stack);  // Modified Julian Day -> seconds
bool F_us(Machine& m, DataStack& stack);  // -> 1970 1 1 0 0 0
bool F_uf(Machine& m, DataStack& stack);  // UNIX seconds -> y m d h m s
bool F_sa(Machine& m, DataStack& stack);  // date, seconds -> date
bool F_dt(Machine& m, DataStack& stack);  // -> present local date and time
bool F_dd(Machine& m, DataStack& stack);  // date1 date2 -> date1 - date2
bool F_dy(Machine& m, DataStack& stack);  // writes the time left to 2000

}  // namespace quelbrim
