#include "rpn/line_thread.h"

#include <signal.h>

#include <chrono>
#include <thread>

namespace quelbrim {
namespace {

// Every signal but those a fault raises on the faulting thread itself.
sigset_t AsynchronousSignals() {
  sigset_t set;
  sigfillset(&set);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS}) {
    sigdelset(&set, sig);
  }
  return set;
}

// Runs `f` with the lock released; what it threw, if anything.
std::exception_ptr Unlocked(std::unique_lock<std::mutex>& lock, const std::function<void()>& f) {
  lock.unlock();
  std::exception_ptr error;
  try {
    f();
  } catch (...) {
    error = std::current_exception();
  }
  lock.lock();
  return error;
}

// How long a waiting side polls before it sleeps.
constexpr auto kSpin = std::chrono::microseconds(50);

}  // namespace

void LineThread::Signal() {
  changes_.fetch_add(1, std::memory_order_release);
  wake_.notify_all();
}

template <typename Ready>
void LineThread::Await(std::unique_lock<std::mutex>& lock, Ready ready) {
  if (ready()) return;
  const uint64_t seen = changes_.load(std::memory_order_acquire);
  lock.unlock();
  const auto until = std::chrono::steady_clock::now() + kSpin;
  while (changes_.load(std::memory_order_acquire) == seen &&
         std::chrono::steady_clock::now() < until) {
    std::this_thread::yield();  // lets the other side run on a shared core
  }
  lock.lock();
  wake_.wait(lock, ready);
}

LineThread::~LineThread() { Stop(); }

bool LineThread::OnThread() const {
  return started_ && pthread_equal(pthread_self(), thread_) != 0;
}

void* LineThread::Main(void* self) {
  static_cast<LineThread*>(self)->Serve();
  return nullptr;
}

bool LineThread::Start(std::size_t stack_bytes) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  bool made = false;
  if (pthread_attr_setstacksize(&attr, stack_bytes) == 0) {
    // The new thread inherits the signal mask in force while it is made.
    sigset_t blocked = AsynchronousSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &blocked, &previous);
    stopping_ = false;
    made = pthread_create(&thread_, &attr, &LineThread::Main, this) == 0;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  }
  pthread_attr_destroy(&attr);
  started_ = made;
  stack_bytes_ = made ? stack_bytes : 0;
  return made;
}

void LineThread::Stop() {
  if (!started_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
    Signal();
  }
  pthread_join(thread_, nullptr);
  started_ = false;
  stack_bytes_ = 0;
}

void LineThread::Serve() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    Await(lock, [this] { return stopping_ || work_ != nullptr; });
    if (work_ == nullptr) return;
    const std::function<void()>* work = work_;
    work_ = nullptr;
    work_error_ = Unlocked(lock, *work);
    work_done_ = true;
    Signal();
  }
}

// Moves the asynchronous signals from the caller to the line thread for the
// length of a scope; `work` unblocks them on the thread.
class SignalsToThread {
 public:
  explicit SignalsToThread(bool active) : active_(active) {
    if (!active_) return;
    sigset_t blocked = AsynchronousSignals();
    pthread_sigmask(SIG_BLOCK, &blocked, &previous_);
  }
  ~SignalsToThread() {
    if (active_) pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SignalsToThread(const SignalsToThread&) = delete;
  SignalsToThread& operator=(const SignalsToThread&) = delete;

  static void Unblocked(const std::function<void()>& work) {
    sigset_t blocked = AsynchronousSignals();
    pthread_sigmask(SIG_UNBLOCK, &blocked, nullptr);
    struct Reblock {
      sigset_t set;
      ~Reblock() { pthread_sigmask(SIG_BLOCK, &set, nullptr); }
    } reblock{blocked};
    work();
  }

 private:
  bool active_;
  sigset_t previous_{};
};

void LineThread::Run(std::size_t stack_bytes, const std::function<void()>& work,
                     Signals route) {
  if (OnThread()) {
    work();
    return;
  }
  if (started_ && stack_bytes_ < stack_bytes) Stop();
  if (!started_ && !Start(stack_bytes)) {
    work();  // no thread to be had: the stack watch still guards the line
    return;
  }
  const bool to_thread = route == Signals::kToThread;
  SignalsToThread moved(to_thread);
  const std::function<void()> unblocked = [&] { SignalsToThread::Unblocked(work); };
  std::unique_lock<std::mutex> lock(mutex_);
  work_ = to_thread ? &unblocked : &work;
  work_done_ = false;
  work_error_ = nullptr;
  caller_waiting_ = true;
  Signal();
  WaitForWork(lock);
  caller_waiting_ = false;
  std::exception_ptr error = work_error_;
  work_error_ = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

// Waits for the work to end, making the calls it asks for meanwhile.
void LineThread::WaitForWork(std::unique_lock<std::mutex>& lock) {
  for (;;) {
    Await(lock, [this] { return work_done_ || call_ != nullptr; });
    if (call_ == nullptr) return;
    call_error_ = Unlocked(lock, *call_);
    call_ = nullptr;
    call_done_ = true;
    Signal();
  }
}

void LineThread::OnCaller(const std::function<void()>& call) {
  if (!OnThread()) {
    call();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  if (!caller_waiting_) {
    lock.unlock();
    call();
    return;
  }
  call_ = &call;
  call_done_ = false;
  Signal();
  Await(lock, [this] { return call_done_; });
  std::exception_ptr error = call_error_;
  call_error_ = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
}

}  // namespace quelbrim
