// quelbrim: picks the front end from the command line and the standard
// input, then runs it.
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "cli/batch.h"
#include "cli/options.h"
#include "cli/stream_io.h"
#include "cli/terminal.h"
#include "cli/window.h"

namespace cli = quelbrim::cli;
using Front = cli::Options::Front;

namespace {

constexpr int kUsageError = 2;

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

// Loops make and drop records of the same large size at every step: keep
// freed memory for the next one instead of giving it back to the system and
// faulting it in again.
void KeepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  KeepFreedMemory();
  cli::ParsedCommandLine parsed = cli::ParseCommandLine(argc, argv);
  if (!parsed.error.empty()) {
    cli::ReportError(parsed.error);
    std::fprintf(stderr, "%s\n", std::string(cli::kTryHelp).c_str());
    return kUsageError;
  }
  const cli::Options& options = parsed.options;
  if (options.help) {
    std::fputs(std::string(cli::HelpText()).c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(cli::VersionText().c_str(), stdout);
    return 0;
  }
  if (options.front == Front::kWindow) return WindowAsked();
  bool choose = options.front == Front::kChoose;
  if (options.HasBatchInput() || (choose && isatty(STDIN_FILENO) != 1)) {
    return cli::RunBatch(options);
  }
  if (choose && cli::DisplayAvailable()) {
    std::string program = cli::WindowProgram();
    if (!program.empty()) {
      // Returns only when the window could not start.
      cli::ReportError(cli::StartWindow(program) + "; the terminal calculator runs instead");
    }
  }
  return cli::RunTerminal(argv[0]);
}
