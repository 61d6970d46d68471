/*
 * Keeps the newest text at the front of a fixed array, shifting from the back so that no entry is
 * overwritten before it has moved.
 */
#include "ui/logic/history.h"

#include <algorithm>

namespace quelbrim::ui {

void CommandHistory::Remember(std::string_view text) {
  std::move_backward(entries_.begin(), entries_.end() - 1, entries_.end());
  entries_[0].assign(text);
}

const std::string& CommandHistory::Entry(int n) const {
  static const std::string kNone;
  if (n < 1 || n > kSize) return kNone;
  return entries_[n - 1];
}

void CommandHistory::Clear() {
  for (std::string& e : entries_) e.clear();
}

}  // namespace quelbrim::ui
