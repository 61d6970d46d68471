/*
 * Draws a short status text on a stream from a background thread and wipes it again. The thread
 * wakes on a timer, while callers change the line's state under the mutex that also covers
 * drawing. Code that writes to the same stream takes Hold first, so that its output and the status
 * text do not mix.
 */
#include "cli/running_indicator.h"

#include <signal.h>

#include "app/progress_text.h"

namespace quelbrim::cli {
namespace {

constexpr std::chrono::seconds kFirstShown{1};
constexpr std::chrono::milliseconds kRenewal{250};

}  // namespace

RunningIndicator::RunningIndicator(std::FILE* out) : out_(out) {
  // The thread starts with every signal blocked, so that Ctrl-C, window
  // size changes and suspension keep reaching the main thread, whose
  // handlers (the interrupt, the line editor's) expect them there.
  sigset_t all, previous;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  thread_ = std::thread([this] { Loop(); });
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

RunningIndicator::~RunningIndicator() {
  {
    // This scope must close before the join: the thread needs the mutex to come back from its wait
    // and see quit_.
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
    EraseLocked();
  }
  wake_.notify_all();
  thread_.join();
}

void RunningIndicator::Watch(const Progress* progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  progress_ = progress;
}

void RunningIndicator::LineStarted() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = true;
  paused_ = false;
  start_ = std::chrono::steady_clock::now();
}

void RunningIndicator::LineEnded() {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = false;
  EraseLocked();
}

void RunningIndicator::Pause() {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = true;
  EraseLocked();
}

void RunningIndicator::Resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  paused_ = false;
}

// The mutex is not recursive, so a holder that calls Pause or another locking method on the same
// thread would deadlock.
std::unique_lock<std::mutex> RunningIndicator::Hold() {
  std::unique_lock<std::mutex> lock(mutex_);
  EraseLocked();
  return lock;
}

void RunningIndicator::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!quit_) {
    wake_.wait_for(lock, kRenewal);
    if (!quit_ && running_ && !paused_) DrawLocked();
  }
}

void RunningIndicator::EraseLocked() {
  if (shown_ == 0) return;
  // For "[running 3 s]" shown_ is 13: 13 backspaces, 13 blanks over the text, then 13 backspaces
  // to put the cursor back.
  std::string erase(shown_, '\b');
  erase += std::string(shown_, ' ') + std::string(shown_, '\b');
  std::fputs(erase.c_str(), out_);
  std::fflush(out_);
  shown_ = 0;
}

void RunningIndicator::DrawLocked() {
  auto elapsed = std::chrono::steady_clock::now() - start_;
  if (elapsed < kFirstShown) return;
  long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(elapsed).count());
  std::string text = "[running " + std::to_string(seconds) + " s" +
                     (progress_ != nullptr ? ProgressSuffix(*progress_) : std::string()) + "]";
  // drawn_ outlives an erase, so shown_ is tested too; otherwise a wiped text that has not changed
  // would stay off the screen.
  if (shown_ > 0 && text == drawn_) return;
  EraseLocked();
  std::fputs(text.c_str(), out_);
  std::fflush(out_);
  shown_ = text.size();
  drawn_ = std::move(text);
}

}  // namespace quelbrim::cli
