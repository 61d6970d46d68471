// The hop of a line onto the machine's line thread (rpn/line_thread.h).
//
// While the line runs there, the Console's sink and the keyboard are reached
// through stand-ins: the sink's writes go straight through (the caller waits,
// so nothing races, and a stream or a memo mirror may be written from any
// thread), while the "See Console" notice and KEY's reads are made on the
// calling thread, where a window shows its modal box and a terminal edits.
#include <functional>
#include <optional>
#include <string>

#include "engine/build_flavour.h"
#include "rpn/machine.h"

namespace quelbrim {
namespace {

// Stack bytes one nesting level may take (a run of a word, a text, a script
// line), with room to spare; sanitizers make every frame larger.
constexpr std::size_t kBytesPerLevel = kSanitizedBuild ? 8 * 1024 : 2 * 1024;
// For the engine's routines at the deepest level and the stack watch's margin.
constexpr std::size_t kStackHeadroom = 16u << 20;

class CallerSink final : public ConsoleSink {
 public:
  CallerSink(ConsoleSink& inner, LineThread& thread) : inner_(inner), thread_(thread) {}
  void Appended(std::string_view text) override { inner_.Appended(text); }
  void LineBegun() override { inner_.LineBegun(); }
  void FirstLineDropped() override { inner_.FirstLineDropped(); }
  void Notice(std::string_view text) override {
    thread_.OnCaller([&] { inner_.Notice(text); });
  }

 private:
  ConsoleSink& inner_;
  LineThread& thread_;
};

class CallerKeyboard final : public Keyboard {
 public:
  CallerKeyboard(Keyboard& inner, LineThread& thread) : inner_(inner), thread_(thread) {}
  std::string ReadLine(std::string_view prompt) override {
    std::string line;
    thread_.OnCaller([&] { line = inner_.ReadLine(prompt); });
    return line;
  }

 private:
  Keyboard& inner_;
  LineThread& thread_;
};

// Puts the stand-ins in place for the length of a scope.
class CallerRoutes {
 public:
  CallerRoutes(Console& console, Keyboard*& keyboard, LineThread& thread)
      : console_(console),
        sink_(console.Sink()),
        keyboard_slot_(keyboard),
        keyboard_(keyboard),
        caller_keyboard_(*keyboard, thread) {
    if (sink_ != nullptr) {
      caller_sink_.emplace(*sink_, thread);
      console_.SetSink(&*caller_sink_);
    }
    keyboard_slot_ = &caller_keyboard_;
  }
  ~CallerRoutes() {
    if (sink_ != nullptr) console_.SetSink(sink_);
    keyboard_slot_ = keyboard_;
  }
  CallerRoutes(const CallerRoutes&) = delete;
  CallerRoutes& operator=(const CallerRoutes&) = delete;

 private:
  Console& console_;
  ConsoleSink* sink_;
  Keyboard*& keyboard_slot_;
  Keyboard* keyboard_;
  std::optional<CallerSink> caller_sink_;
  CallerKeyboard caller_keyboard_;
};

}  // namespace

std::size_t Machine::LineStackBytes() const {
  std::size_t levels = depth_limit_ > 0 ? static_cast<std::size_t>(depth_limit_) : 1;
  return levels * kBytesPerLevel + kStackHeadroom;
}

void Machine::RunOnLineThread(const std::function<void()>& body) {
  line_thread_->Run(LineStackBytes(), body, LineThread::Signals::kToThread);
}

bool Machine::RunOnLineThread(std::string_view text, DataStack& stack) {
  if (line_thread_->OnThread()) return RunOutermost(text, stack);
  bool ok = false;
  CallerRoutes routes(console_, keyboard_, *line_thread_);
  line_thread_->Run(LineStackBytes(), [&] { ok = RunOutermost(text, stack); });
  return ok;
}

}  // namespace quelbrim
