// CmdHist: the nine command lines the window remembers, entry 1 the newest.
// Texts are kept whole (no length cut) and duplicates are kept again.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quelbrim::ui {

class CommandHistory {
 public:
  static constexpr int kSize = 9;

  // Moves entries 1..8 one place down (the old entry 9 is lost) and stores
  // `text` as entry 1.
  void Remember(std::string_view text);
  // Entry n, 1 to 9; any other n reads as an empty text.
  const std::string& Entry(int n) const;
  void Clear();

 private:
  std::array<std::string, kSize> entries_;  // entries_[0] is entry 1
};

}  // namespace quelbrim::ui
