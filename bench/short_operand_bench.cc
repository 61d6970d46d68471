// The kernels on digit bytes with a short second operand, per size: a long
// number times a short factor (the step of a factorial by a loop) on each
// road, and a long number divided by a short divisor. The counter
// "per_digit" is the time per digit of the long operand.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/internal/short_factor.h"
#include "engine/limbs/limbs.h"

namespace quelbrim {
namespace {

std::vector<uint8_t> RandomDigits(std::size_t n, int base) {
  std::mt19937_64 rng(20261231);
  std::vector<uint8_t> d(n + 64);
  for (std::size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(rng() % static_cast<unsigned>(base));
  return d;
}

void PerDigit(benchmark::State& state, std::size_t n) {
  state.counters["per_digit"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

using Road = uint64_t (*)(const uint8_t*, std::size_t, uint64_t, uint8_t*, int);

// n digits in base 10 times 199,999 (six digits, as in a factorial loop).
void ShortFactor(benchmark::State& state, Road road) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto a = RandomDigits(n, 10);
  std::vector<uint8_t> out(n + 64);
  for (auto _ : state) benchmark::DoNotOptimize(road(a.data(), n, 199999, out.data(), 10));
  PerDigit(state, n);
}

void BM_ShortFactorGroups(benchmark::State& state) { ShortFactor(state, &limbs::DigitsTimesSmall); }
void BM_ShortFactorWidest(benchmark::State& state) { ShortFactor(state, &internal::TimesSmallWide); }
void BM_ShortFactorAvx2(benchmark::State& state) {
  if (!internal::HasAvx2Road()) state.SkipWithError("no AVX2");
  ShortFactor(state, &internal::TimesSmallAvx2);
}

void Sizes(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1000, 10000, 100000, 1000000}) b->Arg(n);
}

BENCHMARK(BM_ShortFactorGroups)->Apply(Sizes);
BENCHMARK(BM_ShortFactorWidest)->Apply(Sizes);
BENCHMARK(BM_ShortFactorAvx2)->Apply(Sizes);

// n digits in base 10 divided by 33,201 (the largest divisor 8k + 1 of the
// series of pi at 4,150 terms) straight on the digit bytes, and the road
// through limbs it replaces: pack, divide the limbs, unpack.
void BM_ShortDivisorDigits(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  auto a = RandomDigits(n, 10);
  std::vector<uint8_t> q(n + 64);
  for (auto _ : state) benchmark::DoNotOptimize(limbs::DigitsDivSmall(a.data(), n, 33201, q.data(), 0, 10));
  PerDigit(state, n);
}

void BM_ShortDivisorLimbs(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const limbs::Radix rx = limbs::Radix::ForBase(10);
  auto a = RandomDigits(n, 10);
  std::vector<uint8_t> q(n + 64);
  std::vector<limbs::Limb> la(rx.LimbsFor(n) + 1), lq(la.size());
  for (auto _ : state) {
    const std::size_t m = limbs::DigitsToLimbs(a.data(), n, la.data(), rx);
    benchmark::DoNotOptimize(limbs::DivRem1(lq.data(), la.data(), m, 33201, rx));
    limbs::LimbsToDigitsN(lq.data(), m, q.data(), n, rx);
  }
  PerDigit(state, n);
}

BENCHMARK(BM_ShortDivisorDigits)->Apply(Sizes);
BENCHMARK(BM_ShortDivisorLimbs)->Apply(Sizes);

}  // namespace
}  // namespace quelbrim
