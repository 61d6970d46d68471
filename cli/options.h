// The command line of the quelbrim executable:
//
//   quelbrim [--gui | --tty] [--plain] [--threads N] [-e LINE]... [FILE]...
//   quelbrim -i [--plain] [--threads N] [-e LINE]... [FILE]...
//   quelbrim --commands [NAME] | --help | --version
//
// ParseCommandLine turns the arguments into Options or a usage error; the
// help and version texts are here too.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quelbrim::cli {

struct Options {
  enum class Front { kChoose, kWindow, kTerminal };
  Front front = Front::kChoose;  // --gui, --tty, or chosen at start
  bool interactive = false;  // -i: the lines and files, then the terminal
  bool plain = false;        // --plain: numbers without commas and + sign
  bool help = false;
  bool version = false;
  bool commands = false;     // --commands [NAME]
  std::string command_name;
  std::vector<std::string> lines;  // every -e LINE, in order
  std::vector<std::string> files;  // every FILE, in order ("-" is stdin)
  unsigned threads = 0;            // --threads N (0: not given)

  bool HasBatchInput() const { return !lines.empty() || !files.empty(); }
  // Whether the run only writes a text (help, version, the reference).
  bool InfoOnly() const { return help || version || commands; }
};

struct ParsedCommandLine {
  Options options;
  std::string error;  // empty when the command line is valid
};

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv);

std::string_view HelpText();
std::string VersionText();
// The line that follows a usage error on standard error.
inline constexpr std::string_view kTryHelp = "Try 'quelbrim --help'.";

}  // namespace quelbrim::cli
