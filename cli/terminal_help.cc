#include "cli/terminal_help.h"

#include <cstdio>
#include <string_view>

#include "app/reference_text.h"

namespace quelbrim::cli {
namespace {

constexpr std::string_view kListHint =
    "? NAME explains a command; Tab completes names; quelbrim --commands shows all.\n";

}  // namespace

bool HelpAsked(const std::string& line, std::string& name) {
  if (line.empty() || line[0] != '?') return false;
  if (line.size() > 1 && line[1] != ' ') return false;
  std::size_t start = line.find_first_not_of(' ', 1);
  name = start == std::string::npos ? "" : line.substr(start);
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return true;
}

void ShowHelp(const std::string& name) {
  std::string text;
  if (name.empty()) {
    text = CommandListText() + std::string(kListHint);
  } else {
    text = CommandHelp(name);
    if (text.empty()) text = "No built-in command is named '" + name + "'; ? lists them.\n";
  }
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

}  // namespace quelbrim::cli
