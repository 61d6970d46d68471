#include "cli/batch.h"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/session.h"
#include "cli/interrupts.h"
#include "cli/sources.h"
#include "cli/stream_io.h"
#include "console/text_file.h"
#include "engine/errors.h"

namespace quelbrim::cli {
namespace {

// One batch run: the calculator, its Console on standard output, and the
// reader of standard input that the script (when it is the source) and KEY
// share, so that KEY reads the line after its own.
class BatchRun {
 public:
  BatchRun()
      : sink_(stdout, false),
        stdin_lines_(stdin, kTextLimit),
        keyboard_(stdin_lines_, stdout) {
    console_.SetSink(&sink_);
  }
  ~BatchRun() { console_.SetSink(nullptr); }

  int Run(const Options& options) {
    std::string error;
    if (!SourceRunner::CheckFiles(options.files, error)) {
      ReportError(error);
      return kUnreadable;
    }
    try {
      session_.emplace(console_);
    } catch (const RunTimeError& e) {
      ReportError(std::string("cannot start: ") + e.what());
      return kLineFailed;
    }
    session_->machine().SetKeyboard(keyboard_);
    session_->display().SetPlainNumbers(options.plain);
    // A signal to stop fails the running line (its trail says so) and ends
    // the run; what the Console wrote is on standard output before the end.
    InterruptRoute route(session_->machine().engine(), {SIGINT, SIGTERM, SIGHUP},
                         InterruptRoute::Reads::kInterrupt);
    // The whole run on the machine's line thread: no hop per line.
    int status = kLineFailed;
    session_->machine().RunOnLineThread([&] { status = RunSources(options); });
    return Finish(status);
  }

 private:
  int RunSources(const Options& options) {
    SourceRunner runner(*session_, stdin_lines_);
    runner.StopOnSignal();
    std::optional<int> end = runner.RunLines(options.lines);
    if (!end) end = options.HasBatchInput() ? runner.RunFiles(options.files)
                                            : runner.RunStandardInput();
    return end.value_or(kAllRan);
  }

  // Ends the last Console line on standard output and checks that all of
  // it got out.
  int Finish(int status) {
    if (!console_.LastLine().empty()) std::fputc('\n', stdout);
    if (!FlushStandardOutput() && status == kAllRan) status = kLineFailed;
    return status;
  }

  Console console_;
  StreamSink sink_;
  LineReader stdin_lines_;
  StreamKeyboard keyboard_;
  std::optional<Session> session_;
};

}  // namespace

int RunBatch(const Options& options) {
  BatchRun run;
  return run.Run(options);
}

}  // namespace quelbrim::cli
