/*
 * Keeps posted tasks in a mutex-guarded queue and runs them on the thread that calls RunUntil.
 */
#include "tests/support/queued_front.h"

namespace quelbrim::testing {

void QueuedFront::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  posted_.notify_all();
}

std::size_t QueuedFront::Queued() {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

bool QueuedFront::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(mutex_);
      if (!tasks_.empty()) {
        task = std::move(tasks_.front());
        tasks_.pop_front();
      }
    }
    // The task runs with the mutex released, so it may Post() more. `done` is asked only once the
    // queue was found empty.
    if (task) {
      task();
      continue;
    }
    if (done()) return true;  // outside the lock: `done` may look at the queue
    std::unique_lock lock(mutex_);
    if (!posted_.wait_until(lock, deadline, [this] { return !tasks_.empty(); })) {
      lock.unlock();
      // A last look, since `done` may have become true without a post to wake the wait.
      return done();
    }
  }
}

}  // namespace quelbrim::testing
