// The digit adder per length: a sum and a difference of two random numbers
// of n digits in base 10, as the additions of a Fibonacci loop make them.
// The counter "per_digit" is the time per digit.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "engine/internal/digit_adder.h"

namespace quelbrim {
namespace {

std::vector<uint8_t> RandomDigits(std::size_t n, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<uint8_t> d(n);
  for (auto& digit : d) digit = static_cast<uint8_t>(rng() % 10);
  return d;
}

void AddDigitsOfLength(benchmark::State& state, bool complement_b) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto a = RandomDigits(n, 1);
  const auto b = RandomDigits(n, 2);
  std::vector<uint8_t> out(n);
  for (auto _ : state) {
    benchmark::DoNotOptimize(internal::AddDigits(a.data(), b.data(), out.data(),
                                                 static_cast<int64_t>(n), complement_b ? 1 : 0,
                                                 10, complement_b));
    benchmark::ClobberMemory();
  }
  state.counters["per_digit"] = benchmark::Counter(
      static_cast<double>(n), benchmark::Counter::kIsIterationInvariantRate |
                                  benchmark::Counter::kInvert);
}

void BM_AddDigits(benchmark::State& state) { AddDigitsOfLength(state, false); }
void BM_SubtractDigits(benchmark::State& state) { AddDigitsOfLength(state, true); }

void Lengths(benchmark::internal::Benchmark* b) {
  for (int64_t n : {1000, 10000, 60000, 1000000}) b->Arg(n);
}

BENCHMARK(BM_AddDigits)->Apply(Lengths);
BENCHMARK(BM_SubtractDigits)->Apply(Lengths);

}  // namespace
}  // namespace quelbrim
