// The number-theory kernels in base 10 at the peers' task sizes and beyond:
// k!, a!^2 (ncr's product of factorials), C(n, n/2), F(k) with F(k-1), and
// Euclid's sequence of 15^k and 6^k (the peers' figures are in the shared
// peers results).
#include <benchmark/benchmark.h>

#include "engine/limbs/theory.h"

namespace quelbrim::limbs {
namespace {

const Radix kDecimal = Radix::ForBase(10);

uint64_t Arg(const benchmark::State& state) { return static_cast<uint64_t>(state.range(0)); }

void BM_Factorial(benchmark::State& state) {
  Context ctx;
  for (auto _ : state) {
    LimbVector v;
    benchmark::DoNotOptimize(Factorial(v, Arg(state), kDecimal, ctx));
  }
}

void BM_FactorialSquared(benchmark::State& state) {
  Context ctx;
  for (auto _ : state) {
    LimbVector v;
    benchmark::DoNotOptimize(FactorialProduct(v, Arg(state), Arg(state), kDecimal, ctx));
  }
}

void BM_CentralBinomial(benchmark::State& state) {
  Context ctx;
  for (auto _ : state) {
    LimbVector v;
    benchmark::DoNotOptimize(Binomial(v, 2 * Arg(state), Arg(state), kDecimal, ctx));
  }
}

void BM_FibonacciPair(benchmark::State& state) {
  Context ctx;
  for (auto _ : state) {
    LimbVector before, at;
    benchmark::DoNotOptimize(FibonacciPair(before, at, Arg(state), kDecimal, ctx));
  }
}

LimbVector PowerOf(Limb base, uint64_t e) {
  Context ctx;
  LimbVector r(PowLimbs(1, e), 0);
  const LimbVector b{base};
  (void)Pow(r.data(), b.data(), 1, e, kDecimal, ctx);
  r.resize(Normalized(r.data(), r.size()));
  return r;
}

void BM_EuclidOfPowers(benchmark::State& state) {
  const LimbVector a = PowerOf(15, Arg(state)), b = PowerOf(6, Arg(state));
  Context ctx;
  for (auto _ : state) {
    EuclidEnd end;
    benchmark::DoNotOptimize(EuclidSequence(end, a, b, kDecimal, ctx));
  }
}

BENCHMARK(BM_Factorial)->Arg(10'000)->Arg(50'000)->Arg(200'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FactorialSquared)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CentralBinomial)->Arg(10'000)->Arg(50'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibonacciPair)->Arg(100'000)->Arg(300'000)->Arg(3'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EuclidOfPowers)->Arg(8'503)->Arg(85'035)->Arg(850'350)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quelbrim::limbs
