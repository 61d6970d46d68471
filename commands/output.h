// The output commands: write Datums, blanks, tabs and line breaks to the
// Console, and OUT, which opens a named output file.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Fwln(Machine& m, DataStack& stack);
bool Fwrs(Machine& m, DataStack& stack);
bool Ftab(Machine& m, DataStack& stack);
bool Fwts(Machine& m, DataStack& stack);
bool Fwrt(Machine& m, DataStack& stack);
bool Fwns(Machine& m, DataStack& stack);
bool FOUT(Machine& m, DataStack& stack);

}  // namespace quelbrim
