#include "cli/terminal.h"

#include <signal.h>

#include <atomic>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "app/banner.h"
#include "app/session.h"
#include "cli/line_editor.h"
#include "cli/stream_io.h"
#include "engine/errors.h"

namespace quelbrim::cli {
namespace {

constexpr std::string_view kPrompt = "> ";
constexpr std::string_view kHint =
    "Enter runs a line, Ctrl-C interrupts it, Ctrl-D quits; quelbrim --help has a tour.";
// How many Datums from the top the stack summary shows.
constexpr std::size_t kSummaryEntries = 5;

// The engine whose running line Ctrl-C interrupts. The handler does nothing
// but set the engine's atomic interrupt flag.
std::atomic<Engine*> g_interrupt_target{nullptr};
static_assert(std::atomic<Engine*>::is_always_lock_free);

void OnInterrupt(int) {
  if (Engine* engine = g_interrupt_target.load(std::memory_order_relaxed)) {
    engine->RequestInterrupt();
  }
}

// Routes SIGINT to the engine for as long as it lives.
class InterruptRoute {
 public:
  explicit InterruptRoute(Engine& engine) {
    g_interrupt_target.store(&engine);
    struct sigaction sa {};
    sa.sa_handler = &OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGINT, &sa, &previous_);
  }
  ~InterruptRoute() {
    sigaction(SIGINT, &previous_, nullptr);
    g_interrupt_target.store(nullptr);
  }
  InterruptRoute(const InterruptRoute&) = delete;
  InterruptRoute& operator=(const InterruptRoute&) = delete;

 private:
  struct sigaction previous_ {};
};

// KEY in the terminal: its prompt and line go through the line editor. The
// end of input is an empty line. Ctrl-C there interrupts the running line:
// the line handed back has an atom, before which the executor meets the
// interrupt and fails with its trail.
class EditorKeyboard : public Keyboard {
 public:
  EditorKeyboard(LineEditor& editor, StreamSink& sink, Session& session)
      : editor_(editor), sink_(sink), session_(session) {}

  std::string ReadLine(std::string_view prompt) override {
    sink_.EndLine();
    std::string line;
    if (editor_.Read(prompt, line) == LineEditor::Status::kCancelled) {
      session_.RequestInterrupt();
      return "nop";
    }
    return line;
  }

 private:
  LineEditor& editor_;
  StreamSink& sink_;
  Session& session_;
};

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
  explicit TerminalRun(const char* program) : sink_(stdout, true), editor_(program) {
    console_.SetSink(&sink_);
  }
  ~TerminalRun() { console_.SetSink(nullptr); }

  int Run() {
    try {
      session_.emplace(console_);
    } catch (const RunTimeError& e) {
      ReportError(std::string("cannot start: ") + e.what());
      return 1;
    }
    AddBanner(console_);
    ShowBanner(console_);
    EditorKeyboard keyboard(editor_, sink_, *session_);
    session_->machine().SetKeyboard(keyboard);
    InterruptRoute route(session_->machine().engine());
    int status = Loop();
    session_->machine().SetKeyboard(NoKeyboard());
    return status;
  }

 private:
  int Loop() {
    std::string line;
    for (;;) {
      sink_.EndLine();
      LineEditor::Status status = editor_.Read(kPrompt, line);
      if (status == LineEditor::Status::kEnd) return 0;
      if (status == LineEditor::Status::kCancelled) continue;
      if (!line.empty()) editor_.Remember(line);
      LineOutcome out = session_->RunLine(line);
      sink_.EndLine();
      if (out.kind == LineOutcome::kHalted) return 0;
      if (out.kind == LineOutcome::kAbandoned) ReportError(out.error);
      ShowStack(*session_);
    }
  }

  Console console_;
  StreamSink sink_;
  LineEditor editor_;
  std::optional<Session> session_;
};

}  // namespace

int RunTerminal(const char* program) {
  // Multibyte characters are edited as characters; the calculator sees bytes.
  std::setlocale(LC_CTYPE, "");
  TerminalRun run(program);
  return run.Run();
}

}  // namespace quelbrim::cli
