// The base command bas: changes the number base (2 to 16) and converts
// every number the calculator holds, on the DataStack, in the Q-variables
// and in the result registers, so that each keeps its value. Texts and
// Qvar names are not touched.
//
// The change is all or nothing: every number is converted into new storage
// first and the results are put in place only when all of them (and the new
// Ten) are done. A change that fails, for want of memory or by an interrupt,
// leaves the old base, its alphabet, Ten and every number as they were.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Fbas(Machine& m, DataStack& stack);

}  // namespace quelbrim
