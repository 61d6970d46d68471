// The heap: live counts, the budget, reserved scratch and failure injection.
#include "engine/heap.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelbrim {
namespace {

TEST(EngineHeap, CountsLiveBlocksAndBytes) {
  Heap heap;
  void* a = heap.Obtain(100);
  void* b = heap.Obtain(28);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(heap.LiveBlocks(), 2);
  EXPECT_EQ(heap.LiveBytes(), 128u);
  // Return is told the block's size again, and the byte count falls by that size: 128 less 100
  // leaves 28.
  heap.Return(a, 100);
  EXPECT_EQ(heap.LiveBlocks(), 1);
  EXPECT_EQ(heap.LiveBytes(), 28u);
  heap.Return(b, 28);
  EXPECT_EQ(heap.LiveBlocks(), 0);
  // Allocations is a running total that Return does not lower, so it stays at 2 with nothing live.
  EXPECT_EQ(heap.Allocations(), 2);
}

// Two kept blocks at once count as the two Obtain calls they stand for; when
// either call would take another road (no kept block of a size, both of one
// size, an armed failure, a budget with room for the first block only),
// nothing is taken and nothing counted.
TEST(EngineHeap, KeptPairCountsAsTwoObtainsOrTakesNothing) {
  Heap heap;
  void* a = nullptr;
  void* b = nullptr;
  EXPECT_FALSE(heap.ObtainKeptPair(20, 48, a, b));
  void* first = heap.Obtain(20);
  void* second = heap.Obtain(48);
  heap.Return(first, 20);
  heap.Return(second, 48);
  const int64_t allocations = heap.Allocations();
  heap.FailAt(2, false);
  EXPECT_FALSE(heap.ObtainKeptPair(20, 48, a, b));
  heap.StopFailing();
  EXPECT_FALSE(heap.ObtainKeptPair(20, 20, a, b));
  heap.SetBudget(20 + 47);
  EXPECT_FALSE(heap.ObtainKeptPair(20, 48, a, b));
  EXPECT_EQ(heap.Allocations(), allocations);
  EXPECT_EQ(heap.LiveBlocks(), 0);
  EXPECT_EQ(heap.LiveBytes(), 0u);
  heap.SetBudget(20 + 48);
  if (!kPooledSmallBlocks) return;  // a build without kept blocks takes no pair
  ASSERT_TRUE(heap.ObtainKeptPair(20, 48, a, b));
  EXPECT_EQ(a, first);
  EXPECT_EQ(b, second);
  EXPECT_EQ(heap.Allocations(), allocations + 2);
  EXPECT_EQ(heap.LiveBlocks(), 2);
  EXPECT_EQ(heap.LiveBytes(), 68u);
  heap.Return(a, 20);
  heap.Return(b, 48);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

TEST(EngineHeap, DefaultBudgetIsAShareOfThePhysicalMemory) {
  Heap heap;
  EXPECT_EQ(heap.Budget(), Heap::DefaultBudget());
  EXPECT_GT(Heap::DefaultBudget(), std::size_t{1} << 28);  // machines have well over 256 MiB
}

TEST(EngineHeap, BudgetRefusesBlocksAndScratchBeyondIt) {
  Heap heap;
  heap.SetBudget(1000);
  void* a = heap.Obtain(600);
  ASSERT_NE(a, nullptr);
  // 600 + 401 is one byte over the budget of 1000. The refusal must leave the counts alone, or the
  // 400 asked about next would no longer be affordable.
  EXPECT_EQ(heap.Obtain(401), nullptr);
  EXPECT_TRUE(heap.Affordable(400));
  EXPECT_FALSE(heap.Affordable(401));
  EXPECT_FALSE(heap.Reserve(401));
  ASSERT_TRUE(heap.Reserve(300));
  EXPECT_EQ(heap.ReservedBytes(), 300u);
  EXPECT_EQ(heap.Obtain(101), nullptr);  // reserved scratch counts against the budget
  // 600 live and 300 reserved leave exactly 100, so a request that lands on the budget must
  // succeed.
  void* b = heap.Obtain(100);
  ASSERT_NE(b, nullptr);
  heap.Release(300);
  // With the scratch released, 700 bytes are live and 300 are free again.
  EXPECT_TRUE(heap.Affordable(300));
  heap.Return(a, 600);
  heap.Return(b, 100);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

// The Console's text and reserved scratch beside the live blocks: together
// they may take the budget, or more than it, and then nothing is affordable,
// not even a block taken from the kept ones; a budget of every byte refuses
// nothing of any size a count can reach.
TEST(EngineHeap, OutsideAndReservedBytesTakeTheirShareOfTheBudget) {
  Heap heap;
  heap.SetBudget(1000);
  void* kept = heap.Obtain(48);
  ASSERT_NE(kept, nullptr);
  heap.Return(kept, 48);
  heap.CountOutside(900);
  EXPECT_TRUE(heap.Affordable(100));
  EXPECT_FALSE(heap.Affordable(101));
  ASSERT_TRUE(heap.Reserve(100));
  EXPECT_TRUE(heap.Affordable(0));
  EXPECT_EQ(heap.Obtain(48), nullptr);
  heap.CountOutside(1200);
  EXPECT_FALSE(heap.Affordable(0));
  heap.Release(100);
  EXPECT_FALSE(heap.Affordable(0));
  heap.CountOutside(0);
  void* a = heap.Obtain(48);
  EXPECT_NE(a, nullptr);
  heap.SetBudget(static_cast<std::size_t>(-1));
  heap.CountOutside(std::size_t{1} << 40);
  EXPECT_TRUE(heap.Affordable(std::size_t{1} << 50));
  heap.Return(a, 48);
  EXPECT_EQ(heap.LiveBytes(), 0u);
}

// FailureArmed, which decides whether a kept literal may be copied, stays
// true until the injected failure has happened (and for good when it is
// persistent).
TEST(EngineHeap, FailureIsArmedUntilItHappens) {
  Heap heap;
  EXPECT_FALSE(heap.FailureArmed());
  heap.FailAt(2, false);
  EXPECT_TRUE(heap.FailureArmed());
  void* a = heap.Obtain(8);
  EXPECT_TRUE(heap.FailureArmed());
  EXPECT_EQ(heap.Obtain(8), nullptr);
  EXPECT_FALSE(heap.FailureArmed());
  heap.FailAt(1, true);
  EXPECT_EQ(heap.Obtain(8), nullptr);
  EXPECT_TRUE(heap.FailureArmed());
  heap.StopFailing();
  EXPECT_FALSE(heap.FailureArmed());
  heap.Return(a, 8);
}

// Which of the next six allocations succeed after FailAt(nth, persistent).
std::vector<bool> Pattern(int64_t nth, bool persistent) {
  Heap heap;
  heap.FailAt(nth, persistent);
  std::vector<bool> ok;
  for (int i = 0; i < 6; ++i) {
    void* p = heap.Obtain(8);
    ok.push_back(p != nullptr);
    // This also runs after a refused allocation, so Return has to accept a null pointer.
    heap.Return(p, 8);
  }
  return ok;
}

TEST(EngineHeap, FailAtMakesTheNthAllocationFailOnceOrFromThenOn) {
  EXPECT_EQ(Pattern(1, false), (std::vector<bool>{false, true, true, true, true, true}));
  EXPECT_EQ(Pattern(3, false), (std::vector<bool>{true, true, false, true, true, true}));
  EXPECT_EQ(Pattern(3, true), (std::vector<bool>{true, true, false, false, false, false}));
  // An nth of 0 matches no allocation, so nothing fails even with persistent set.
  EXPECT_EQ(Pattern(0, true), (std::vector<bool>(6, true)));
}

TEST(EngineHeap, InjectedFailureIsReportedAndCanBeSwitchedOff) {
  Heap heap;
  heap.FailAt(2, true);
  void* a = heap.Obtain(8);
  EXPECT_FALSE(heap.InjectedFailureHappened());
  EXPECT_EQ(heap.Obtain(8), nullptr);
  EXPECT_TRUE(heap.InjectedFailureHappened());
  // StopFailing ends the persistent failure and also clears the report, so a caller must read
  // InjectedFailureHappened before calling it.
  heap.StopFailing();
  EXPECT_FALSE(heap.InjectedFailureHappened());
  void* b = heap.Obtain(8);
  EXPECT_NE(b, nullptr);
  heap.Return(a, 8);
  heap.Return(b, 8);
  EXPECT_EQ(heap.LiveBlocks(), 0);
}

}  // namespace
}  // namespace quelbrim
