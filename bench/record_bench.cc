// The record routines at the sizes of the calculator's largest numbers:
// Times (and a square in place), Divide, Root, Power and the base change at
// 1e4, 1e5 and 1e6 digits in bases 10 and 16, and one product at 1e7.
// Arguments: digit count n, base. Each reports the digits of the longest
// number it handles per second ("digits/s"):
//   RecordTimes        n x n digits (the product's 2n)
//   RecordSquare       n digits squared in place (2n)
//   RecordDivide       2n digits by n (2n)
//   RecordRoot         the root (n) and remainder of 2n digits (2n)
//   RecordPower        7^k of n digits (n)
//   RecordConvertFrom  n digits of the other base (10 or 16) into this one (n)
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <vector>

#include "console/console.h"
#include "engine/engine.h"

namespace quelbrim {
namespace {

// One engine in the requested base with records of random digits.
class RecordBench {
 public:
  explicit RecordBench(const benchmark::State& state)
      : digits_(static_cast<int32_t>(state.range(0))), engine_(console_) {
    engine_.SetBase(static_cast<uint8_t>(state.range(1)));
    if (!engine_.MakeTen()) std::abort();
  }
  ~RecordBench() {
    for (BigNum*& p : owned_) (void)engine_.Farr(p);
  }
  RecordBench(const RecordBench&) = delete;
  RecordBench& operator=(const RecordBench&) = delete;

  Engine& engine() { return engine_; }
  int32_t digits() const { return digits_; }

  // A positive record of `count` random digits (the top one not zero).
  BigNum*& Random(int32_t count) {
    BigNum*& p = Out();
    if (!engine_.Garr(p, count + Sfix)) std::abort();
    p->Sg = 1;
    p->Sz = count;
    const std::vector<uint8_t> d = RandomDigits(count, engine_.Base());
    std::copy(d.begin(), d.end(), Digits(p));
    return p;
  }
  // `count` random digits of `base`, least significant first.
  std::vector<uint8_t> RandomDigits(int32_t count, int base) {
    std::vector<uint8_t> d(static_cast<std::size_t>(count));
    std::uniform_int_distribution<int> digit(0, base - 1);
    for (uint8_t& x : d) x = static_cast<uint8_t>(digit(gen_));
    if (!d.empty() && d.back() == 0) d.back() = 1;
    return d;
  }
  // A fresh handle, released with the bench.
  BigNum*& Out() {
    if (used_ == kHandles) std::abort();
    return owned_[used_++];
  }

 private:
  int32_t digits_;
  Console console_;
  Engine engine_;
  std::mt19937_64 gen_{20261222};
  static constexpr int kHandles = 4;
  BigNum* owned_[kHandles] = {};
  int used_ = 0;
};

void Report(benchmark::State& state, int64_t result_digits) {
  state.counters["digits/s"] = benchmark::Counter(static_cast<double>(result_digits),
                                                  benchmark::Counter::kIsIterationInvariantRate);
}

void RecordTimes(benchmark::State& state) {
  RecordBench b(state);
  const BigNum* x = b.Random(b.digits());
  const BigNum* y = b.Random(b.digits());
  BigNum*& out = b.Out();
  for (auto _ : state) {
    if (!b.engine().Times(x, y, out)) state.SkipWithError("Times failed");
  }
  Report(state, 2 * int64_t{b.digits()});
}

void RecordSquare(benchmark::State& state) {
  RecordBench b(state);
  const BigNum* x = b.Random(b.digits());
  BigNum*& square = b.Out();
  for (auto _ : state) {
    state.PauseTiming();
    if (!b.engine().Carr(x, square)) state.SkipWithError("Carr failed");
    state.ResumeTiming();
    if (!b.engine().Times(square, square, square)) state.SkipWithError("Times failed");
  }
  Report(state, 2 * int64_t{b.digits()});
}

void RecordDivide(benchmark::State& state) {
  RecordBench b(state);
  const BigNum* x = b.Random(2 * b.digits());
  const BigNum* y = b.Random(b.digits());
  BigNum*& q = b.Out();
  BigNum*& r = b.Out();
  for (auto _ : state) {
    if (!b.engine().Divide(x, y, q, r)) state.SkipWithError("Divide failed");
  }
  Report(state, 2 * int64_t{b.digits()});
}

void RecordRoot(benchmark::State& state) {
  RecordBench b(state);
  const BigNum* x = b.Random(2 * b.digits());
  BigNum*& s = b.Out();
  BigNum*& r = b.Out();
  for (auto _ : state) {
    if (!b.engine().Root(x, s, r)) state.SkipWithError("Root failed");
  }
  Report(state, 2 * int64_t{b.digits()});
}

void RecordPower(benchmark::State& state) {
  RecordBench b(state);
  BigNum*& seven = b.Out();
  if (!b.engine().LtoA(7, seven)) std::abort();
  const auto k = static_cast<int32_t>(b.digits() * std::log(b.engine().Base()) / std::log(7.0));
  BigNum*& out = b.Out();
  for (auto _ : state) {
    if (!b.engine().Power(seven, k, out)) state.SkipWithError("Power failed");
  }
  Report(state, int64_t{b.digits()});
}

void RecordConvertFrom(benchmark::State& state) {
  RecordBench b(state);
  const int from = b.engine().Base() == 10 ? 16 : 10;
  const std::vector<uint8_t> digits = b.RandomDigits(b.digits(), from);
  BigNum*& out = b.Out();
  for (auto _ : state) {
    if (!b.engine().Farr(out) ||
        !b.engine().ConvertFrom(digits.data(), b.digits(), static_cast<uint8_t>(from), out)) {
      state.SkipWithError("ConvertFrom failed");
    }
  }
  Report(state, int64_t{b.digits()});
}

void Sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"digits", "base"})
      ->ArgsProduct({{10'000, 100'000, 1'000'000}, {10, 16}})
      ->Unit(benchmark::kMillisecond);
}

BENCHMARK(RecordTimes)->Apply(Sizes)->Args({10'000'000, 10})->Args({10'000'000, 16});
BENCHMARK(RecordSquare)->Apply(Sizes);
BENCHMARK(RecordDivide)->Apply(Sizes);
BENCHMARK(RecordRoot)->Apply(Sizes);
BENCHMARK(RecordPower)->Apply(Sizes);
BENCHMARK(RecordConvertFrom)->Apply(Sizes);

}  // namespace
}  // namespace quelbrim
