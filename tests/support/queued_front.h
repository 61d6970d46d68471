// A front thread for tests of code that runs lines on a thread of their own:
// tasks posted from any thread wait in a queue until the test's thread runs
// them, as an event loop would.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "app/line_runner.h"

namespace quelbrim::testing {

class QueuedFront : public FrontThread {
 public:
  void Post(std::function<void()> task) override;
  // Runs posted tasks until `done` holds with nothing queued; false when
  // that has not come after `limit`.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
  // How many tasks wait.
  std::size_t Queued();

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> tasks_;
};

}  // namespace quelbrim::testing
