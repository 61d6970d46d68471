// How far the running line's work has come, for a front end that shows it
// while the line runs (it reads from another thread). The outermost piece of
// work that knows its size claims it — a script counts the bytes it has
// read, a base change the numbers it has converted — and work nested inside
// leaves it alone, so what is shown moves forward only.
#pragma once

#include <atomic>
#include <cstdint>

namespace quelbrim {

class Progress {
 public:
  // Claims the progress for work of `total` units for as long as it lives,
  // unless an outer Scope holds it; then Set does nothing.
  class Scope {
   public:
    Scope(Progress& progress, uint64_t total);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
    // `done` units of the total are finished.
    void Set(uint64_t done);

   private:
    Progress* owner_;  // null when an outer scope holds the progress
  };

  // The part done, 0 to 1, or a negative value when no work of known size
  // is running.
  double Fraction() const;

 private:
  std::atomic<bool> claimed_{false};
  std::atomic<uint64_t> total_{0};
  std::atomic<uint64_t> done_{0};
};

}  // namespace quelbrim
