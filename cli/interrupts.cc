/*
 * Installs one handler for the given signals and puts the previous actions back when the route
 * ends. Handler and route meet only in the file's global atomics, so one route at a time can be in
 * force.
 */
#include "cli/interrupts.h"

namespace quelbrim::cli {
namespace {

// The engine whose running line a signal interrupts, and whether one came.
std::atomic<Engine*> g_interrupt_target{nullptr};
std::atomic<bool> g_requested{false};
std::atomic<bool> g_second_ends{false};
// A signal handler may touch atomics only when they take no lock.
static_assert(std::atomic<Engine*>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

void OnSignal(int sig) {
  // exchange returns the old value, so the first signal falls through to the engine.
  if (g_requested.exchange(true) && g_second_ends.load()) {
    signal(sig, SIG_DFL);
    // The signal is blocked while its handler runs, so the default action strikes on return.
    raise(sig);
    return;
  }
  if (Engine* engine = g_interrupt_target.load(std::memory_order_relaxed)) {
    engine->RequestInterrupt();
  }
}

}  // namespace

InterruptRoute::InterruptRoute(Engine& engine, std::initializer_list<int> signals, Reads reads) {
  g_interrupt_target.store(&engine);
  g_requested.store(false);
  g_second_ends.store(reads == Reads::kInterrupt);
  struct sigaction sa {};
  sa.sa_handler = &OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = reads == Reads::kRestart ? SA_RESTART : 0;
  for (int sig : signals) {
    Saved saved{sig, {}};
    sigaction(sig, &sa, &saved.action);
    previous_.push_back(saved);
  }
}

InterruptRoute::~InterruptRoute() {
  for (const Saved& saved : previous_) sigaction(saved.signal, &saved.action, nullptr);
  g_interrupt_target.store(nullptr);
}

bool InterruptRoute::Requested() { return g_requested.load(); }

}  // namespace quelbrim::cli
