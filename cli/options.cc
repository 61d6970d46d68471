/*
 * Turns the command line into Options or one error text, and holds the help and version texts.
 * Parsing takes two stages: a loop reads the arguments from left to right and stops at the first
 * bad one, then checks on the finished Options refuse combinations that do not go together. Those
 * checks wait for the loop's end, so the order in which options are given does not matter to them.
 */
#include "cli/options.h"

#include <string>

#include "engine/limbs/workers.h"

namespace quelbrim::cli {
namespace {

// The raw string ends at the first closing parenthesis directly followed by a double quote, so the
// text must not contain that pair. The thread range is written out here, while the parser's error
// message takes its upper bound from Workers::kMaxThreads; a change there needs one here.
constexpr std::string_view kHelp = R"(Usage: quelbrim [--gui | --tty] [--threads N] [-e LINE]... [FILE]...
       quelbrim -i [--threads N] [-e LINE]... [FILE]...
       quelbrim --commands [NAME]
       quelbrim --help | --version

Quelbrim is a reverse-Polish calculator for integers of practically
unlimited size, programmed in a small stack language of three-letter
commands.

Batch mode (any -e LINE, any FILE, or a standard input that is not a
terminal): the lines run in order on one calculator, first every -e LINE,
then the lines of every FILE ("-" reads standard input), else the lines of
standard input. A FILE ends at its end or at a Ctrl-Z character. Only the
first 255 characters of a line are run; a longer line gets a warning on
standard error. What the lines write goes to standard output. The run stops
after the first line that fails, with a note on standard error saying
where. Exit status: 0 when every line ran (or hlt ended the run), 1 when a
line failed or the output could not be written, 2 for a usage error or a
FILE that cannot be read.

Otherwise quelbrim starts the window when a display is available, else the
terminal calculator: type a line and press Enter, and the stack is shown
after it; Tab completes names, "?" lists the commands, "? NAME" explains
one, Ctrl-C interrupts a running line, Ctrl-D, quit or exit ends it.

Options:
  -e LINE          run LINE (may be given more than once)
  -i               run the -e lines and FILEs, then start the terminal
                   calculator with the state they left
  --plain          output commands write numbers without commas and
                   without the + sign (1234, -1234)
  --gui            start the window
  --tty            start the terminal calculator even when a display is
                   available
  --threads N      share the largest products among N threads (1 to 256;
                   by default QUELBRIM_THREADS, else every processor the
                   process may use); the results are the same for any N
  --commands [NAME]  show the reference of every command, or of NAME
  --help           show this help and exit
  --version        show the version and exit

Memory: a line that would need more memory than the calculator may use
fails with a " Heap: in ..." text. By default it may use three quarters of
the physical memory, less when the process's control group or its
address-space limit allows less; QUELBRIM_MEMORY=SIZE (bytes, or with K, M,
G or T) sets the amount.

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
The manual page quelbrim(1) and docs/commands.md tell the whole language.
)";

// A lone "-" is too short to be an option and so passes as a FILE, which stands for standard
// input.
bool IsOption(std::string_view arg) { return arg.size() > 1 && arg[0] == '-'; }

}  // namespace

// An empty error means success. After a failure the options hold just what was read before it, so
// a caller must test error first.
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
    // After "--" even "-x" is a FILE.
    if (only_files || !IsOption(arg)) {
      o.files.emplace_back(arg);
    } else if (arg == "--") {
      only_files = true;
    } else if (arg == "-e") {
      // The next argument is taken whatever it looks like, so "-e --help" runs "--help" as a LINE.
      if (i + 1 >= argc) return fail("option '-e' needs a LINE");
      o.lines.emplace_back(argv[++i]);
    } else if (arg.substr(0, 2) == "-e") {
      // The joined form: "-e5" runs "5". Every other argument that begins with "-e" ends up here,
      // so a new option with that start must be tested earlier.
      o.lines.emplace_back(arg.substr(2));
    } else if (arg == "--gui" || arg == "--tty") {
      Options::Front front = arg == "--gui" ? Options::Front::kWindow
                                            : Options::Front::kTerminal;
      // Repeating the same choice is accepted; only the opposite one fails.
      if (o.front != Options::Front::kChoose && o.front != front) {
        return fail("options '--gui' and '--tty' exclude each other");
      }
      o.front = front;
    } else if (arg == "-i") {
      o.interactive = true;
    } else if (arg == "--plain") {
      o.plain = true;
    } else if (arg == "--commands") {
      o.commands = true;
      // NAME is optional, so the next argument is taken only when it does not look like an option:
      // "--commands add" names add, while "--commands --plain" leaves the name empty and sets
      // plain. A name that begins with "-" and has more characters needs the "=" form below.
      if (i + 1 < argc && !IsOption(argv[i + 1])) o.command_name = argv[++i];
    } else if (arg.substr(0, 11) == "--commands=") {
      o.commands = true;
      o.command_name = arg.substr(11);
    } else if (arg == "--threads") {
      if (i + 1 >= argc) return fail("option '--threads' needs a number N");
      // Zero marks a rejected number here and, in main, an option not given, so it cannot be a
      // valid count.
      o.threads = limbs::ParseThreads(argv[++i]);
      if (o.threads == 0) {
        return fail("option '--threads' needs a number from 1 to " +
                    std::to_string(limbs::Workers::kMaxThreads));
      }
    } else if (arg == "--help" || arg == "-h") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else {
      return fail("unknown option '" + std::string(arg) + "'");
    }
  }
  // Requests for information skip the combination checks, but a bad argument has already failed in
  // the loop.
  if (o.InfoOnly()) return parsed;
  if (o.interactive && o.front != Options::Front::kChoose) {
    return fail("option '-i' starts the terminal calculator; it takes no '--gui' or '--tty'");
  }
  if (o.interactive) {
    for (const std::string& file : o.files) {
      if (file == "-") return fail("option '-i' reads no FILE '-': standard input is the terminal");
    }
    return parsed;
  }
  // With -i already returned, a front end named here would leave the lines and FILEs without a
  // run.
  if (o.front != Options::Front::kChoose && o.HasBatchInput()) {
    return fail(std::string(o.front == Options::Front::kWindow ? "'--gui'" : "'--tty'") +
                " takes no -e LINE or FILE (-i runs them, then the terminal calculator)");
  }
  // Without --gui, --plain passes, and main then does not open the window by itself.
  if (o.plain && o.front == Options::Front::kWindow) {
    return fail("option '--plain' is for batch runs and the terminal calculator");
  }
  return parsed;
}

// The view points at a literal that lives as long as the program.
std::string_view HelpText() { return kHelp; }

std::string VersionText() { return std::string("quelbrim ") + QB_VERSION + "\n"; }

}  // namespace quelbrim::cli
