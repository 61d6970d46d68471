// A small pool of worker threads for the limb kernels.
//
// ForEach(n, body) runs body(0) .. body(n - 1) on the pool's threads and on
// the calling thread, and returns when every call has ended: no work of an
// operation is left running after the operation returns. The threads are
// started on the first ForEach that can use them and wait, idle, between
// calls; they end with the pool. With one thread (or when ForEach is
// called from inside a body) the calls run in order on the calling thread,
// so one thread behaves exactly as a program without the pool.
//
// The bodies of one ForEach must write disjoint data. An exception thrown
// by a body (a refused scratch block, a stop) makes the calls not yet begun
// be skipped; ForEach rethrows the first such exception once every call
// that did begin has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace quelbrim::limbs {

class Workers {
 public:
  // At most kMaxThreads threads; 0 counts as 1.
  static constexpr unsigned kMaxThreads = 256;
  explicit Workers(unsigned threads = 1);
  ~Workers();
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  unsigned Threads() const { return threads_; }
  // Changes the number of threads; the running ones end first. Not while a
  // ForEach runs.
  void SetThreads(unsigned threads);

  template <class F>
  void ForEach(std::size_t n, F&& body) {
    using Body = std::remove_reference_t<F>;
    auto call = [](void* f, std::size_t i) { (*static_cast<Body*>(f))(i); };
    Run(n, call, const_cast<void*>(static_cast<const void*>(&body)));
  }

 private:
  using Call = void (*)(void*, std::size_t);
  struct Job {
    Call call = nullptr;
    void* body = nullptr;
    std::size_t count = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> ended{0};  // calls that have ended
    std::atomic<unsigned> active{0};    // pool threads inside the job
    std::exception_ptr error;  // the first exception, under mutex_
    bool Finished() const {
      return ended.load(std::memory_order_acquire) == count &&
             active.load(std::memory_order_acquire) == 0;
    }
  };

  void Run(std::size_t n, Call call, void* body);
  void RunInline(std::size_t n, Call call, void* body);
  void Start();
  void Stop();
  void Serve();
  // Takes calls of the job until none is left; returns how many it ran.
  std::size_t Drain(Job& job);

  unsigned threads_;
  std::vector<std::thread> pool_;
  std::mutex mutex_;
  std::condition_variable wake_;   // a new job, or the end
  std::condition_variable done_;   // a call of the job ended
  // Threads waiting for a job, or for the end of one, first spin for about
  // this many rounds (a fraction of a millisecond) and then sleep: the
  // jobs of one product follow each other closely.
  static constexpr int kSpinRounds = 1 << 12;
  Job* job_ = nullptr;                        // under mutex_
  std::atomic<unsigned long> generation_{0};  // counts the jobs; set under mutex_
  std::atomic<bool> quit_{false};             // set under mutex_
  std::atomic<bool> busy_{false};             // a ForEach is running
};

// The thread count a process starts with: QUELBRIM_THREADS when it holds a
// number from 1 to Workers::kMaxThreads, otherwise the number of processors
// the process may run on (its CPU affinity).
unsigned DefaultThreads();
// The thread count from a text ("1" .. "256"), or 0 when it is not one.
unsigned ParseThreads(const char* text);

}  // namespace quelbrim::limbs
