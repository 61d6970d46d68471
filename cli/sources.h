// The lines the command line names (every -e LINE, then every FILE, "-"
// standing for standard input), run in order on one session, for batch mode
// and for the start of `quelbrim -i`. Standard output gets only what the
// lines write; standard error gets a note for a line that fails
// ("quelbrim: FILE:LINE: the line failed", "quelbrim: -e 2: ...") and a
// warning for a line longer than the text limit, which runs cut.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/session.h"
#include "cli/line_watch.h"
#include "console/text_file.h"

namespace quelbrim::cli {

inline constexpr int kAllRan = 0;
inline constexpr int kLineFailed = 1;
inline constexpr int kUnreadable = 2;

class SourceRunner {
 public:
  // `stdin_lines` is the reader of standard input that KEY shares; `watch`,
  // when given, is told when each line starts and ends.
  SourceRunner(Session& session, LineReader& stdin_lines, LineWatch* watch = nullptr)
      : session_(session), stdin_lines_(stdin_lines), watch_(watch) {}

  // Whether every FILE can be opened; else the message why one cannot.
  static bool CheckFiles(const std::vector<std::string>& files, std::string& error);

  // Each returns the exit status when the run must end there (a failing
  // line, hlt, a FILE that cannot be read), or nothing when all ran.
  std::optional<int> RunLines(const std::vector<std::string>& lines);
  std::optional<int> RunFiles(const std::vector<std::string>& files);
  std::optional<int> RunStandardInput();

  // Runs one line typed (the terminal), told to the watch.
  LineOutcome RunTyped(std::string_view line) { return Watched(line); }

  // Whether hlt ended the run.
  bool Halted() const { return halted_; }
  // A signal routed by an InterruptRoute ends the run (batch mode): the
  // running line fails with the interrupt's trail, no further line runs.
  void StopOnSignal() { stop_on_signal_ = true; }

 private:
  std::optional<int> RunFile(const std::string& path);
  // `where` names the stream in notes ("f.rpn", "standard input").
  std::optional<int> RunStream(LineReader& lines, const std::string& where,
                               const std::string& shown_name);
  // Runs one line; `where` is its place in notes ("-e 2", "f.rpn:3").
  std::optional<int> RunOne(std::string_view line, const std::string& where, bool cut);
  LineOutcome Watched(std::string_view line);

  Session& session_;
  LineReader& stdin_lines_;
  LineWatch* watch_;
  bool halted_ = false;
  bool stop_on_signal_ = false;
  bool Stopped() const;
  static int Interrupted();
};

}  // namespace quelbrim::cli
