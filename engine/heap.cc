// The engine's heap: plain malloc blocks counted against a budget, with
// failure injection for tests.
#include "engine/heap.h"

#include <unistd.h>

#include <cstdlib>
#include <limits>

#include "engine/build_flavour.h"
#include "engine/memory_limits.h"

namespace quelbrim {

Heap::Heap() : budget_(DefaultBudget()) { SetLiveLimit(); }

Heap::~Heap() {
  // Only kept blocks are freed here; a block still out with a caller is on no list.
  for (FreeBlock*& list : kept_) {
    while (list != nullptr) {
      FreeBlock* block = list;
      list = block->next;
      std::free(block);
    }
  }
}

std::size_t Heap::DefaultBudget() { return ProcessMemoryBudget(); }

bool Heap::ShouldFail() {
  if (failing_) return true;
  // With FailAt(3, false) the count goes 3, 2, 1, and the third call brings it to 0 and fails.
  if (fail_countdown_ > 0 && --fail_countdown_ == 0) {
    injected_happened_ = true;
    failing_ = fail_persistent_;
    // A one-off failure disarms here, so SetKeptLimit reopens Obtain's fast road; a persistent one
    // keeps it shut.
    armed_ = failing_;
    SetKeptLimit();
    return true;
  }
  return false;
}

void* Heap::ObtainNew(std::size_t bytes) {
  ++allocations_;
  // ShouldFail comes first, so a request the budget refuses still uses up one step of the
  // countdown.
  if (ShouldFail() || !Affordable(bytes)) return nullptr;
  void* block;
  // While a failure is armed, Obtain sends every request here, so the kept lists must be tried
  // again.
  if (bytes <= kSmallLimit && kept_[bytes] != nullptr) {
    FreeBlock* kept = kept_[bytes];
    kept_[bytes] = kept->next;
    --kept_count_[bytes];
    block = kept;
  } else {
    block = std::malloc(bytes + kTail < sizeof(FreeBlock) ? sizeof(FreeBlock) : bytes + kTail);
  }
  if (block == nullptr) return nullptr;
  ++live_blocks_;
  live_bytes_ += bytes;
  return block;
}

void Heap::ReturnToSystem(void* block, std::size_t bytes) {
  // Null leaves the live counts alone, since a failed allocation never raised them.
  if (block == nullptr) return;
  if (kPooledSmallBlocks && bytes <= kSmallLimit && kept_count_[bytes] < kKeptPerSize) {
    auto* kept = static_cast<FreeBlock*>(block);
    kept->next = kept_[bytes];
    kept_[bytes] = kept;
    ++kept_count_[bytes];
  } else {
    std::free(block);
  }
  --live_blocks_;
  live_bytes_ -= bytes;
}

bool Heap::Reserve(std::size_t bytes) {
  if (!Affordable(bytes)) return false;
  reserved_bytes_ += bytes;
  SetLiveLimit();
  return true;
}

void Heap::Release(std::size_t bytes) {
  // Releasing more than is reserved stops at zero instead of wrapping round.
  reserved_bytes_ -= bytes < reserved_bytes_ ? bytes : reserved_bytes_;
  SetLiveLimit();
}

void Heap::SetLiveLimit() {
  // No count of bytes comes near 2^63: a larger budget is as good as none.
  constexpr auto kMost = static_cast<std::size_t>(std::numeric_limits<int64_t>::max());
  // A budget of 100 with 30 reserved and 80 outside gives -10, and Affordable then refuses even 0
  // bytes.
  live_limit_ = static_cast<int64_t>(budget_ < kMost ? budget_ : kMost) -
                static_cast<int64_t>(reserved_bytes_) - static_cast<int64_t>(outside_bytes_);
  SetKeptLimit();
}

void Heap::FailAt(int64_t nth, bool persistent) {
  fail_countdown_ = nth > 0 ? nth : 0;
  fail_persistent_ = persistent;
  failing_ = false;
  armed_ = fail_countdown_ != 0;
  injected_happened_ = false;
  SetKeptLimit();
}

}  // namespace quelbrim
