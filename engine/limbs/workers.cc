/*
 * Spreads numbered calls over pool threads and the calling thread. Run publishes a Job from its
 * own stack under mutex_, bumps generation_ and wakes the threads in Serve; they and the caller
 * then take indices from the job's shared counter in Drain. Run returns only once ended equals
 * count and active is zero, since the Job dies with its stack frame.
 */
#include "engine/limbs/workers.h"

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quelbrim::limbs {

Workers::Workers(unsigned threads)
    : threads_(std::clamp(threads, 1u, kMaxThreads)) {}

Workers::~Workers() { Stop(); }

void Workers::SetThreads(unsigned threads) {
  Stop();
  threads_ = std::clamp(threads, 1u, kMaxThreads);
}

namespace {

// Spins while `waiting()` holds, at most kSpinRounds times.
template <class F>
void Spin(int rounds, F waiting) {
  for (int i = 0; i < rounds && waiting(); ++i) _mm_pause();
}

}  // namespace

void Workers::Start() {
  quit_ = false;
  // The calling thread drains jobs too, so threads_ = 4 needs only 3 here.
  pool_.reserve(threads_ - 1);
  for (unsigned i = 1; i < threads_; ++i) pool_.emplace_back([this] { Serve(); });
}

void Workers::Stop() {
  {
    // Without the mutex, a thread could test its wait condition, miss the change and sleep through
    // the notify, and join would hang.
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : pool_) t.join();
  pool_.clear();
}

void Workers::RunInline(std::size_t n, Call call, void* body) {
  for (std::size_t i = 0; i < n; ++i) call(body, i);
}

std::size_t Workers::Drain(Job& job) {
  std::size_t ran = 0;
  for (;;) {
    std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.count) return ran;
    // Counted even when the body throws or is skipped after a failure; otherwise ended would never
    // reach count and Run would wait forever.
    ++ran;
    if (job.failed.load(std::memory_order_relaxed)) continue;
    try {
      job.call(job.body, i);
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!job.error) job.error = std::current_exception();
      job.failed.store(true, std::memory_order_relaxed);
    }
  }
}

void Workers::Run(std::size_t n, Call call, void* body) {
  if (n == 0) return;
  if (threads_ == 1 || n == 1 || busy_.exchange(true)) {
    RunInline(n, call, body);
    return;
  }
  if (pool_.empty()) Start();
  Job job;
  job.call = call;
  job.body = body;
  job.count = n;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    ++generation_;
  }
  wake_.notify_all();
  job.ended.fetch_add(Drain(job), std::memory_order_acq_rel);
  Spin(kSpinRounds, [&] { return !job.Finished(); });
  {
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [&] { return job.Finished(); });
    job_ = nullptr;
  }
  busy_.store(false);
  if (job.error) std::rethrow_exception(job.error);
}

void Workers::Serve() {
  unsigned long seen = 0;
  for (;;) {
    Spin(kSpinRounds, [&] {
      return generation_.load(std::memory_order_acquire) == seen &&
             !quit_.load(std::memory_order_relaxed);
    });
    std::unique_lock<std::mutex> lock(mutex_);
    // A thread started after earlier jobs has seen = 0 below generation_, so the null test is what
    // keeps it waiting until a job is posted.
    wake_.wait(lock, [&] { return quit_ || (job_ != nullptr && generation_ != seen); });
    if (quit_) return;
    seen = generation_;
    Job* job = job_;
    // Run checks Finished and clears job_ under this same mutex, so a thread is either counted in
    // active or never gets the job.
    job->active.fetch_add(1, std::memory_order_acq_rel);
    lock.unlock();
    job->ended.fetch_add(Drain(*job), std::memory_order_acq_rel);
    lock.lock();
    job->active.fetch_sub(1, std::memory_order_acq_rel);
    done_.notify_one();
  }
}

unsigned ParseThreads(const char* text) {
  // At most three characters keep n within 999, so it cannot overflow; "007" gives 7 and "300"
  // gives 0.
  if (text == nullptr || *text == '\0' || std::strlen(text) > 3) return 0;
  unsigned n = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p < '0' || *p > '9') return 0;
    n = n * 10 + static_cast<unsigned>(*p - '0');
  }
  return n >= 1 && n <= Workers::kMaxThreads ? n : 0;
}

unsigned DefaultThreads() {
  if (unsigned n = ParseThreads(std::getenv("QUELBRIM_THREADS")); n != 0) return n;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count >= 1) return std::min(static_cast<unsigned>(count), Workers::kMaxThreads);
  }
  return std::clamp(std::thread::hardware_concurrency(), 1u, Workers::kMaxThreads);
}

}  // namespace quelbrim::limbs
