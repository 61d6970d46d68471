#include "cli/batch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

#include "app/session.h"
#include "cli/stream_io.h"
#include "console/text_file.h"
#include "engine/errors.h"

namespace quelbrim::cli {
namespace {

constexpr int kAllRan = 0;
constexpr int kLineFailed = 1;
constexpr int kUnreadable = 2;

constexpr std::string_view kStdinName = "standard input";

// A FILE's path as messages show it.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string CannotRead(const std::string& shown_name, int code) {
  return "cannot read " + shown_name + ": " + std::strerror(code);
}

// Opens a FILE for reading; a directory counts as unreadable too.
std::FILE* OpenForReading(const std::string& path, std::string& error) {
  int code = 0;
  std::FILE* f = OpenTextFile(path, code);
  if (f == nullptr) error = CannotRead(Quoted(path), code);
  return f;
}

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
    if (!CheckFiles(options, error)) {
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
    return Finish(RunSources(options));
  }

 private:
  // Every FILE must be readable before any line runs.
  static bool CheckFiles(const Options& options, std::string& error) {
    for (const std::string& path : options.files) {
      if (path == "-") continue;
      std::FILE* f = OpenForReading(path, error);
      if (f == nullptr) return false;
      std::fclose(f);
    }
    return true;
  }

  int RunSources(const Options& options) {
    for (const std::string& line : options.lines) {
      if (std::optional<int> end = RunOne(line)) return *end;
    }
    if (!options.HasBatchInput()) return RunStream(stdin_lines_, std::string(kStdinName));
    for (const std::string& path : options.files) {
      if (std::optional<int> end = RunFile(path)) return *end;
    }
    return kAllRan;
  }

  std::optional<int> RunFile(const std::string& path) {
    if (path == "-") {
      int status = RunStream(stdin_lines_, std::string(kStdinName));
      if (status != kAllRan || halted_) return status;
      return std::nullopt;
    }
    std::string error;
    std::FILE* f = OpenForReading(path, error);
    if (f == nullptr) {
      ReportError(error);
      return kUnreadable;
    }
    LineReader lines(f, kTextLimit);
    int status = RunStream(lines, Quoted(path));
    std::fclose(f);
    if (status != kAllRan || halted_) return status;
    return std::nullopt;
  }

  // Runs every line of a stream (`name` as messages show it); the exit
  // status when the run must end there, else kAllRan.
  int RunStream(LineReader& lines, const std::string& name) {
    std::string line;
    while (lines.Next(line)) {
      if (std::optional<int> end = RunOne(line)) return *end;
    }
    if (lines.Failed()) {
      ReportError(CannotRead(name, lines.ErrorNumber()));
      return kUnreadable;
    }
    return kAllRan;
  }

  // Runs one line; the exit status when the run ends with it.
  std::optional<int> RunOne(std::string_view line) {
    LineOutcome out = session_->RunLine(line);
    switch (out.kind) {
      case LineOutcome::kDone:
        return std::nullopt;
      case LineOutcome::kFailed:
        return kLineFailed;
      case LineOutcome::kAbandoned:
        ReportError(out.error);
        return kLineFailed;
      case LineOutcome::kHalted:
        halted_ = true;
        return kAllRan;
    }
    return kLineFailed;
  }

  // Ends the last Console line on standard output and checks that all of
  // it got out.
  int Finish(int status) {
    if (!console_.LastLine().empty()) std::fputc('\n', stdout);
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
      int code = errno != 0 ? errno : EIO;
      std::fprintf(stderr, "quelbrim: cannot write standard output: %s\n", std::strerror(code));
      if (status == kAllRan) status = kLineFailed;
    }
    return status;
  }

  Console console_;
  StreamSink sink_;
  LineReader stdin_lines_;
  StreamKeyboard keyboard_;
  std::optional<Session> session_;
  bool halted_ = false;
};

}  // namespace

int RunBatch(const Options& options) {
  BatchRun run;
  return run.Run(options);
}

}  // namespace quelbrim::cli
