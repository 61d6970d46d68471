/*
 * Passes the DataStack on to AddUserWord and returns its result.
 */
#include "commands/user_words.h"

namespace quelbrim {

bool FINS(Machine& m, DataStack& stack) { return m.AddUserWord(stack); }

}  // namespace quelbrim
