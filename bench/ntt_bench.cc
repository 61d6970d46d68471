// The number-theoretic transform alone (one forward and one inverse
// transform of one prime) per length, and the decimal product of n by n
// digits, each on one thread and on every thread the process may use
// (second argument: the thread count, 0 standing for that default); and
// what the worker pool costs to hand over one short job.
#include <benchmark/benchmark.h>

#include <bit>
#include <random>
#include <vector>

#include "engine/limbs/limbs.h"
#include "engine/limbs/workers.h"

namespace quelbrim::limbs {
namespace {

unsigned ThreadsOf(const benchmark::State& state) {
  return state.range(1) == 0 ? DefaultThreads() : static_cast<unsigned>(state.range(1));
}

void BM_NttRoundTrip(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  Workers workers(ThreadsOf(state));
  Context ctx;
  ctx.SetWorkers(&workers);
  std::mt19937_64 rng(11);
  std::vector<Limb> a(n);
  for (auto& x : a) x = rng() % NttRoundTripPrime();
  for (auto _ : state) benchmark::DoNotOptimize(NttRoundTrip(a.data(), n, ctx));
  state.counters["threads"] = workers.Threads();
  state.counters["ns_per_butterfly"] = benchmark::Counter(
      static_cast<double>(n) * static_cast<double>(std::bit_width(n) - 1),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_LimbsMulThreads(benchmark::State& state) {
  const Radix decimal = Radix::ForBase(10);
  const std::size_t n = decimal.LimbsFor(static_cast<std::size_t>(state.range(0)));
  Workers workers(ThreadsOf(state));
  Context ctx;
  ctx.SetWorkers(&workers);
  std::mt19937_64 rng(12);
  std::vector<Limb> a(n), b(n), r(2 * n);
  for (auto& x : a) x = rng() % decimal.r;
  for (auto& x : b) x = rng() % decimal.r;
  for (auto _ : state)
    benchmark::DoNotOptimize(Mul(r.data(), a.data(), n, b.data(), n, decimal, ctx));
  state.counters["threads"] = workers.Threads();
}

void TransformLengths(benchmark::internal::Benchmark* b) {
  for (int64_t threads : {1, 0})
    for (int k = 12; k <= 22; k += 2) {
      b->Args({int64_t{1} << k, threads});
      b->Args({int64_t{3} << (k - 1), threads});
    }
  b->Unit(benchmark::kMillisecond);
}

void ProductDigits(benchmark::internal::Benchmark* b) {
  for (int64_t threads : {1, 0})
    for (int64_t digits : {100'000, 1'000'000, 10'000'000, 90'000'000})
      b->Args({digits, threads});
  b->Unit(benchmark::kMillisecond);
}

// One job of `calls` calls that each touch one cache line of their own, a
// job right after the other (as the steps of a loop over long numbers
// follow each other): the pool's hand-over and its wait for the end.
void BM_WorkersShortJobs(benchmark::State& state) {
  const auto calls = static_cast<std::size_t>(state.range(0));
  Workers workers(ThreadsOf(state));
  struct alignas(64) Line {
    std::size_t value = 0;
  };
  std::vector<Line> lines(calls);
  for (auto _ : state) {
    workers.ForEach(calls, [&](std::size_t i) { ++lines[i].value; });
    benchmark::ClobberMemory();
  }
  state.counters["threads"] = workers.Threads();
}

void ShortJobShapes(benchmark::internal::Benchmark* b) {
  for (int64_t threads : {2, 4, 7})
    for (int64_t calls : {2, 7, 28}) b->Args({calls, threads});
}

BENCHMARK(BM_NttRoundTrip)->Apply(TransformLengths);
BENCHMARK(BM_WorkersShortJobs)->Apply(ShortJobShapes);
BENCHMARK(BM_LimbsMulThreads)->Apply(ProductDigits);

}  // namespace
}  // namespace quelbrim::limbs
