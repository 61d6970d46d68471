#include "cli/terminal.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/banner.h"
#include "app/session.h"
#include "cli/completion.h"
#include "cli/interrupts.h"
#include "cli/history_file.h"
#include "cli/line_editor.h"
#include "cli/running_indicator.h"
#include "cli/sources.h"
#include "cli/stream_io.h"
#include "cli/terminal_help.h"
#include "engine/errors.h"

namespace quelbrim::cli {
namespace {

constexpr std::string_view kPrompt = "> ";
constexpr std::string_view kHint =
    "Enter runs a line, Ctrl-C interrupts it, Ctrl-D or quit ends; ? lists the commands.";
// How many Datums from the top the stack summary shows.
constexpr std::size_t kSummaryEntries = 5;

// KEY in the terminal: its prompt and line go through the line editor. The
// end of input is an empty line. Ctrl-C there interrupts the running line:
// the line handed back has an atom, before which the executor meets the
// interrupt and fails with its trail.
class EditorKeyboard : public Keyboard {
 public:
  EditorKeyboard(LineEditor& editor, StreamSink& sink, Session& session,
                 RunningIndicator* indicator)
      : editor_(editor), sink_(sink), session_(session), indicator_(indicator) {}

  std::string ReadLine(std::string_view prompt) override {
    if (indicator_ != nullptr) indicator_->Pause();
    sink_.EndLine();
    std::string line;
    LineEditor::Status status = editor_.Read(prompt, line);
    if (indicator_ != nullptr) indicator_->Resume();
    if (status == LineEditor::Status::kCancelled) {
      session_.RequestInterrupt();
      return "nop";
    }
    return line;
  }

 private:
  LineEditor& editor_;
  StreamSink& sink_;
  Session& session_;
  RunningIndicator* indicator_;
};

// A line that is exactly one of these ends the calculator, as Ctrl-D does.
bool EndAsked(const std::string& line) { return line == "quit" || line == "exit"; }

void ShowBanner(const Console& console) {
  std::printf("%s\n", CaptionText().c_str());
  // Every Console line but the empty last one, which writing extends.
  const auto& lines = console.Lines();
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) std::printf("%s\n", lines[i].c_str());
  std::printf("%.*s\n", static_cast<int>(kHint.size()), kHint.data());
  std::fflush(stdout);
}

void ShowStack(Session& session) {
  for (const std::string& line : session.StackSummary(kSummaryEntries)) {
    std::printf("  %s\n", line.c_str());
  }
  std::fflush(stdout);
}

class TerminalRun {
 public:
  TerminalRun(const char* program, const Options& options)
      : options_(options), sink_(stdout, true), editor_(program),
        stdin_lines_(stdin, kTextLimit) {
    // The indicator only where a person watches: never when standard
    // output is a file or a pipe.
    if (isatty(STDOUT_FILENO) == 1) {
      indicator_ = std::make_unique<RunningIndicator>(stdout);
      indicated_sink_ = std::make_unique<IndicatedSink>(sink_, *indicator_);
      console_.SetSink(indicated_sink_.get());
    } else {
      console_.SetSink(&sink_);
    }
  }
  ~TerminalRun() { console_.SetSink(nullptr); }

  int Run() {
    std::string error;
    if (!SourceRunner::CheckFiles(options_.files, error)) {
      ReportError(error);
      return kUnreadable;
    }
    try {
      session_.emplace(console_);
    } catch (const RunTimeError& e) {
      ReportError(std::string("cannot start: ") + e.what());
      return 1;
    }
    session_->display().SetPlainNumbers(options_.plain);
    if (indicator_ != nullptr) indicator_->Watch(&session_->machine().engine().progress());
    AddBanner(console_);
    ShowBanner(console_);
    EditorKeyboard keyboard(editor_, sink_, *session_, indicator_.get());
    session_->machine().SetKeyboard(keyboard);
    editor_.SetCompleter([this](std::string_view word) {
      return CompletionsFor(session_->machine(), word);
    });
    LoadTheHistory();
    runner_.emplace(*session_, stdin_lines_, indicator_.get());
    InterruptRoute route(session_->machine().engine(), {SIGINT},
                         InterruptRoute::Reads::kRestart);
    int status = RunStartLines() ? Loop() : 0;
    session_->machine().SetKeyboard(NoKeyboard());
    return status;
  }

 private:
  // -i: the -e lines and FILEs first; false when hlt ended the program.
  bool RunStartLines() {
    if (!options_.HasBatchInput()) return true;
    // A failing line ends the start (its note is out); the prompt follows.
    if (!runner_->RunLines(options_.lines)) runner_->RunFiles(options_.files);
    sink_.EndLine();
    if (runner_->Halted()) return false;
    ShowStack(*session_);
    return true;
  }

  int Loop() {
    std::string line, help_name;
    for (;;) {
      sink_.EndLine();
      LineEditor::Status status = editor_.Read(kPrompt, line);
      if (status == LineEditor::Status::kEnd) return 0;
      if (status == LineEditor::Status::kCancelled) continue;
      if (EndAsked(line)) return 0;
      if (!line.empty()) Remember(line);
      if (HelpAsked(line, help_name)) {
        ShowHelp(help_name, session_->machine());
        continue;
      }
      LineOutcome out = runner_->RunTyped(line);
      sink_.EndLine();
      if (out.kind == LineOutcome::kHalted) return 0;
      if (out.kind == LineOutcome::kAbandoned) ReportError(out.error);
      ShowStack(*session_);
    }
  }

  void LoadTheHistory() {
    history_path_ = HistoryPath();
    if (history_path_.empty()) return;
    for (const std::string& line : LoadHistory(history_path_)) editor_.Remember(line);
  }

  // Adds the line to the history and saves it, so that a crash loses
  // nothing; a history that cannot be saved is reported once.
  void Remember(const std::string& line) {
    editor_.Remember(line);
    if (history_path_.empty()) return;
    std::string error;
    if (!SaveHistory(history_path_, editor_.History(), error) && !history_error_shown_) {
      ReportError(error);
      history_error_shown_ = true;
    }
  }

  const Options& options_;
  Console console_;
  StreamSink sink_;
  LineEditor editor_;
  LineReader stdin_lines_;
  std::unique_ptr<RunningIndicator> indicator_;
  std::unique_ptr<IndicatedSink> indicated_sink_;
  std::optional<Session> session_;
  std::optional<SourceRunner> runner_;
  std::string history_path_;
  bool history_error_shown_ = false;
};

}  // namespace

int RunTerminal(const char* program, const Options& options) {
  // Multibyte characters are edited as characters; the calculator sees bytes.
  std::setlocale(LC_CTYPE, "");
  TerminalRun run(program, options);
  return run.Run();
}

}  // namespace quelbrim::cli
