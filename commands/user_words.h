// INS: adds a word written in RPN code to the running system.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

// t(TLA) t(code) t(Paracheck) t(Words) t(IO) INS
bool FINS(Machine& m, DataStack& stack);

}  // namespace quelbrim
