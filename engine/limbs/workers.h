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
#include <cstdint>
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
  // The first `homes` calls each belong to one thread (call 0 to the
  // caller, call t to pool thread t), which runs it when it comes to the
  // job before another has taken it: the shares of a number then go to the
  // same threads from one job to the next, and each finds its share in its
  // own cache. The rest are taken in order from `next`; a home call left
  // over is taken by whichever thread has run out of calls.
  static constexpr std::size_t kMaxHomes = 64;
  struct Job {
    Call call = nullptr;
    void* body = nullptr;
    std::size_t count = 0;
    std::size_t homes = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> ended{0};  // calls that have ended
    std::exception_ptr error;  // the first exception, under mutex_
  };

  void Run(std::size_t n, Call call, void* body);
  void RunInline(std::size_t n, Call call, void* body);
  void Start();
  void Stop();
  void Serve(unsigned index, unsigned seen);
  // Waits, spinning and then asleep, until the generation differs from
  // `seen` or the pool ends; false when it ends.
  bool AwaitJob(unsigned seen);
  // Wakes up to `wanted` sleeping pool threads for a new job.
  void WakeSleepers(std::size_t wanted);
  // The calling thread waits, spinning and then asleep, for every call of
  // the job to end, and then for every pool thread to let go of it.
  void AwaitEnd(const Job& job);
  // Takes calls of the job until none is left, its home call first;
  // returns how many it ran.
  std::size_t Drain(Job& job, unsigned home);
  // Runs call i (or skips it after a failure); returns 1.
  std::size_t RunCall(Job& job, std::size_t i);

  // A job is handed over without the mutex: the caller publishes it in
  // job_ and counts the generation up; pool threads spinning on the
  // generation take calls from it at once. A pool thread counts itself in
  // inside_ before it reads job_, and the caller withdraws job_ and waits
  // for inside_ to come back to zero before the job (on its stack) ends.
  // The mutex and condition variables serve only threads that have gone
  // to sleep, and are touched only when one has (sleepers_, caller_asleep_).
  unsigned threads_;
  std::vector<std::thread> pool_;
  std::mutex mutex_;
  std::condition_variable wake_;   // a new job, or the end
  std::condition_variable done_;   // the calling thread's job has ended
  // Threads waiting for a job, or for the end of one, first spin for about
  // this many rounds (a fraction of a millisecond) and then sleep: the
  // jobs of one product follow each other closely.
  static constexpr int kSpinRounds = 1 << 12;
  std::atomic<Job*> job_{nullptr};
  // The newest job's calls and its home calls' bits, published before
  // job_, and the home calls taken (bit h: call h). A pool thread without a
  // home call in a job whose calls are all home calls (index >= calls)
  // leaves the job to their threads unless one of them is still untaken a
  // little while later (its thread asleep): it then enters and takes it.
  std::atomic<std::size_t> job_calls_{0};
  std::atomic<uint64_t> home_bits_{0};
  std::atomic<uint64_t> claimed_{0};
  static constexpr int kStealRounds = 1 << 6;
  // Whether a home call of the newest job is still untaken after
  // kStealRounds rounds.
  bool HomeCallsLeft();
  std::atomic<unsigned> generation_{0};  // counts the jobs
  std::atomic<unsigned> inside_{0};      // pool threads that may hold job_
  std::atomic<unsigned> sleepers_{0};    // pool threads asleep on wake_
  std::atomic<bool> caller_asleep_{false};
  std::atomic<bool> quit_{false};        // set under mutex_
  std::atomic<bool> busy_{false};        // a ForEach is running
};

// The thread count a process starts with: QUELBRIM_THREADS when it holds a
// number from 1 to Workers::kMaxThreads, otherwise the number of processors
// the process may run on (its CPU affinity).
unsigned DefaultThreads();
// The thread count from a text ("1" .. "256"), or 0 when it is not one.
unsigned ParseThreads(const char* text);

}  // namespace quelbrim::limbs
