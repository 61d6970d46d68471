/*
 * Runs n indexed calls across the calling thread and a pool that is started on first need. Run
 * publishes a job living on its own stack, counts up the generation to release the pool threads,
 * and works on the job itself as thread 0. The lowest indices are home calls, each meant for the
 * thread of that number and claimed by a bit; the others are handed out by a shared counter, and
 * unclaimed home calls may be taken by any thread that joins. Run returns only when every call is
 * accounted for and no pool thread can still reach the job.
 */
#include "engine/limbs/workers.h"

#include <immintrin.h>
#include <sched.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

namespace quelbrim::limbs {

Workers::Workers(unsigned threads)
    : threads_(std::clamp(threads, 1u, kMaxThreads)) {}

Workers::~Workers() { Stop(); }

// Must not overlap a Run, because the pool is joined and cleared here; the next Run that needs
// threads starts a new one.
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
  pool_.reserve(threads_ - 1);
  // Read here and not in the new threads: one that starts late would otherwise take the generation
  // of an already published job as seen and sleep through it.
  unsigned seen = generation_.load();
  for (unsigned i = 1; i < threads_; ++i) pool_.emplace_back([this, i, seen] { Serve(i, seen); });
}

void Workers::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a thread between its idle test and its wait cannot miss the
    // notification.
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : pool_) t.join();
  pool_.clear();
}

void Workers::RunInline(std::size_t n, Call call, void* body) {
  for (std::size_t i = 0; i < n; ++i) call(body, i);
}

std::size_t Workers::RunCall(Job& job, std::size_t i) {
  // Calls skipped after a failure still count as 1, as do those that throw; otherwise ended would
  // never reach count and the caller would wait forever.
  if (job.failed.load(std::memory_order_relaxed)) return 1;
  try {
    job.call(job.body, i);
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!job.error) job.error = std::current_exception();
    job.failed.store(true, std::memory_order_relaxed);
  }
  return 1;
}

std::size_t Workers::Drain(Job& job, unsigned home) {
  auto claim = [&](std::size_t h) {
    const uint64_t bit = uint64_t{1} << h;
    return (claimed_.fetch_or(bit, std::memory_order_relaxed) & bit) == 0;
  };
  std::size_t ran = 0;
  if (home < job.homes && claim(home)) ran += RunCall(job, home);
  // The load spares the shared counter further writes once it has run out; the test after
  // fetch_add is still needed, as several threads can pass the load together.
  while (job.next.load(std::memory_order_relaxed) < job.count) {
    std::size_t i = job.next.fetch_add(1, std::memory_order_relaxed);
    if (i >= job.count) break;
    ran += RunCall(job, i);
  }
  // The home calls still left, found without writing the shared word.
  const uint64_t all = home_bits_.load(std::memory_order_relaxed);
  for (uint64_t left; (left = ~claimed_.load(std::memory_order_relaxed) & all) != 0;) {
    const auto h = static_cast<std::size_t>(std::countr_zero(left));
    if (claim(h)) ran += RunCall(job, h);
  }
  return ran;
}

void Workers::Run(std::size_t n, Call call, void* body) {
  if (n == 0) return;
  // The exchange stands last so that busy_ is set only on the path that clears it. A Run made from
  // inside a call, or by a second thread, finds it set and runs inline instead of waiting for the
  // pool.
  if (threads_ == 1 || n == 1 || busy_.exchange(true)) {
    RunInline(n, call, body);
    return;
  }
  if (pool_.empty()) Start();
  Job job;
  job.call = call;
  job.body = body;
  job.count = n;
  job.homes = std::min<std::size_t>({n, threads_, kMaxHomes});
  job.next.store(job.homes, std::memory_order_relaxed);
  job_calls_.store(n);
  // Four homes give the mask 15, and with n = 10 the counter then hands out 4 to 9. A full mask is
  // written out because shifting by 64 is undefined.
  home_bits_.store(job.homes == kMaxHomes ? ~uint64_t{0} : (uint64_t{1} << job.homes) - 1);
  claimed_.store(0);
  job_.store(&job);
  generation_.fetch_add(1);
  WakeSleepers(n - 1);
  job.ended.fetch_add(Drain(job, 0));
  AwaitEnd(job);
  busy_.store(false);
  if (job.error) std::rethrow_exception(job.error);
}

void Workers::WakeSleepers(std::size_t wanted) {
  // The generation was counted up before sleepers_ is read, and a thread
  // going to sleep counts itself before it reads the generation: one of
  // the two sees the other.
  std::size_t asleep = sleepers_.load();
  // Taking the mutex once lets a sleeper that has counted itself finish its test and enter the
  // wait, so the notification cannot fall between the two.
  if (asleep == 0) return;
  { std::lock_guard<std::mutex> lock(mutex_); }
  if (wanted >= asleep) {
    wake_.notify_all();
  } else {
    for (std::size_t i = 0; i < wanted; ++i) wake_.notify_one();
  }
}

void Workers::AwaitEnd(const Job& job) {
  auto ended = [&] { return job.ended.load() == job.count; };
  Spin(kSpinRounds, [&] { return !ended(); });
  if (!ended()) {
    std::unique_lock<std::mutex> lock(mutex_);
    // Set before ended is tested again, while a pool thread adds to ended before it reads this
    // flag, so the last one to finish cannot overlook a sleeping caller.
    caller_asleep_.store(true);
    done_.wait(lock, ended);
    caller_asleep_.store(false);
  }
  // A pool thread that has counted itself in inside_ may still read job_;
  // once it is withdrawn, none can reach the job any more. The caller
  // waits for those, giving its turn to one taken off its core meanwhile.
  job_.store(nullptr);
  auto held = [&] { return inside_.load() != 0; };
  for (Spin(kSpinRounds, held); held(); Spin(kSpinRounds, held)) std::this_thread::yield();
}

bool Workers::AwaitJob(unsigned seen) {
  auto idle = [&] { return generation_.load() == seen && !quit_.load(); };
  Spin(kSpinRounds, idle);
  if (idle()) {
    std::unique_lock<std::mutex> lock(mutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] { return !idle(); });
    sleepers_.fetch_sub(1);
  }
  return !quit_.load();
}

bool Workers::HomeCallsLeft() {
  auto left = [&] {
    const uint64_t all = home_bits_.load(std::memory_order_relaxed);
    return (claimed_.load(std::memory_order_relaxed) & all) != all;
  };
  // Gives the owners a short while to claim their own calls before another thread steps in.
  Spin(kStealRounds, left);
  return left();
}

void Workers::Serve(unsigned index, unsigned seen) {
  while (AwaitJob(seen)) {
    seen = generation_.load();
    // With n = 3, thread 5 has no call of its own and joins only if a home call stays unclaimed.
    if (index >= job_calls_.load() && !HomeCallsLeft()) continue;
    // Must precede the read of job_: AwaitEnd clears job_ and then reads inside_, so a thread
    // either finds null or is waited for.
    inside_.fetch_add(1);
    if (Job* job = job_.load()) job->ended.fetch_add(Drain(*job, index));
    inside_.fetch_sub(1);
    if (caller_asleep_.load()) {
      { std::lock_guard<std::mutex> lock(mutex_); }
      done_.notify_one();
    }
  }
}

unsigned ParseThreads(const char* text) {
  // Zero stands for unusable text. Three characters at most keep n within 999, so the sum cannot
  // overflow.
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
  // The affinity mask counts the processors this process may use, which can be fewer than the
  // machine has.
  if (sched_getaffinity(0, sizeof(set), &set) == 0) {
    int count = CPU_COUNT(&set);
    if (count >= 1) return std::min(static_cast<unsigned>(count), Workers::kMaxThreads);
  }
  // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
  return std::clamp(std::thread::hardware_concurrency(), 1u, Workers::kMaxThreads);
}

}  // namespace quelbrim::limbs
