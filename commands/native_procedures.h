// fac, ncr, hcf and #fn computed directly on the limb kernels, ending in
// exactly the state their pieces (commands/number_theory_pieces.h) would
// leave: the DataStack (its entries' identities included), the registers,
// the Console text, the CommandList order and the step count.
//
// A native routine stands in for the pieces only when it can be sure of
// that: every name the pieces call must be the built-in command, the nested
// runs of the pieces must fit the depth limit and the thread's stack, and
// the pieces' atoms must fit the step budget. Where the pieces would fail
// (a factorial or a Fibonacci number past imax digits), the routine builds
// the state just before the failing pass and runs that pass's text, so that
// the failure and its trail are the specified ones. When memory runs out or
// the line is interrupted during the computation, everything made is
// released and the caller runs the pieces.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

enum class NativeRun { kSucceeded, kFailed, kUsePieces };

NativeRun NativeFac(Machine& m, DataStack& stack);
NativeRun NativeNcr(Machine& m, DataStack& stack);
NativeRun NativeHcf(Machine& m, DataStack& stack);
NativeRun NativeFn(Machine& m, DataStack& stack);

}  // namespace quelbrim
