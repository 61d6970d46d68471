#include "cli/sources.h"

#include "cli/interrupts.h"

#include <cstring>

#include "cli/stream_io.h"

namespace quelbrim::cli {
namespace {

constexpr std::string_view kStdinName = "standard input";

// A FILE's path as messages about the whole file show it.
std::string Quoted(const std::string& path) { return "'" + path + "'"; }

std::string CannotRead(const std::string& shown_name, int code) {
  return "cannot read " + shown_name + ": " + std::strerror(code);
}

// Opens a FILE for reading; a folder counts as unreadable too.
std::FILE* OpenForReading(const std::string& path, std::string& error) {
  int code = 0;
  std::FILE* f = OpenTextFile(path, code);
  if (f == nullptr) error = CannotRead(Quoted(path), code);
  return f;
}

}  // namespace

bool SourceRunner::CheckFiles(const std::vector<std::string>& files, std::string& error) {
  for (const std::string& path : files) {
    if (path == "-") continue;
    std::FILE* f = OpenForReading(path, error);
    if (f == nullptr) return false;
    std::fclose(f);
  }
  return true;
}

std::optional<int> SourceRunner::RunLines(const std::vector<std::string>& lines) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (std::optional<int> end =
            RunOne(line, "-e " + std::to_string(i + 1), line.size() > kTextLimit)) {
      return end;
    }
  }
  return std::nullopt;
}

std::optional<int> SourceRunner::RunFiles(const std::vector<std::string>& files) {
  for (const std::string& path : files) {
    if (std::optional<int> end = RunFile(path)) return end;
  }
  return std::nullopt;
}

std::optional<int> SourceRunner::RunStandardInput() {
  return RunStream(stdin_lines_, std::string(kStdinName), std::string(kStdinName));
}

std::optional<int> SourceRunner::RunFile(const std::string& path) {
  if (path == "-") return RunStandardInput();
  std::string error;
  std::FILE* f = OpenForReading(path, error);
  if (f == nullptr) {
    ReportError(error);
    return kUnreadable;
  }
  // A FILE ends at a Ctrl-Z character, as a script that SCR runs does.
  LineReader lines(f, kTextLimit, true);
  std::optional<int> end = RunStream(lines, path, Quoted(path));
  std::fclose(f);
  return end;
}

std::optional<int> SourceRunner::RunStream(LineReader& lines, const std::string& where,
                                           const std::string& shown_name) {
  std::string line;
  while (lines.Next(line)) {
    // The reader's own count: on standard input, the lines KEY read count too.
    if (std::optional<int> end =
            RunOne(line, where + ":" + std::to_string(lines.LineNumber()), lines.Cut())) {
      return end;
    }
  }
  if (Stopped()) return Interrupted();
  if (lines.Failed()) {
    ReportError(CannotRead(shown_name, lines.ErrorNumber()));
    return kUnreadable;
  }
  return std::nullopt;
}

std::optional<int> SourceRunner::RunOne(std::string_view line, const std::string& where,
                                        bool cut) {
  if (cut) {
    ReportError(where + ": warning: the line is longer than " + std::to_string(kTextLimit) +
                " characters; only its first " + std::to_string(kTextLimit) + " run");
  }
  if (Stopped()) return Interrupted();
  LineOutcome out = Watched(line);
  if (Stopped() && out.kind != LineOutcome::kHalted) return Interrupted();
  switch (out.kind) {
    case LineOutcome::kDone:
      return std::nullopt;
    case LineOutcome::kFailed:
      break;
    case LineOutcome::kAbandoned:
      ReportError(out.error);
      break;
    case LineOutcome::kHalted:
      halted_ = true;
      return kAllRan;
  }
  ReportError(where + ": the line failed");
  return kLineFailed;
}

LineOutcome SourceRunner::Watched(std::string_view line) {
  if (watch_ != nullptr) watch_->LineStarted();
  LineOutcome out = session_.RunLine(line);
  if (watch_ != nullptr) watch_->LineEnded();
  return out;
}

bool SourceRunner::Stopped() const { return stop_on_signal_ && InterruptRoute::Requested(); }

// A signal ended the run: the line it stopped has failed with its trail;
// one that came between lines stopped the run before the next.
int SourceRunner::Interrupted() {
  ReportError("interrupted");
  return kLineFailed;
}

}  // namespace quelbrim::cli
