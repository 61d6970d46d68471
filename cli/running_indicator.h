// Shows on the terminal that a line is running: from one second after the
// line starts, "[running 3 s]" at the cursor ("[running 3 s, 45%]" while
// work of known size runs), renewed as it changes, and
// erased (by backspaces, so that it works on any terminal and leaves a
// half-written Console line as it was) before anything else is written and
// when the line ends. A thread of its own draws it; the Console's writes
// hold it off while they write.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "cli/line_watch.h"
#include "console/console.h"
#include "engine/progress.h"

namespace quelbrim::cli {

class RunningIndicator : public LineWatch {
 public:
  explicit RunningIndicator(std::FILE* out);
  ~RunningIndicator();
  RunningIndicator(const RunningIndicator&) = delete;
  RunningIndicator& operator=(const RunningIndicator&) = delete;

  void LineStarted() override;
  void LineEnded() override;
  // The progress shown after the elapsed time, ", 45%", while work of known
  // size runs (not owned; null shows none).
  void Watch(const Progress* progress);
  // While a line waits for the keyboard (KEY) nothing is shown.
  void Pause();
  void Resume();

  // Erases what is shown and keeps the indicator from drawing for as long
  // as the lock is held: for writing to the same stream.
  std::unique_lock<std::mutex> Hold();

 private:
  void Loop();
  void EraseLocked();
  void DrawLocked();

  std::FILE* out_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool running_ = false;
  bool paused_ = false;
  bool quit_ = false;
  std::chrono::steady_clock::time_point start_;
  std::size_t shown_ = 0;  // characters of the indicator on the screen
  std::string drawn_;
  const Progress* progress_ = nullptr;
  std::thread thread_;
};

// A Console sink that erases the indicator before each write of the sink
// it passes the writes to.
class IndicatedSink : public ConsoleSink {
 public:
  IndicatedSink(ConsoleSink& sink, RunningIndicator& indicator)
      : sink_(sink), indicator_(indicator) {}
  void Appended(std::string_view text) override {
    auto hold = indicator_.Hold();
    sink_.Appended(text);
  }
  void LineBegun() override {
    auto hold = indicator_.Hold();
    sink_.LineBegun();
  }

 private:
  ConsoleSink& sink_;
  RunningIndicator& indicator_;
};

}  // namespace quelbrim::cli
