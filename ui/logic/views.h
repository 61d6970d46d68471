// The stack view and the register view: their texts and their rebuilding.
//
// Numbers are shown in the grouped form followed by " ;", every digit
// there to see; every Datum line begins with its Sort letter. Both views are
// rebuilt after every line: a line with a long number is handed over as a
// NumberLine (ui/logic/view_line.h), whose characters are made only where
// they are shown, so a refresh costs the same whatever the numbers' sizes.
#pragma once

#include <string>

#include <memory>

#include "rpn/machine.h"
#include "ui/logic/view_line.h"
#include "ui/logic/window_ops.h"

namespace quelbrim::ui {

// The grouped form of the number and " ;" ("+1,234 ;", "0 ;").
std::string ViewNum(const Engine& engine, const BigNum* num);
// The Sort letter, a blank and the Datum's content ("a +5 ;", "t abc",
// "q /q1", "b Boolean", "0 ").
std::string ViewDatum(const Engine& engine, const Datum& datum);

// Numbers of more digits than this are shown by a NumberLine.
inline constexpr int32_t kWholeViewDigits = 4096;

// Rebuilds the stack view from the DataStack, top first, shows its first
// line and sets Label1 to "Stack " and the count. Long numbers' lines are
// made in the current epoch.
void RefreshStack(Machine& m, WindowOps& ops, const std::shared_ptr<const ViewEpoch>& epoch);
// Rewrites the 16 lines of the register view (QA..QP, then Q0..Q9) and of
// its hidden copy, each scrolled to the first line and leftmost column.
void RefreshRegs(Machine& m, WindowOps& ops, const std::shared_ptr<const ViewEpoch>& epoch);

}  // namespace quelbrim::ui
