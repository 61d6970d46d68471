// quelbrim: picks the front end from the command line and the standard
// input, then runs it.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/reference_text.h"
#include "cli/batch.h"
#include "cli/options.h"
#include "cli/stream_io.h"
#include "cli/terminal.h"
#include "cli/window.h"
#include "engine/process_allocator.h"

namespace cli = quelbrim::cli;
using Front = cli::Options::Front;

namespace {

constexpr int kUsageError = 2;
constexpr int kNoSuchCommand = 1;

// --gui: becomes the window, or says why it cannot.
int WindowAsked() {
  std::string program = cli::WindowProgram();
  if (program.empty()) {
    cli::ReportError("this build has no window (the terminal calculator is 'quelbrim --tty')");
  } else {
    cli::ReportError(cli::StartWindow(program));
  }
  return kUsageError;
}

// --commands [NAME]: the whole reference, or one command's.
int ShowReference(const std::string& name) {
  if (name.empty()) return cli::WriteText(quelbrim::ReferenceText());
  std::string help = quelbrim::CommandHelp(name);
  if (help.empty()) {
    cli::ReportError("no built-in command is named '" + name +
                     "' (quelbrim --commands lists them all)");
    return kNoSuchCommand;
  }
  return cli::WriteText(help);
}

// Help, version or the reference.
int ShowInfo(const cli::Options& options) {
  if (options.help) return cli::WriteText(cli::HelpText());
  if (options.version) return cli::WriteText(cli::VersionText());
  return ShowReference(options.command_name);
}

// --threads N reaches every engine (and a window started from here) as the
// environment's thread count.
void UseThreads(unsigned threads) {
  if (threads != 0) setenv("QUELBRIM_THREADS", std::to_string(threads).c_str(), 1);
}

}  // namespace

int main(int argc, char** argv) {
  quelbrim::SetUpProcessAllocator();
  cli::ParsedCommandLine parsed = cli::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) {
    cli::ReportError(parsed.error);
    std::fprintf(stderr, "%s\n", std::string(cli::kTryHelp).c_str());
    return kUsageError;
  }
  const cli::Options& options = parsed.options;
  UseThreads(options.threads);
  if (options.InfoOnly()) return ShowInfo(options);
  if (options.interactive) return cli::RunTerminal(argv[0], options);
  if (options.front == Front::kWindow) return WindowAsked();
  bool choose = options.front == Front::kChoose;
  if (options.HasBatchInput() || (choose && isatty(STDIN_FILENO) != 1)) {
    return cli::RunBatch(options);
  }
  // --plain is a setting of the stream front ends: it keeps the window shut.
  if (choose && !options.plain && cli::DisplayAvailable()) {
    std::string program = cli::WindowProgram();
    if (!program.empty()) {
      // Returns only when the window could not start.
      cli::ReportError(cli::StartWindow(program) + "; the terminal calculator runs instead");
    }
  }
  return cli::RunTerminal(argv[0], options);
}
