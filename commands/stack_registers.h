// The stack and register commands: rearrange the DataStack, move Datums
// into and out of the Q-variables, list the machine's state, control the run.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Fnop(Machine& m, DataStack& stack);
bool Ferr(Machine& m, DataStack& stack);
bool Fpip(Machine& m, DataStack& stack);
bool Fhlt(Machine& m, DataStack& stack);  // throws HaltRequest
bool Fstk(Machine& m, DataStack& stack);
bool Fvar(Machine& m, DataStack& stack);
bool Fall(Machine& m, DataStack& stack);
bool Fcls(Machine& m, DataStack& stack);
bool Fclq(Machine& m, DataStack& stack);
bool Fpop(Machine& m, DataStack& stack);
bool Fdup(Machine& m, DataStack& stack);
bool Fswp(Machine& m, DataStack& stack);
bool Foik(Machine& m, DataStack& stack);
bool Fkio(Machine& m, DataStack& stack);
bool Fdig(Machine& m, DataStack& stack);
bool Fdef(Machine& m, DataStack& stack);
bool Ffed(Machine& m, DataStack& stack);
bool Finc(Machine& m, DataStack& stack);
bool Fdec(Machine& m, DataStack& stack);

}  // namespace quelbrim
