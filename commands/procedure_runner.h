// The runner of the built-in procedures: commands whose bodies are the
// system's own RPN code, held as ordered lists of texts (their pieces).
//
// A procedure's routine keeps its pieces in a table beside it and hands them
// to RunPieces, which runs each one with ExecRPN on the caller's DataStack,
// exactly as if it had been typed, and stops at the first that fails.
#pragma once

#include <span>
#include <string_view>

#include "console/text_limit.h"
#include "rpn/machine.h"

namespace quelbrim {

using Pieces = std::span<const std::string_view>;

// The executor reads at most kTextLimit characters of a text: every piece
// must fit.
constexpr bool PiecesFit(Pieces pieces) {
  for (std::string_view piece : pieces) {
    if (piece.size() > kTextLimit) return false;
  }
  return true;
}

// Runs the pieces in order. At the first piece that fails (the executor has
// written its trail) the rest are skipped, `fail_text` is appended when not
// empty, and the result is false. What the earlier pieces did stays done.
[[nodiscard]] bool RunPieces(Machine& m, DataStack& stack, Pieces pieces,
                             std::string_view fail_text = {});

}  // namespace quelbrim
