/*
 * Feeds texts to the executor in turn, each working on the stack its predecessor left.
 */
#include "commands/procedure_runner.h"

namespace quelbrim {

bool RunPieces(Machine& m, DataStack& stack, Pieces pieces,
               std::string_view fail_text) {
  for (std::string_view piece : pieces) {
    if (!m.ExecRPN(piece, stack)) {
      if (!fail_text.empty()) m.Say(fail_text);
      return false;
    }
  }
  // An empty list succeeds too.
  return true;
}

}  // namespace quelbrim
