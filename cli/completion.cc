#include "cli/completion.h"

namespace quelbrim::cli {
namespace {

// Whether an atom of this name reaches the command list: the executor takes
// atoms that begin with these characters for literals and cells, and blanks
// or parentheses would split or group the atom.
bool Callable(std::string_view name) {
  constexpr std::string_view kTakenFirst = "(+-/q0123456789";
  if (name == "ctu") return true;
  if (name.empty() || kTakenFirst.find(name.front()) != std::string_view::npos) return false;
  return name.find_first_of(" ()") == std::string_view::npos;
}

std::vector<std::string> CellNames() {
  std::vector<std::string> names;
  for (char d = '0'; d <= '9'; ++d) {
    names.push_back(std::string("/q") + d);
    names.push_back(std::string("q") + d);
  }
  for (char r : kQregLetters) names.push_back(std::string("q") + r);
  return names;
}

}  // namespace

std::vector<std::string> CompletionsFor(const Machine& machine, std::string_view word) {
  std::vector<std::string> found;
  auto offer = [&](std::string_view name) {
    if (name.substr(0, word.size()) == word) found.emplace_back(name);
  };
  for (const CommandNode* n = machine.CommandListHead(); n != nullptr; n = n->Next) {
    if (Callable(n->Entry->TLA)) offer(n->Entry->TLA);
  }
  for (const std::string& cell : CellNames()) offer(cell);
  return found;
}

}  // namespace quelbrim::cli
