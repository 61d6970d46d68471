// The limb kernels with worker threads: products, squares, divisions,
// roots and base conversions large enough for the transform to share its
// work, for 1, 2 and 7 threads, against GMP and against one another; the
// butterflies of every instruction set against the plain ones; stops and
// refused scratch with threads; and the pool itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

#include "engine/limbs/butterflies.h"
#include "engine/limbs/workers.h"
#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Operands;
using testing::SameValue;
using testing::Z;

// Sharing work between threads must leave results unchanged, so most tests fix one reference, from
// GMP, a single pass or one thread, and repeat the job for each thread count against it. Threaded
// ties a pool to a context for one such run, and Product wraps a whole multiplication in it
// together with the scratch checks. Instruction sets are compared the same way, with the plain
// butterflies as reference. The last tests stop or starve a threaded product, then exercise the
// pool without any arithmetic.
constexpr unsigned kThreadCounts[] = {1, 2, 7};

// A context with its own pool of `threads` threads.
class Threaded {
 public:
  // By default there is no stop flag and the limit is the largest size_t, so only the control
  // tests can see a run interrupted or refused.
  explicit Threaded(unsigned threads, const std::atomic<bool>* stop = nullptr,
                    std::size_t limit = std::numeric_limits<std::size_t>::max())
      : workers_(threads), ctx_(stop, limit) {
    ctx_.SetWorkers(&workers_);
  }
  Context& ctx() { return ctx_; }

 private:
  // Declared before ctx_, so it is built first and destroyed last: the context holds a pointer to
  // this pool and must not outlive it.
  Workers workers_;
  Context ctx_;
};

// Multiplies on a fresh pool and context and returns all a.size() + b.size() limbs, top zeros
// included. Being non-void it can't use ASSERT, so after a failed Mul it still returns r, and the
// caller's comparison may fail as well.
std::vector<Limb> Product(const std::vector<Limb>& a, const std::vector<Limb>& b,
                          const Radix& rx, unsigned threads, KernelSet set = KernelSet::kBest) {
  Threaded t(threads);
  t.ctx().SetKernels(set);
  std::vector<Limb> r(a.size() + b.size());
  EXPECT_EQ(Mul(r.data(), a.data(), a.size(), b.data(), b.size(), rx, t.ctx()), Status::kOk);
  EXPECT_EQ(t.ctx().LiveBytes(), 0u);
  // The bound takes no thread count, so seven threads must fit in the same scratch as one.
  EXPECT_LE(t.ctx().PeakBytes(), MulScratchBytes(a.size(), b.size()));
  return r;
}

class LimbsThreads : public ::testing::TestWithParam<int> {
 protected:
  Radix rx_ = Radix::ForBase(GetParam());
  Operands ops_{300 + static_cast<uint64_t>(GetParam())};
};

// Transform lengths below the primes' side-by-side range (2^12), inside it,
// and from the split of every step (2^17) on: powers of two, three times
// powers of two, and just above both (wrapped).
TEST_P(LimbsThreads, ProductsAndSquaresAgreeWithGmpForEveryThreadCount) {
  // 8193 is 2^13 + 1 and 12289 is 3 * 2^12 + 1. The last three lie a little above 3 * 2^13 =
  // 24576, 2^16 = 65536 and 3 * 2^15 = 98304.
  for (std::size_t n : {std::size_t{1500}, std::size_t{6000}, std::size_t{8193},
                        std::size_t{12289}, std::size_t{24700}, std::size_t{66000},
                        std::size_t{98400}}) {
    SCOPED_TRACE(testing::Trace(GetParam(), n));
    auto a = ops_.Make(n, rx_, testing::Shape::kUniform);
    // Three limbs shorter than a, so the operands differ in length as well as content and can't
    // pass for a square.
    auto b = ops_.Make(n - 3, rx_, testing::Shape::kRunsOfMax);
    Z za, zb, want, want_sq;
    testing::ToMpz(za.get(), a.data(), a.size(), rx_);
    testing::ToMpz(zb.get(), b.data(), b.size(), rx_);
    mpz_mul(want.get(), za.get(), zb.get());
    mpz_mul(want_sq.get(), za.get(), za.get());
    std::vector<Limb> first;
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      std::vector<Limb> r = Product(a, b, rx_, threads);
      // Empty means no run has finished yet, since a product here has at least 2997 limbs. The
      // one-thread run is checked against GMP, and later runs must match it limb for limb.
      if (first.empty()) {
        EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx_));
        first = r;
      } else {
        EXPECT_EQ(r, first);
      }
      std::vector<Limb> sq = Product(a, a, rx_, threads);
      EXPECT_TRUE(SameValue(sq.data(), sq.size(), want_sq.get(), rx_));
    }
  }
}

TEST_P(LimbsThreads, UnbalancedProductsAgreeForEveryThreadCount) {
  // Nearly 8 to 1 in length. Long zero runs meet an operand of top digits only, and Product gets
  // the shorter one first.
  auto a = ops_.Make(70001, rx_, testing::Shape::kRunsOfZero);
  auto b = ops_.Make(9000, rx_, testing::Shape::kAllMax);
  Z za, zb, want;
  testing::ToMpz(za.get(), a.data(), a.size(), rx_);
  testing::ToMpz(zb.get(), b.data(), b.size(), rx_);
  mpz_mul(want.get(), za.get(), zb.get());
  for (unsigned threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    std::vector<Limb> r = Product(b, a, rx_, threads);
    EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx_));
  }
}

TEST_P(LimbsThreads, DivisionAndRootAgreeForEveryThreadCount) {
  const std::size_t n = 20000;
  auto a = ops_.Make(2 * n, rx_, testing::Shape::kUniform);
  auto b = ops_.Make(n, rx_, testing::Shape::kRunsOfMax);
  Z za, zb, q, r, s, rem;
  testing::ToMpz(za.get(), a.data(), a.size(), rx_);
  testing::ToMpz(zb.get(), b.data(), b.size(), rx_);
  mpz_tdiv_qr(q.get(), r.get(), za.get(), zb.get());
  mpz_sqrtrem(s.get(), rem.get(), za.get());
  for (unsigned threads : kThreadCounts) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Threaded t(threads);
    // Dividing 2n limbs by n can give n + 1 quotient limbs, while the remainder stays below the
    // divisor and fits in n.
    std::vector<Limb> quot(n + 1), rest(n);
    ASSERT_EQ(DivRem(quot.data(), rest.data(), a.data(), 2 * n, b.data(), n, rx_, t.ctx()),
              Status::kOk);
    EXPECT_TRUE(SameValue(quot.data(), quot.size(), q.get(), rx_));
    EXPECT_TRUE(SameValue(rest.data(), rest.size(), r.get(), rx_));
    // The root s of 2n limbs fits in n, but the remainder can reach 2s, which may need one limb
    // more.
    std::vector<Limb> root(n), left(n + 1);
    ASSERT_EQ(SqrtRem(root.data(), left.data(), a.data(), 2 * n, rx_, t.ctx()), Status::kOk);
    EXPECT_TRUE(SameValue(root.data(), root.size(), s.get(), rx_));
    EXPECT_TRUE(SameValue(left.data(), left.size(), rem.get(), rx_));
    // Read after both operations, so neither the division nor the root may leave scratch allocated
    // on this context.
    EXPECT_EQ(t.ctx().LiveBytes(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(SomeBases, LimbsThreads, ::testing::Values(10, 16, 7, 8));

TEST(LimbsThreadsConvert, BaseChangesAgreeForEveryThreadCount) {
  Operands ops(400);
  for (auto [from, to] : {std::pair{10, 16}, std::pair{16, 10}, std::pair{3, 8}}) {
    SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to));
    const std::size_t n = 600000;
    std::vector<uint8_t> digits(n);
    for (auto& d : digits) d = static_cast<uint8_t>(ops.rng()() % static_cast<unsigned>(from));
    digits[n - 1] = 1;
    std::vector<uint8_t> first;
    for (unsigned threads : kThreadCounts) {
      for (bool keep : {false, true}) {
        SCOPED_TRACE("threads " + std::to_string(threads) + (keep ? ", powers kept" : ""));
        Threaded t(threads);
        std::vector<uint8_t> out(ConvertedDigitsBound(n, from, to));
        std::size_t got = 0;
        ASSERT_EQ(ConvertDigits(digits.data(), n, from, out.data(), &got, to, t.ctx(), keep),
                  Status::kOk);
        out.resize(got);
        if (first.empty())
          first = out;
        else
          EXPECT_EQ(out, first);
      }
    }
  }
}

// Packing and unpacking in ranges of whole limbs: the same limbs and digits
// as in one pass, in radix and in bit-packed bases (base 8 digits straddle
// limbs), with zeros written above a short number's top.
TEST(LimbsThreadsDigits, PackingAndUnpackingAgreeForEveryThreadCount) {
  Operands ops(800);
  for (int base : {10, 3, 8, 16}) {
    SCOPED_TRACE("base " + std::to_string(base));
    const Radix rx = Radix::ForBase(base);
    // Chosen so that the digits don't end on a limb boundary. In base 16, where 16 digits fill a
    // limb, 3,500,017 = 218,751 * 16 + 1 leaves a single digit for the last one.
    const std::size_t n = 3'500'017;
    std::vector<uint8_t> digits(n);
    for (auto& d : digits) d = static_cast<uint8_t>(ops.rng()() % static_cast<unsigned>(base));
    std::vector<Limb> want(rx.LimbsFor(n));
    // Called without a pool, this is the single pass that gives both the expected limbs and the
    // expected count.
    const std::size_t wn = DigitsToLimbs(digits.data(), n, want.data(), rx);
    for (unsigned threads : kThreadCounts) {
      SCOPED_TRACE("threads " + std::to_string(threads));
      Workers w(threads);
      std::vector<Limb> got(rx.LimbsFor(n));
      EXPECT_EQ(DigitsToLimbs(digits.data(), n, got.data(), rx, &w), wn);
      EXPECT_EQ(got, want);
      // Filled with 7, so a digit the threaded pass skips doesn't pass for a written zero. Only
      // half the limbs are unpacked: in base 16 that is about 1.75 million digits in a buffer of
      // 5.5 million, leaving a long stretch to be zeroed.
      std::vector<uint8_t> back(n + 2'000'000, 7);
      LimbsToDigitsN(got.data(), got.size() / 2, back.data(), back.size(), rx, &w);
      std::vector<uint8_t> expected(n + 2'000'000, 7);
      LimbsToDigitsN(got.data(), got.size() / 2, expected.data(), expected.size(), rx);
      EXPECT_EQ(back, expected);
    }
  }
}

// Every instruction set the processor has gives the plain results: the
// transform alone (n a[i] mod p) and whole products.
TEST(LimbsKernelSets, EverySetGivesThePlainResults) {
  Operands ops(500);
  const Radix rx = Radix::ForBase(10);
  for (KernelSet set : {KernelSet::kPlain, KernelSet::kAvx2, KernelSet::kBest}) {
    SCOPED_TRACE("kernel set " + std::to_string(int(Butterflies::Effective(set))));
    // Up to the lengths whose top level makes its factors as it goes.
    for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{8}, std::size_t{96},
                          std::size_t{4096}, std::size_t{3} << 13, std::size_t{1} << 16,
                          std::size_t{1} << 21, std::size_t{3} << 21}) {
      for (unsigned threads : {1u, 7u}) {
        Threaded t(threads);
        t.ctx().SetKernels(set);
        const Limb p = NttRoundTripPrime();
        std::vector<Limb> a(n);
        // Inputs are reduced below p, as the expected values are, so the results can be compared
        // exactly.
        for (auto& x : a) x = ops.rng()() % p;
        std::vector<Limb> want(n);
        // The round trip leaves out the division by the length, so each element returns multiplied
        // by n. With small numbers, p = 17, n = 8 and a[i] = 5 give 40 mod 17 = 6. The product is
        // formed in 128 bits because it can exceed a limb.
        for (std::size_t i = 0; i < n; ++i)
          want[i] = static_cast<Limb>(static_cast<unsigned __int128>(a[i]) * n % p);
        ASSERT_EQ(NttRoundTrip(a.data(), n, t.ctx()), Status::kOk);
        EXPECT_EQ(a, want) << "length " << n << ", threads " << threads;
      }
    }
    for (std::size_t n : {std::size_t{500}, std::size_t{20000}}) {
      auto a = ops.Make(n, rx, testing::Shape::kUniform);
      auto b = ops.Make(n, rx, testing::Shape::kAllMax);
      // Set and thread count change together here, against plain butterflies on one thread.
      EXPECT_EQ(Product(a, b, rx, 7, set), Product(a, b, rx, 1, KernelSet::kPlain));
    }
  }
}

TEST(LimbsKernelSets, LengthsThatAreNoTransformLengthAreRefused) {
  Context ctx;
  std::vector<Limb> a(10, 1);
  EXPECT_FALSE(IsTransformLength(10));
  EXPECT_TRUE(IsTransformLength(12));
  // An unsupported length comes back as kNoMemory, the same status as refused scratch, so callers
  // who need to tell them apart must ask IsTransformLength first.
  EXPECT_EQ(NttRoundTrip(a.data(), 10, ctx), Status::kNoMemory);
}

TEST(LimbsThreadsControl, AStopReachesEveryThread) {
  const Radix rx = Radix::ForBase(10);
  Operands ops(600);
  const std::size_t n = 200000;
  auto a = ops.Make(n, rx, testing::Shape::kUniform);
  std::vector<Limb> r(2 * n);
  std::atomic<bool> stop{false};
  Threaded t(7, &stop);
  std::thread stopper([&] {
    // A short delay, meant to let the product get under way so that the stop arrives while threads
    // are working.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    stop = true;
  });
  Status s = Mul(r.data(), a.data(), n, a.data(), n, rx, t.ctx());
  // Must come before the checks: it guarantees that stop is set for the second Mul, and a
  // std::thread destroyed while joinable ends the program.
  stopper.join();
  // A fast machine may finish before the stop: then the product is whole.
  EXPECT_TRUE(s == Status::kInterrupted || s == Status::kOk);
  EXPECT_EQ(t.ctx().LiveBytes(), 0u);
  // The flag is certain to be set by now, so unlike the first call this one has a single permitted
  // outcome.
  EXPECT_EQ(Mul(r.data(), a.data(), n, a.data(), n, rx, t.ctx()), Status::kInterrupted);
  stop = false;
  EXPECT_EQ(Mul(r.data(), a.data(), 20000, a.data(), 20000, rx, t.ctx()), Status::kOk);
}

TEST(LimbsThreadsControl, RefusedScratchFailsTheWholeProduct) {
  const Radix rx = Radix::ForBase(10);
  Operands ops(700);
  // With 8-byte limbs the limit set below is 3 * 60000 * 8 + 4096 = 1,444,096 bytes.
  const std::size_t n = 30000;
  auto a = ops.Make(n, rx, testing::Shape::kUniform);
  std::vector<Limb> r(2 * n);
  // Too little for the arrays of the three primes.
  Threaded t(7, nullptr, 3 * 2 * n * sizeof(Limb) + 4096);
  // Starting one limb in makes the second operand differ from the first, so this is a true product
  // and not a square.
  EXPECT_EQ(Mul(r.data(), a.data(), n, a.data() + 1, n - 1, rx, t.ctx()), Status::kNoMemory);
  // Whatever the threads had obtained before the refusal must have been given back.
  EXPECT_EQ(t.ctx().LiveBytes(), 0u);
}

TEST(LimbsWorkers, EveryCallRunsOnceAndTheFirstErrorComesBack) {
  for (unsigned threads : kThreadCounts) {
    Workers w(threads);
    // One counter per index tells a skipped call (0) from a repeated one (2 or more), which a
    // single total could hide.
    std::vector<std::atomic<int>> hits(1000);
    w.ForEach(hits.size(), [&](std::size_t i) { hits[i].fetch_add(1); });
    for (auto& h : hits) EXPECT_EQ(h.load(), 1);
    // A nested ForEach runs on the calling thread.
    std::atomic<int> inner{0};
    // 4 outer calls of 5 inner ones make 20. If the inner loop waited for pool threads that are
    // busy with the outer one, this could hang.
    w.ForEach(4, [&](std::size_t) { w.ForEach(5, [&](std::size_t) { inner.fetch_add(1); }); });
    EXPECT_EQ(inner.load(), 20);
    // An exception leaving a thread's own function would end the program, so the pool has to catch
    // it and rethrow it in the caller.
    EXPECT_THROW(w.ForEach(100,
                           [](std::size_t i) {
                             if (i == 37) throw std::runtime_error("task 37");
                           }),
                 std::runtime_error);
    // The same pool must take new work after a failed call, with no leftover error or unfinished
    // tasks.
    std::atomic<int> after{0};
    w.ForEach(10, [&](std::size_t) { after.fetch_add(1); });
    EXPECT_EQ(after.load(), 10);
  }
}

// Jobs handed over in quick succession, some with fewer calls than threads,
// some after a pause long enough for the pool's threads to fall asleep (so
// that only some of them are woken): every call runs once, and the caller
// sees every call's write when ForEach returns.
TEST(LimbsWorkers, ShortJobsInARowRunEveryCallOnce) {
  for (unsigned threads : {2u, 3u, 7u}) {
    Workers w(threads);
    std::vector<int> slots(9);
    for (int round = 0; round < 3000; ++round) {
      if (round % 500 == 499) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      const std::size_t n = 2 + static_cast<std::size_t>(round) % 8;
      std::fill(slots.begin(), slots.end(), 0);
      w.ForEach(n, [&](std::size_t i) { slots[i] += round + 1; });
      for (std::size_t i = 0; i < slots.size(); ++i)
        ASSERT_EQ(slots[i], i < n ? round + 1 : 0) << threads << " threads, round " << round;
    }
  }
}

TEST(LimbsWorkers, ThreadCounts) {
  // A request for 0 threads is raised to 1, and one above the maximum is lowered to kMaxThreads,
  // in both cases without an error.
  Workers w(0);
  EXPECT_EQ(w.Threads(), 1u);
  w.SetThreads(5);
  EXPECT_EQ(w.Threads(), 5u);
  w.SetThreads(100000);
  EXPECT_EQ(w.Threads(), Workers::kMaxThreads);
  EXPECT_GE(DefaultThreads(), 1u);
  // 0 is the answer for refused text, which can't be confused with a count because 0 threads isn't
  // accepted either. 256 passes and 257 doesn't; trailing characters, a sign, empty text and
  // leading zeros are refused, even though 0012 would read as 12.
  for (auto [text, n] : {std::pair{"1", 1u}, std::pair{"256", 256u}, std::pair{"0", 0u},
                         std::pair{"257", 0u}, std::pair{"", 0u}, std::pair{"4x", 0u},
                         std::pair{"-3", 0u}, std::pair{"0012", 0u}})
    EXPECT_EQ(ParseThreads(text), n) << text;
}

}  // namespace
}  // namespace quelbrim::limbs
