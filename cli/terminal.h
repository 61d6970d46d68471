// The terminal calculator: the caption and banner lines, then a prompt; every
// line typed runs on one calculator, its Console output appears as it is
// written, and the stack is shown after it. Ctrl-C interrupts a running line,
// the end of input (Ctrl-D) quits.
#pragma once

namespace quelbrim::cli {

// Exit status: 0 at the end of input or after hlt; 1 when the calculator
// cannot start.
int RunTerminal(const char* program);

}  // namespace quelbrim::cli
