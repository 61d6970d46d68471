// The terminal calculator: the caption and banner lines, then a prompt; every
// line typed runs on one calculator, its Console output appears as it is
// written, and the stack is shown after it. Ctrl-C interrupts a running line,
// the end of input (Ctrl-D) quits. Tab completes names; a line that runs
// longer than a second shows that it runs.
#pragma once

#include "cli/options.h"

namespace quelbrim::cli {

// With -i, the -e lines and FILEs run first (a failing one is noted on
// standard error and the rest are not run), then the prompt comes with the
// state they left. Typing "?" lists the commands, "? NAME" explains one,
// "quit" or "exit" ends; the history is kept across runs.
// Exit status: 0 at the end of input, quit, exit or after hlt; 1 when the
// calculator cannot start; 2 when a FILE of -i cannot be read.
int RunTerminal(const char* program, const Options& options);

}  // namespace quelbrim::cli
