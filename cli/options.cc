#include "cli/options.h"

namespace quelbrim::cli {
namespace {

constexpr std::string_view kHelp = R"(Usage: quelbrim [--gui | --tty] [-e LINE]... [FILE]...
       quelbrim --help | --version

Quelbrim is a reverse-Polish calculator for integers of practically
unlimited size, programmed in a small stack language of three-letter
commands.

Batch mode (any -e LINE, any FILE, or a standard input that is not a
terminal): the lines run in order on one calculator, first every -e LINE,
then the lines of every FILE ("-" reads standard input), else the lines of
standard input. Only the first 255 characters of a line are run. What the
lines write goes to standard output. The run stops after the first line
that fails. Exit status: 0 when every line ran (or hlt ended the run),
1 when a line failed, 2 for a usage error or a FILE that cannot be read.

Otherwise quelbrim starts the window when a display is available, else the
terminal calculator: type a line and press Enter, and the stack is shown
after it; Ctrl-C interrupts a running line, Ctrl-D quits.

Options:
  -e LINE    run LINE (may be given more than once)
  --gui      start the window
  --tty      start the terminal calculator even when a display is available
  --help     show this help and exit
  --version  show the version and exit

A short tour, one line after the other:
  2 3 add wrt              adds 2 and 3 and writes +5
  2 200 pow wrt            2 to the power 200, every digit of it
  30 fac wrt               the factorial of 30
  1 0 div                  fails: the trail tells where and why
  (hello) wrt              a text in parentheses is data
  21 (2 mul) exe wrt       exe runs a text as code: +42
  0 (add) 1 100 for wrt    for runs a text for 1 to 100: +5,050
  /q1 42 def q1 wrt        def stores 42 in Q1, q1 fetches it
  16 bas 255 wrt           base 16 from now on: writes +FF
  0FF 1 add wrt            a leading 0 reads the current base: +100
  stk                      lists the stack (var: the Q-variables)
  hlt                      ends the program
)";

bool IsOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

ParsedCommandLine ParseCommandLine(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  bool only_files = false;
  auto fail = [&parsed](std::string message) {
    parsed.error = std::move(message);
    return parsed;
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (only_files || !IsOption(arg)) {
      o.files.emplace_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-e") {
      if (i + 1 >= argc) return fail("option '-e' needs a LINE");
      o.lines.emplace_back(argv[++i]);
    } else if (arg.substr(0, 2) == "-e") {
      o.lines.emplace_back(arg.substr(2));
    } else if (arg == "--gui" || arg == "--tty") {
      Options::Front front = arg == "--gui" ? Options::Front::kWindow
                                            : Options::Front::kTerminal;
      if (o.front != Options::Front::kChoose && o.front != front) {
        return fail("options '--gui' and '--tty' exclude each other");
      }
      o.front = front;
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      return fail("unknown option '" + std::string(arg) + "'");
    }
  }
  if (o.front != Options::Front::kChoose && o.HasBatchInput() && !o.help && !o.version) {
    return fail(std::string(o.front == Options::Front::kWindow ? "'--gui'" : "'--tty'") +
                " takes no -e LINE or FILE");
  }
  return parsed;
}

std::string_view HelpText() { return kHelp; }

std::string VersionText() { return std::string("quelbrim ") + QB_VERSION + "\n"; }

}  // namespace quelbrim::cli
