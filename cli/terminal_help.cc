/*
 * Recognises help requests among typed lines and prints the answer. HelpAsked splits off the name,
 * and ShowHelp turns it into the command list, a user word's own texts or the reference entry, in
 * that order of preference.
 */
#include "cli/terminal_help.h"

#include <cstdio>
#include <string_view>

#include "app/reference_text.h"

namespace quelbrim::cli {
namespace {

constexpr std::string_view kListHint =
    "? NAME explains a command; Tab completes names; quelbrim --commands shows all.\n";

// The newest user word of that name (the one a line would run), or null.
const CommandEntry* UserWord(const std::string& name, const Machine& machine) {
  for (const CommandNode* n = machine.CommandListHead(); n != nullptr; n = n->Next) {
    if (n->Entry->Native == 0 && n->Entry->TLA == name) return n->Entry;
  }
  return nullptr;
}

std::string UserWordHelp(const CommandEntry& word) {
  std::string signature = word.Paracheck.empty() ? "none" : std::string(word.Paracheck);
  return std::string(word.TLA) + "  usage: " + std::string(word.IO) +
         "   arguments (top first): " + signature + "\n  \"" + std::string(word.Words) +
         "\"\n  A user word (INS); its code: " + std::string(word.Code) + "\n";
}

}  // namespace

bool HelpAsked(const std::string& line, std::string& name) {
  if (line.empty() || line[0] != '?') return false;
  // "?abc" is no help request and is left to run as an ordinary line; "?  abc " is one, with start
  // at 3 and the name "abc".
  if (line.size() > 1 && line[1] != ' ') return false;
  std::size_t start = line.find_first_not_of(' ', 1);
  name = start == std::string::npos ? "" : line.substr(start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return true;
}

void ShowHelp(const std::string& name, const Machine& machine) {
  std::string text;
  if (name.empty()) {
    text = CommandListText() + std::string(kListHint);
  } else if (const CommandEntry* word = UserWord(name, machine)) {
    text = UserWordHelp(*word);
  } else {
    // Reached only when no user word has the name, so a user word hides the reference entry of a
    // built-in command with the same name.
    text = CommandHelp(name);
    if (text.empty()) text = "No command is named '" + name + "'; ? lists them.\n";
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace quelbrim::cli
