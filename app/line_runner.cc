#include "app/line_runner.h"

#include <sys/resource.h>

#include <algorithm>

#include "engine/errors.h"

namespace quelbrim {
namespace {

// The main thread's stack limit, which the worker's stack copies.
std::size_t WorkerStackSize() {
  constexpr std::size_t kFallback = std::size_t{8} << 20;
  constexpr std::size_t kLeast = std::size_t{1} << 20;
  constexpr std::size_t kMost = std::size_t{1} << 30;
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kFallback;
  return std::clamp(static_cast<std::size_t>(limit.rlim_cur), kLeast, kMost);
}

}  // namespace

// One request of the worker to the front thread. It lives as long as either
// side holds it: a refused request may still be on the front thread's queue.
struct LineRunner::Request {
  std::mutex mutex;
  std::condition_variable settled;
  std::function<void()> task;
  bool answered = false;
  bool refused = false;

  // Front thread: runs the task unless the request was refused first.
  void Answer() {
    std::function<void()> run;
    {
      std::lock_guard lock(mutex);
      if (refused) return;
      run = std::move(task);
    }
    run();
    std::lock_guard lock(mutex);
    answered = true;
    settled.notify_all();
  }
  void Refuse() {
    std::lock_guard lock(mutex);
    refused = true;
    settled.notify_all();
  }
  // Worker: true when answered, false when refused.
  bool Wait() {
    std::unique_lock lock(mutex);
    settled.wait(lock, [this] { return answered || refused; });
    return answered;
  }
};

LineRunner::LineRunner(Machine& machine, FrontThread& front) : machine_(machine), front_(front) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, WorkerStackSize());
  int rc = pthread_create(&worker_, &attr, &LineRunner::WorkerMain, this);
  pthread_attr_destroy(&attr);
  if (rc != 0) throw RunTimeError("cannot start the thread that runs lines");
  worker_started_ = true;
}

LineRunner::~LineRunner() {
  Shutdown();
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  changed_.notify_all();
  if (worker_started_) pthread_join(worker_, nullptr);
}

bool LineRunner::Start(std::string line, Done done) {
  if (running_) return false;
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    line_ = std::move(line);
    line_waiting_ = true;
    stop_asked_ = false;
    ++line_id_;
  }
  running_ = true;
  done_ = std::move(done);
  changed_.notify_all();
  return true;
}

void LineRunner::Interrupt() {
  std::lock_guard lock(mutex_);
  stop_asked_ = true;
  machine_.engine().RequestInterrupt();
}

bool LineRunner::OnFront(std::function<void()> task) {
  if (!pthread_equal(pthread_self(), worker_)) {
    // Asked on the front thread itself (no line runs): nothing to wait for.
    task();
    return true;
  }
  auto request = std::make_shared<Request>();
  request->task = std::move(task);
  {
    std::lock_guard lock(mutex_);
    if (shut_down_) return false;
    request_ = request;
  }
  front_.Post([request] { request->Answer(); });
  bool answered = request->Wait();
  std::lock_guard lock(mutex_);
  if (request_ == request) request_.reset();
  return answered;
}

void LineRunner::Shutdown() {
  std::shared_ptr<Request> open;
  {
    std::unique_lock lock(mutex_);
    shut_down_ = true;
    line_waiting_ = false;  // a line the worker has not taken never runs
    stop_asked_ = true;
    machine_.engine().RequestInterrupt();
    open = request_;
  }
  if (open) open->Refuse();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !line_busy_; });
  running_ = false;
  done_ = nullptr;
}

void* LineRunner::WorkerMain(void* self) {
  static_cast<LineRunner*>(self)->WorkerLoop();
  return nullptr;
}

// Takes the started line and readies the machine for it; an interrupt that
// came before the line began is passed on to it. Called with mutex_ held.
std::string LineRunner::TakeLine() {
  line_waiting_ = false;
  line_busy_ = true;
  machine_.BeginLine();
  if (stop_asked_) machine_.engine().RequestInterrupt();
  return std::move(line_);
}

void LineRunner::WorkerLoop() {
  for (;;) {
    std::string line;
    uint64_t id = 0;
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return line_waiting_ || quit_; });
      if (!line_waiting_) return;
      line = TakeLine();
      id = line_id_;
    }
    LineOutcome outcome = RunBegunLine(machine_, line);
    bool deliver = false;
    {
      std::lock_guard lock(mutex_);
      line_busy_ = false;
      deliver = !shut_down_;
    }
    changed_.notify_all();
    if (!deliver) continue;
    std::weak_ptr<int> alive = alive_;
    front_.Post([this, alive, id, outcome = std::move(outcome)] {
      if (!alive.expired()) Finish(id, outcome);
    });
  }
}

void LineRunner::Finish(uint64_t id, const LineOutcome& outcome) {
  {
    // Taking the lock orders the worker's last writes to the machine before
    // the front thread's first reads.
    std::lock_guard lock(mutex_);
    if (id != line_id_ || line_busy_) return;
  }
  if (!running_) return;
  running_ = false;
  Done done = std::move(done_);
  done_ = nullptr;
  if (done) done(outcome);
}

}  // namespace quelbrim
