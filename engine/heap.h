// The one place through which every block of the engine and the machine is
// obtained and returned.
//
// A failed allocation is a null result that the caller turns into its
// " Heap: in ..." failure text; nothing here throws or aborts. Tests can make
// the Nth allocation fail (once or from then on), and a memory budget refuses
// blocks that would take the live total beyond it, so that a line needing more
// than the machine has fails with its text instead of being killed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/build_flavour.h"

namespace quelbrim {

class Heap {
 public:
  // Every block has this many bytes past its size that may be read and
  // written (they belong to no record): the short-number routines load and
  // store whole vector registers without testing where a record ends.
  static constexpr std::size_t kTail = 16;

  Heap();
  ~Heap();
  Heap(const Heap&) = delete;
  Heap& operator=(const Heap&) = delete;

  // A block of `bytes` bytes, or null when the allocation fails (injected
  // failure, budget exceeded, or the system has no memory).
  // A kept block of the size is handed out at once (the interpreter's
  // steps make and drop small blocks all the time); the rest is ObtainNew.
  [[nodiscard]] void* Obtain(std::size_t bytes) {
    if (bytes <= kSmallLimit && kept_[bytes] != nullptr &&
        static_cast<int64_t>(bytes) <= kept_limit_ - static_cast<int64_t>(live_bytes_)) {
      ++allocations_;
      void* kept = TakeKept(bytes);
      ++live_blocks_;
      live_bytes_ += bytes;
      return kept;
    }
    return ObtainNew(bytes);
  }
  // Two blocks at once, when Obtain(first) then Obtain(second) would both
  // hand out kept blocks: the same blocks, counts and bytes as those two
  // calls. False, with nothing taken or counted, when either call would take
  // another road; the caller then makes the two calls.
  [[nodiscard]] bool ObtainKeptPair(std::size_t first, std::size_t second, void*& a, void*& b) {
    if (first > kSmallLimit || second > kSmallLimit || first == second ||
        kept_[first] == nullptr || kept_[second] == nullptr ||
        static_cast<int64_t>(first + second) > kept_limit_ - static_cast<int64_t>(live_bytes_)) {
      return false;
    }
    allocations_ += 2;
    a = TakeKept(first);
    b = TakeKept(second);
    live_blocks_ += 2;
    live_bytes_ += first + second;
    return true;
  }
  // Returns a block obtained here; `bytes` is the size it was obtained with.
  void Return(void* block, std::size_t bytes) {
    if (kPooledSmallBlocks && block != nullptr && bytes <= kSmallLimit &&
        kept_count_[bytes] < kKeptPerSize) {
      auto* kept = static_cast<FreeBlock*>(block);
      kept->next = kept_[bytes];
      kept_[bytes] = kept;
      ++kept_count_[bytes];
      --live_blocks_;
      live_bytes_ -= bytes;
      return;
    }
    ReturnToSystem(block, bytes);
  }

  // A live block now counts `bytes` fewer bytes: a record reused in place
  // for a smaller result is counted at the size a fresh record would have.
  void Shrunk(std::size_t bytes) { live_bytes_ -= bytes; }

  // Whether `bytes` more could be taken within the budget (for scratch space
  // that is not obtained through this heap, such as the fast kernels' vectors).
  [[nodiscard]] bool Affordable(std::size_t bytes) const {
    const int64_t room = live_limit_ - static_cast<int64_t>(live_bytes_);
    return room >= 0 && bytes <= static_cast<uint64_t>(room);
  }
  // Scratch space obtained elsewhere is counted against the budget with
  // Reserve (false when it does not fit) and Release.
  [[nodiscard]] bool Reserve(std::size_t bytes);
  void Release(std::size_t bytes);
  // Memory held outside the heap that counts against the budget all the same
  // (the Console's text): the present total, replacing the last one given.
  void CountOutside(std::size_t bytes) {
    outside_bytes_ = bytes;
    SetLiveLimit();
  }
  std::size_t OutsideBytes() const { return outside_bytes_; }

  // Failure injection: the `nth` allocation from now (1 = the next one) fails;
  // when persistent, every allocation after it fails too. 0 switches it off.
  void FailAt(int64_t nth, bool persistent);
  void StopFailing() { FailAt(0, false); }
  // Whether an allocation may yet fail by injection.
  bool FailureArmed() const { return armed_; }
  // Counts `n` allocations that a copy of a kept result stands for, so that
  // a line shows the count its conversions would have made.
  void CountStoodFor(int64_t n) { allocations_ += n; }
  // Whether an injected failure has happened since FailAt.
  bool InjectedFailureHappened() const { return injected_happened_; }

  // The budget in bytes for live blocks plus reserved scratch.
  void SetBudget(std::size_t bytes) {
    budget_ = bytes;
    SetLiveLimit();
  }
  std::size_t Budget() const { return budget_; }
  // The default budget: what the process may use (engine/memory_limits.h).
  static std::size_t DefaultBudget();

  // Allocations counts every call of Obtain (refused ones included), so that
  // a test can learn how many a routine makes and fail each one in turn.
  int64_t Allocations() const { return allocations_; }
  int64_t LiveBlocks() const { return live_blocks_; }
  std::size_t LiveBytes() const { return live_bytes_; }
  std::size_t ReservedBytes() const { return reserved_bytes_; }

 private:
  bool ShouldFail();
  // Brings live_limit_ up to date with the budget and what counts beside
  // the live blocks.
  void SetLiveLimit();
  void SetKeptLimit() { kept_limit_ = armed_ ? kNoKeptBlock : live_limit_; }
  static constexpr int64_t kNoKeptBlock = -(int64_t{1} << 62);
  void* ObtainNew(std::size_t bytes);
  // The first kept block of the size, which must have one, off its list.
  void* TakeKept(std::size_t bytes) {
    FreeBlock* kept = kept_[bytes];
    kept_[bytes] = kept->next;
    --kept_count_[bytes];
    return kept;
  }
  void ReturnToSystem(void* block, std::size_t bytes);

  // Returned small blocks are kept for reuse, one list per exact size, since
  // an interpreter loop makes and drops a few small records per step. The
  // lists are off under the sanitizers and in a build for valgrind
  // (engine/build_flavour.h), which must see every block.
  static constexpr std::size_t kSmallLimit = 320;
  static constexpr int kKeptPerSize = 64;
  struct FreeBlock {
    FreeBlock* next;
  };
  FreeBlock* kept_[kSmallLimit + 1] = {};
  int kept_count_[kSmallLimit + 1] = {};

  std::size_t budget_;
  // The budget less the reserved and outside bytes (negative when those
  // alone exceed it): the most the live blocks may take.
  int64_t live_limit_ = 0;
  std::size_t live_bytes_ = 0;
  std::size_t reserved_bytes_ = 0;
  std::size_t outside_bytes_ = 0;
  int64_t live_blocks_ = 0;
  int64_t allocations_ = 0;
  int64_t fail_countdown_ = 0;
  bool fail_persistent_ = false;
  bool failing_ = false;
  bool armed_ = false;  // FailureArmed()
  bool injected_happened_ = false;
  // What Obtain's fast road compares the live bytes with: live_limit_, or
  // while a failure is armed a value no count reaches, so that one test
  // stands for both (the armed road is ObtainNew's).
  int64_t kept_limit_ = 0;
};

}  // namespace quelbrim
