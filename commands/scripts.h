// Script and keyboard input: SCR runs a script file line by line, KEY runs
// one line read from the machine's Keyboard. Each line goes to ExecRPN on the
// DataStack of the line that called the command.
//
// A script line ends at LF, at CR LF or at a lone CR; a Ctrl-Z (code 26) ends
// the file; only the first 255 characters of a line are run and the rest of
// that line is skipped. Each SCR call has its own open file, closed on every
// way out. An I/O error while reading or closing a script, or at the
// keyboard, is an IoError that abandons the line being executed.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool FSCR(Machine& m, DataStack& stack);
bool FKEY(Machine& m, DataStack& stack);

}  // namespace quelbrim
