// The stack view and the register view: their texts and their rebuilding.
//
// Numbers are shown in the grouped form followed by " ;", every digit
// rendered; every Datum line begins with its Sort letter. Both views are
// rebuilt from scratch after every line.
#pragma once

#include <string>

#include "rpn/machine.h"
#include "ui/logic/window_ops.h"

namespace quelbrim::ui {

// The grouped form of the number and " ;" ("+1,234 ;", "0 ;").
std::string ViewNum(const Engine& engine, const BigNum* num);
// The Sort letter, a blank and the Datum's content ("a +5 ;", "t abc",
// "q /q1", "b Boolean", "0 ").
std::string ViewDatum(const Engine& engine, const Datum& datum);

// Rebuilds the stack view from the DataStack, top first, shows its first
// line and sets Label1 to "Stack " and the count.
void RefreshStack(Machine& m, WindowOps& ops);
// Rewrites the 16 lines of the register view (QA..QP, then Q0..Q9) and of
// its hidden copy, each scrolled to the first line and leftmost column.
void RefreshRegs(Machine& m, WindowOps& ops);

}  // namespace quelbrim::ui
