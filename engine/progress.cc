/*
 * Publishes one operation's progress through atomics that another thread can poll with Fraction.
 * The first Scope claims the Progress; one opened while it lives gets no owner, and its Set and
 * destructor do nothing.
 */
#include "engine/progress.h"

namespace quelbrim {

Progress::Scope::Scope(Progress& progress, uint64_t total) : owner_(nullptr) {
  if (progress.claimed_.load(std::memory_order_relaxed)) return;
  owner_ = &progress;
  progress.done_.store(0, std::memory_order_relaxed);
  progress.total_.store(total, std::memory_order_relaxed);
  // Released last, so a reader that sees the claim also sees this scope's total, not the previous
  // one's.
  progress.claimed_.store(true, std::memory_order_release);
}

Progress::Scope::~Scope() {
  if (owner_ != nullptr) owner_->claimed_.store(false, std::memory_order_release);
}

void Progress::Scope::Set(uint64_t done) {
  if (owner_ != nullptr) owner_->done_.store(done, std::memory_order_relaxed);
}

double Progress::Fraction() const {
  if (!claimed_.load(std::memory_order_acquire)) return -1.0;
  const uint64_t total = total_.load(std::memory_order_relaxed);
  const uint64_t done = done_.load(std::memory_order_relaxed);
  // Avoids dividing by zero; a done beyond total reads as 1.
  if (total == 0) return 0.0;
  return done >= total ? 1.0 : static_cast<double>(done) / static_cast<double>(total);
}

}  // namespace quelbrim
