// A thread of the machine's own for running lines, with a stack size the
// program chooses, so that the depth at which nesting is refused does not
// depend on the thread a front end, a test or a fuzzer happens to call from.
//
//   LineThread thread;
//   thread.Run(64 << 20, [&] { ok = machine.RunTheLine(); });
//
// Run hands the work to the thread (made on first use and kept for the next
// line, made anew when a larger stack is asked for) and waits; an exception
// the work throws is thrown again on the caller's side. Called on the thread
// itself, Run does the work directly. While the caller waits it serves
// OnCaller requests: the work can have a call made on the caller's thread
// (a modal notice of the window, a keyboard read of the terminal), since some
// front ends must do such things on their own thread.
//
// The thread blocks the asynchronous signals, so that a signal reaches the
// same thread as it would without the hop (a front end's Ctrl-C handler only
// sets the engine's interrupt flag, which the running line polls).
#pragma once

#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

namespace quelbrim {

class LineThread {
 public:
  LineThread() = default;
  ~LineThread();
  LineThread(const LineThread&) = delete;
  LineThread& operator=(const LineThread&) = delete;

  // Where the asynchronous signals go while work runs.
  enum class Signals {
    kToCaller,  // the thread keeps them blocked
    kToThread,  // the caller blocks them and the thread takes them, so that
                // a blocking read on the thread fails with EINTR
  };
  // Runs `work` on the thread, whose stack has at least `stack_bytes`; when
  // the thread cannot be made, runs it on the caller's thread instead.
  void Run(std::size_t stack_bytes, const std::function<void()>& work,
           Signals route = Signals::kToCaller);
  // From the work: runs `call` on the thread waiting in Run (directly when
  // there is none, or when called from elsewhere) and rethrows its exception.
  void OnCaller(const std::function<void()>& call);
  // Whether the calling thread is this line thread.
  bool OnThread() const;
  // The stack size of the thread made (0 before the first Run).
  std::size_t StackBytes() const { return stack_bytes_; }

 private:
  bool Start(std::size_t stack_bytes);
  void Stop();
  void Serve();
  void WaitForWork(std::unique_lock<std::mutex>& lock);
  // Wakes the other side after a change made under the lock.
  void Signal();
  // Waits under `lock` until `ready` holds; spins a little first, since a
  // hand-over (a KEY line, a notice) is usually answered at once.
  template <typename Ready>
  void Await(std::unique_lock<std::mutex>& lock, Ready ready);
  static void* Main(void* self);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::atomic<uint64_t> changes_{0};  // counts Signal calls, for the spin
  bool started_ = false;
  bool stopping_ = false;
  pthread_t thread_{};
  std::size_t stack_bytes_ = 0;
  // The work handed over and its end.
  const std::function<void()>* work_ = nullptr;
  bool work_done_ = false;
  std::exception_ptr work_error_;
  // A call the work asks the caller to make, and its end.
  bool caller_waiting_ = false;
  const std::function<void()>* call_ = nullptr;
  bool call_done_ = false;
  std::exception_ptr call_error_;
};

}  // namespace quelbrim
