// The terminal calculator's history across runs: the lines typed, oldest
// first, one a line, in $XDG_STATE_HOME/quelbrim/history (by default
// ~/.local/state/quelbrim/history). At most kHistoryLimit lines are kept.
// Saving writes a new file beside the old one and renames it over it only
// when all of it is written, so a full disk or a crash leaves the old
// history whole.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quelbrim::cli {

inline constexpr std::size_t kHistoryLimit = 1000;

// The history file's path, or an empty text when neither XDG_STATE_HOME
// nor HOME is set.
std::string HistoryPath();

// The lines of the history file (none when it does not exist), the newest
// kHistoryLimit of them.
std::vector<std::string> LoadHistory(const std::string& path);

// Writes the newest kHistoryLimit of `lines` (oldest first) as the history
// file, making its folder when needed. False with the reason in `error`
// when it could not; the old file then stays as it was.
bool SaveHistory(const std::string& path, const std::vector<std::string>& lines,
                 std::string& error);

}  // namespace quelbrim::cli
