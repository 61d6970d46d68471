// The number-theory procedures, written in the RPN language itself:
// factorial, binomial coefficient, highest common factor, Fibonacci numbers,
// digits of pi by the Bailey-Borwein-Plouffe series, two Gregorian Easter
// computations, and #f9, a self-test of the arithmetic on the ninth Fermat
// number and its factors.
//
// Each routine runs its pieces (commands/procedure_runner.h) on the caller's
// DataStack; Q-variables serve as scratch storage. fac, ncr, hcf and #fn
// compute their results natively where that ends in the same state
// (commands/native_procedures.h) and run their pieces otherwise.
#pragma once

#include "rpn/machine.h"

namespace quelbrim {

bool Ffac(Machine& m, DataStack& stack);  // x -> x!
bool Fncr(Machine& m, DataStack& stack);  // n r -> n!/(r!(n-r)!)
bool Fhcf(Machine& m, DataStack& stack);  // a b -> highest common factor
bool F_fn(Machine& m, DataStack& stack);  // a -> F(a-1) F(a)
// The same four by their pieces alone: the reference the native routines
// are tested against.
bool FfacPieces(Machine& m, DataStack& stack);
bool FncrPieces(Machine& m, DataStack& stack);
bool FhcfPieces(Machine& m, DataStack& stack);
bool F_fnPieces(Machine& m, DataStack& stack);
bool F_pi(Machine& m, DataStack& stack);  // N S -> nothing; the sum in q1
bool F_ge(Machine& m, DataStack& stack);  // year -> day month (Tondering)
bool F_eg(Machine& m, DataStack& stack);  // year -> day month (Richards)
// Five groups of pieces, each followed by a checkpoint that notes a moved
// stack top and raises the "See Console" notice. Always succeeds: a failing
// piece's trail is the only sign, and the remaining groups are skipped.
bool F_f9(Machine& m, DataStack& stack);

}  // namespace quelbrim
