/*
 * Runs the executable in batch mode, one -e argument per line, and builds the failure trail that
 * tests expect.
 */
#include "tests/support/quelbrim_process.h"

#include <unistd.h>

namespace quelbrim::testing {

std::string QuelbrimPath() {
  if (std::getenv("QB_BUILD_DIR") == nullptr) return "";
  const std::string path = ProgramPath();
  return access(path.c_str(), X_OK) == 0 ? path : "";
}

ProcessResult RunQuelbrim(const std::vector<std::string>& lines) {
  // The default result has status -1.
  if (QuelbrimPath().empty()) return {};
  std::vector<std::string> args;
  for (const std::string& line : lines) {
    args.emplace_back("-e");
    args.push_back(line);
  }
  return RunProgram(std::move(args), Input{});
}

// For a line of 3 characters the caret follows "**" and 5 spaces, at column 7 from 0, where the
// closing quote stands.
std::string TrailAtEnd(const std::string& texts, const std::string& line) {
  return texts + " fail in\n** '" + line + "' **\n**" + std::string(line.size() + 2, ' ') +
         "^ \n";
}

}  // namespace quelbrim::testing
