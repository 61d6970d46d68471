// The text commands: val and str convert between numbers and their texts,
// len measures a text, cat joins two and sbs takes a piece of one.
//
// Texts hold at most 255 characters. str writes the grouped form in the
// current base ("+1,234", "-12", "0") and refuses a number whose form would
// not fit; val reads the current base, skipping commas.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Fval(Machine& m, DataStack& stack);
bool Fstr(Machine& m, DataStack& stack);
bool Flen(Machine& m, DataStack& stack);
bool Fcat(Machine& m, DataStack& stack);
bool Fsbs(Machine& m, DataStack& stack);

}  // namespace quelbrim
