// The limb routines in base 10 at 1e3 to 1e7 digits: products, squares,
// division of 2n by n digits, root of 2n digits, 3^k of n digits, and base
// conversion of n digits between 10 and 16 (the peers' figures are in the
// shared peers results).
#include <benchmark/benchmark.h>

#include <random>
#include <type_traits>
#include <vector>

#include "engine/limbs/arith.h"
#include "engine/limbs/limbs.h"
#include "engine/limbs/workers.h"

namespace quelbrim::limbs {
namespace {

// Times the limb kernels through Google Benchmark, one function per operation, with
// `state.range()` carrying a digit count, a limb count, a base, a road or a thread count depending
// on the registration. Operands, output buffers and any `Context` or `Workers` are built before
// the timing loop, so the clock covers the kernel calls and not the allocations or random draws.
// The generators use fixed seeds, which gives a benchmark the same operands on each run. The
// `Apply` functions near the end supply the arguments, and their order has to match the `range()`
// indexes read in the bodies.
const Radix kDecimal = Radix::ForBase(10);

// Needs n of at least 1, because the top limb is written without a check.
std::vector<Limb> Random(std::size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Limb> a(n);
  for (auto& x : a) x = rng() % kDecimal.r;
  // Makes the top limb nonzero so that the number really has n limbs. The limb stays below the
  // radix: 10^19 is even, so the largest even limb is 10^19 - 2, and setting its low bit gives
  // 10^19 - 1.
  a[n - 1] |= 1;
  return a;
}

// Rounds the digit argument up to whole limbs. At 19 digits a limb, 1,000 digits need 53 limbs,
// and since `Random` fills whole limbs the operands can reach 1,007 digits.
std::size_t LimbsOf(const benchmark::State& state) {
  return kDecimal.LimbsFor(static_cast<std::size_t>(state.range(0)));
}

void BM_LimbsMul(benchmark::State& state) {
  const std::size_t n = LimbsOf(state);
  auto a = Random(n, 1), b = Random(n, 2);
  // A product of two n-limb numbers never needs more than 2n limbs.
  std::vector<Limb> r(2 * n);
  Context ctx;
  for (auto _ : state) benchmark::DoNotOptimize(Mul(r.data(), a.data(), n, b.data(), n, kDecimal, ctx));
}

void BM_LimbsSqr(benchmark::State& state) {
  const std::size_t n = LimbsOf(state);
  auto a = Random(n, 3);
  std::vector<Limb> r(2 * n);
  Context ctx;
  for (auto _ : state) benchmark::DoNotOptimize(Sqr(r.data(), a.data(), n, kDecimal, ctx));
}

void BM_LimbsDivide2nByN(benchmark::State& state) {
  const std::size_t n = LimbsOf(state);
  auto a = Random(2 * n, 4), b = Random(n, 5);
  // The quotient gets one limb more than 2n - n, needed when the leading n limbs of a are not
  // below b. The remainder is below b, so n limbs hold it.
  std::vector<Limb> q(n + 1), r(n);
  Context ctx;
  for (auto _ : state)
    benchmark::DoNotOptimize(DivRem(q.data(), r.data(), a.data(), 2 * n, b.data(), n, kDecimal, ctx));
}

// Division of qn + nv limbs by nv in radix 10^19 at the sizes of a
// series' terms (a 5,000-digit sum by a growing power): the schoolbook,
// the blocks of a short reciprocal, and the shapes between them.
void BM_LimbsDivideShape(benchmark::State& state) {
  // Both arguments are limb counts, not digits, so `LimbsOf` is not used here.
  const auto qn = static_cast<std::size_t>(state.range(0));
  const auto nv = static_cast<std::size_t>(state.range(1));
  auto a = Random(qn + nv, 1), b = Random(nv, 2);
  std::vector<Limb> q(qn + 1), r(nv);
  Context ctx;
  for (auto _ : state)
    benchmark::DoNotOptimize(DivRem(q.data(), r.data(), a.data(), qn + nv, b.data(), nv, kDecimal, ctx));
}

// The basecase product at the sizes of those divisions' corrections.
void BM_LimbsMulShape(benchmark::State& state) {
  const auto na = static_cast<std::size_t>(state.range(0));
  const auto nb = static_cast<std::size_t>(state.range(1));
  auto a = Random(na, 1), b = Random(nb, 2);
  std::vector<Limb> r(na + nb);
  Context ctx;
  for (auto _ : state) benchmark::DoNotOptimize(Mul(r.data(), a.data(), na, b.data(), nb, kDecimal, ctx));
}

void BM_LimbsSqrtOf2n(benchmark::State& state) {
  const std::size_t n = LimbsOf(state);
  auto a = Random(2 * n, 6);
  // The root of a 2n-limb number fits n limbs, but the remainder can be as large as twice the
  // root, which may carry into one more limb.
  std::vector<Limb> s(n), rem(n + 1);
  Context ctx;
  for (auto _ : state)
    benchmark::DoNotOptimize(SqrtRem(s.data(), rem.data(), a.data(), 2 * n, kDecimal, ctx));
}

void BM_LimbsPowerOf3(benchmark::State& state) {
  // The argument is the length of the result, so the exponent is digits / log10(3), truncated. For
  // 1,000 digits that is 2095.9, hence k = 2095, and 3^2095 has exactly 1,000 digits.
  const auto k = static_cast<uint64_t>(static_cast<double>(state.range(0)) / 0.47712125472);
  const Limb three = 3;
  std::vector<Limb> r(PowLimbs(1, k));
  Context ctx;
  for (auto _ : state) benchmark::DoNotOptimize(Pow(r.data(), &three, 1, k, kDecimal, ctx));
}

// Here the size argument counts digits of base `from`, so the 16-to-10 runs handle larger numbers
// than the 10-to-16 runs of the same argument.
void Convert(benchmark::State& state, int from, int to, bool keep = false) {
  const auto n = static_cast<std::size_t>(state.range(0));
  std::mt19937_64 rng(7);
  std::vector<uint8_t> d(n);
  for (auto& x : d) x = static_cast<uint8_t>(rng() % static_cast<unsigned>(from));
  // The last element is the most significant digit; 1 is valid in both bases and keeps the number
  // at n digits.
  d[n - 1] = 1;
  // The output can be longer than the input: 1,000 hexadecimal digits can need 1,205 decimal ones.
  // A buffer of n bytes would be too short in that direction.
  std::vector<uint8_t> out(ConvertedDigitsBound(n, from, to));
  std::size_t on = 0;
  Context ctx;
  for (auto _ : state)
    benchmark::DoNotOptimize(ConvertDigits(d.data(), n, from, out.data(), &on, to, ctx, keep));
}

void BM_LimbsConvert10To16(benchmark::State& state) { Convert(state, 10, 16); }
void BM_LimbsConvert16To10(benchmark::State& state) { Convert(state, 16, 10); }
// With the shared powers kept transformed, as the base command converts.
void BM_LimbsConvert10To16Kept(benchmark::State& state) { Convert(state, 10, 16, true); }
void BM_LimbsConvert16To10Kept(benchmark::State& state) { Convert(state, 16, 10, true); }

// Packing and unpacking of digit bytes, and a long number times one limb
// (the step of a factorial loop), at 1e5 digits in the base of the argument.
std::vector<uint8_t> RandomDigits(std::size_t n, int base) {
  std::mt19937_64 rng(8);
  std::vector<uint8_t> d(n);
  for (auto& x : d) x = static_cast<uint8_t>(rng() % static_cast<unsigned>(base));
  d[n - 1] = 1;
  return d;
}

constexpr std::size_t kLinearDigits = 100'000;

void BM_LimbsPackDigits(benchmark::State& state) {
  // The argument is the base; the length stays at `kLinearDigits`.
  const Radix rx = Radix::ForBase(static_cast<int>(state.range(0)));
  auto d = RandomDigits(kLinearDigits, rx.base);
  std::vector<Limb> l(rx.LimbsFor(kLinearDigits));
  for (auto _ : state) benchmark::DoNotOptimize(DigitsToLimbs(d.data(), d.size(), l.data(), rx));
  // One digit occupies one byte, so the reported byte rate is also digits per second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLinearDigits));
}

void BM_LimbsUnpackDigits(benchmark::State& state) {
  const Radix rx = Radix::ForBase(static_cast<int>(state.range(0)));
  auto d = RandomDigits(kLinearDigits, rx.base);
  std::vector<Limb> l(rx.LimbsFor(kLinearDigits));
  // Packs once, outside the clock. The count m returned here, not the capacity of l, tells the
  // unpacking how many limbs to read.
  std::size_t m = DigitsToLimbs(d.data(), d.size(), l.data(), rx);
  for (auto _ : state) {
    // Writes over the digits the limbs were packed from. The value is the same, so each iteration
    // does identical work.
    LimbsToDigitsN(l.data(), m, d.data(), d.size(), rx);
    // Forces the stores into d to count as observed, since no result is handed to `DoNotOptimize`
    // here.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLinearDigits));
}

void BM_LimbsTimesOneLimb(benchmark::State& state) {
  const Radix rx = Radix::ForBase(static_cast<int>(state.range(0)));
  auto d = RandomDigits(kLinearDigits, rx.base);
  // The extra limb in r takes the carry out of a product by one limb.
  std::vector<Limb> a(rx.LimbsFor(kLinearDigits)), r(a.size() + 1);
  std::size_t m = DigitsToLimbs(d.data(), d.size(), a.data(), rx);
  // Passed by address as a one-limb number, so this goes through the general `Mul` entry and
  // includes its choice of method, unlike the direct `Mul1` kernels below.
  const Limb small = 49999;
  Context ctx;
  for (auto _ : state) benchmark::DoNotOptimize(Mul(r.data(), a.data(), m, &small, 1, rx, ctx));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLinearDigits));
}

void BM_DigitsTimesSmall(benchmark::State& state) {
  const int base = static_cast<int>(state.range(0));
  auto d = RandomDigits(kLinearDigits, base);
  std::vector<uint8_t> out(kLinearDigits);
  // The factor is reduced modulo `SmallFactorBound(base)` to stay below the limit for that base;
  // where the limit is 49,999 or less, the factor differs from the one used elsewhere.
  for (auto _ : state)
    benchmark::DoNotOptimize(DigitsTimesSmall(d.data(), d.size(), 49999 % SmallFactorBound(base),
                                              out.data(), base));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kLinearDigits));
}

// The linear kernels per limb on arrays of 1e3 and 1e5 limbs in base 10:
// a product by a factor below 2^32 (the step of a factorial loop) and a
// sum (the step of a Fibonacci loop), on the best road and on the plain
// loops, and in shares on 1, 2 and 4 threads. Items are limbs.
std::vector<Limb> RandomLimbs(std::size_t n, const Radix& rx, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Limb> a(n);
  // A binary radix takes the raw 64-bit draw as a limb, while other radixes need it reduced below
  // r. Unlike `Random`, the top limb may come out zero, as these kernels are given a fixed n.
  for (auto& x : a) x = rx.binary ? rng() : rng() % rx.r;
  return a;
}

// Times `pass()`, one pass of a kernel over n limbs, with limbs as items.
template <class Pass>
void TimeLimbPasses(benchmark::State& state, std::size_t n, Pass pass) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(pass());
    // The kernels write through pointers, and only their return value reaches `DoNotOptimize`;
    // this keeps the array stores from being discarded.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_LimbsMul1Road(benchmark::State& state) {
  const Radix rx = Radix::ForBase(static_cast<int>(state.range(1)));
  const auto n = static_cast<std::size_t>(state.range(0));
  // The road travels as an integer argument, so `LinearRoads` must pass values of the `Road`
  // enumeration.
  const auto road = static_cast<Road>(state.range(2));
  auto a = RandomLimbs(n, rx, 5);
  std::vector<Limb> r(n);
  TimeLimbPasses(state, n, [&] {
    return WithArith(rx, [&](const auto& ar) {
      // The lambda is compiled for each arithmetic type, and the test picks the kernel at compile
      // time. `decay_t` is needed because `decltype(ar)` is a reference, which has no members to
      // name. The binary branch takes no road, so that argument has no effect for a binary radix.
      if constexpr (std::decay_t<decltype(ar)>::kBinary) {
        return Mul1T(ar, r.data(), a.data(), n, 49999);
      } else {
        return Mul1Gen(ar, r.data(), a.data(), n, 49999, road);
      }
    });
  });
}

void BM_LimbsAddRoad(benchmark::State& state) {
  const Radix rx = Radix::ForBase(static_cast<int>(state.range(1)));
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto road = static_cast<Road>(state.range(2));
  auto a = RandomLimbs(n, rx, 6);
  auto b = RandomLimbs(n, rx, 7);
  std::vector<Limb> r(n);
  TimeLimbPasses(state, n, [&] {
    return WithArith(rx, [&](const auto& ar) {
      // Same split as in `BM_LimbsMul1Road`: the road reaches only the non-binary kernel.
      if constexpr (std::decay_t<decltype(ar)>::kBinary) {
        return AddNT(ar, r.data(), a.data(), b.data(), n);
      } else {
        return AddNGen(ar, r.data(), a.data(), b.data(), n, road);
      }
    });
  });
}

void BM_LimbsMul1Shared(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  // Built once before the timing, so creating the pool is not charged to the passes.
  Workers workers(static_cast<unsigned>(state.range(1)));
  auto a = RandomLimbs(n, kDecimal, 5);
  std::vector<Limb> r(n);
  TimeLimbPasses(state, n, [&] { return Mul1(r.data(), a.data(), n, 49999, kDecimal, &workers); });
}

void BM_LimbsAddShared(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Workers workers(static_cast<unsigned>(state.range(1)));
  auto a = RandomLimbs(n, kDecimal, 6);
  auto b = RandomLimbs(n, kDecimal, 7);
  std::vector<Limb> r(n);
  TimeLimbPasses(state, n, [&] {
    return Add(r.data(), a.data(), n, b.data(), n, kDecimal, &workers);
  });
}

// Gives five runs per length: base 10 on the best, plain and portable roads, and bases 3 and 16 on
// the best road alone.
void LinearRoads(benchmark::internal::Benchmark* b) {
  b->ArgNames({"limbs", "base", "road"});
  for (int64_t n : {1'000, 100'000}) {
    for (int64_t road : {static_cast<int64_t>(Road::kBest), static_cast<int64_t>(Road::kPlain)})
      b->Args({n, 10, road});
    b->Args({n, 10, static_cast<int64_t>(Road::kPortable)});
    b->Args({n, 3, static_cast<int64_t>(Road::kBest)});
    b->Args({n, 16, static_cast<int64_t>(Road::kBest)});
  }
}

void LinearShares(benchmark::internal::Benchmark* b) {
  b->ArgNames({"limbs", "threads"});
  for (int64_t n : {1'000, 4'000, 32'000, 100'000})
    for (int64_t threads : {1, 2, 4}) b->Args({n, threads});
  // Work done on other threads does not appear in the calling thread's CPU time, so rates based on
  // it would flatter the runs with 2 and 4 threads. Wall time makes them comparable.
  b->UseRealTime();
}

BENCHMARK(BM_LimbsMul1Road)->Apply(LinearRoads);
BENCHMARK(BM_LimbsAddRoad)->Apply(LinearRoads);
BENCHMARK(BM_LimbsMul1Shared)->Apply(LinearShares);
BENCHMARK(BM_LimbsAddShared)->Apply(LinearShares);

// The arguments of these four registrations are bases.
BENCHMARK(BM_DigitsTimesSmall)->Arg(10)->Arg(3)->Arg(16);
BENCHMARK(BM_LimbsPackDigits)->Arg(10)->Arg(3)->Arg(16)->Arg(8);
BENCHMARK(BM_LimbsUnpackDigits)->Arg(10)->Arg(3)->Arg(16)->Arg(8);
BENCHMARK(BM_LimbsTimesOneLimb)->Arg(10)->Arg(16);

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t digits : {1'000, 10'000, 100'000, 1'000'000, 10'000'000}) b->Arg(digits);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_LimbsMul)->Apply(Sizes);
// Pairs are quotient limbs, then divisor limbs: {24, 12} divides 36 limbs by 12, while {13, 250}
// divides 263 by 250, a short quotient under a long divisor.
BENCHMARK(BM_LimbsDivideShape)
    ->ArgsProduct({{8}, {8}})
    ->Args({24, 12})
    ->Args({12, 24})
    ->Args({40, 10})
    ->Args({64, 64})
    ->Args({250, 13})
    ->Args({200, 63})
    ->Args({132, 132})
    ->Args({63, 200})
    ->Args({13, 250});
BENCHMARK(BM_LimbsMulShape)->Args({16, 16})->Args({67, 67})->Args({14, 250})->Args({67, 132});
BENCHMARK(BM_LimbsSqr)->Apply(Sizes);
BENCHMARK(BM_LimbsDivide2nByN)->Apply(Sizes);
BENCHMARK(BM_LimbsSqrtOf2n)->Apply(Sizes);
BENCHMARK(BM_LimbsPowerOf3)->Apply(Sizes);
BENCHMARK(BM_LimbsConvert10To16)->Apply(Sizes);
BENCHMARK(BM_LimbsConvert16To10)->Apply(Sizes);
BENCHMARK(BM_LimbsConvert10To16Kept)->Apply(Sizes);
BENCHMARK(BM_LimbsConvert16To10Kept)->Apply(Sizes);

}  // namespace
}  // namespace quelbrim::limbs
