// The engine's arithmetic and text conversion at 10 to 10,000 digits in
// bases 2, 10 and 16. Arguments: digit count, base.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "console/console.h"
#include "engine/engine.h"

namespace quelbrim {
namespace {

// One engine in the requested base, with random operands of known length.
class Bench {
 public:
  explicit Bench(const benchmark::State& state)
      : digits_(static_cast<int>(state.range(0))), engine_(console_) {
    engine_.SetBase(static_cast<uint8_t>(state.range(1)));
    if (!engine_.MakeTen()) std::abort();
  }
  ~Bench() {
    for (BigNum*& p : owned_) (void)engine_.Farr(p);
  }
  Bench(const Bench&) = delete;
  Bench& operator=(const Bench&) = delete;

  Engine& engine() { return engine_; }
  int digits() const { return digits_; }

  // A random number of `count` digits in the current base (top digit not 0).
  const BigNum* Random(int count) {
    std::string text = "0";
    for (int i = 0; i < count; ++i) {
      int d = Digit(i == 0 ? 1 : 0);
      text.push_back(engine_.AlphabetAt(d));
    }
    return Keep(text);
  }
  // Random decimal text of `count` digits.
  std::string Decimal(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
      text.push_back(static_cast<char>('0' + std::uniform_int_distribution<int>(i == 0 ? 1 : 0, 9)(gen_)));
    }
    return text;
  }
  const BigNum* Keep(std::string_view text) {
    BigNum* p = nullptr;
    if (!engine_.StoA(text, p)) std::abort();
    owned_[used_++] = p;
    return p;
  }
  const BigNum* Small(int32_t n) {
    BigNum* p = nullptr;
    if (!engine_.LtoA(n, p)) std::abort();
    owned_[used_++] = p;
    return p;
  }
  BigNum*& Out(int i) { return outputs_[i]; }
  void ReleaseOutputs() {
    for (BigNum*& p : outputs_) (void)engine_.Farr(p);
  }

 private:
  int Digit(int low) {
    return std::uniform_int_distribution<int>(low, engine_.Base() - 1)(gen_);
  }

  int digits_;
  Console console_;
  Engine engine_;
  std::mt19937 gen_{20261222};
  BigNum* owned_[4] = {};
  int used_ = 0;
  BigNum* outputs_[2] = {};
};

void Plus(benchmark::State& state) {
  Bench b(state);
  const BigNum* x = b.Random(b.digits());
  const BigNum* y = b.Random(b.digits());
  for (auto _ : state) {
    if (!b.engine().Plus(x, y, b.Out(0))) state.SkipWithError("Plus failed");
  }
  b.ReleaseOutputs();
}

void Times(benchmark::State& state) {
  Bench b(state);
  const BigNum* x = b.Random(b.digits());
  const BigNum* y = b.Random(b.digits());
  for (auto _ : state) {
    if (!b.engine().Times(x, y, b.Out(0))) state.SkipWithError("Times failed");
  }
  b.ReleaseOutputs();
}

// A dividend of n digits by a divisor of n/2 digits.
void Divide(benchmark::State& state) {
  Bench b(state);
  const BigNum* x = b.Random(b.digits());
  const BigNum* y = b.Random(std::max(1, b.digits() / 2));
  for (auto _ : state) {
    if (!b.engine().Divide(x, y, b.Out(0), b.Out(1))) state.SkipWithError("Divide failed");
  }
  b.ReleaseOutputs();
}

void Root(benchmark::State& state) {
  Bench b(state);
  const BigNum* x = b.Random(b.digits());
  for (auto _ : state) {
    if (!b.engine().Root(x, b.Out(0), b.Out(1))) state.SkipWithError("Root failed");
  }
  b.ReleaseOutputs();
}

// 3^k with k chosen so that the power has about n digits.
void Power(benchmark::State& state) {
  Bench b(state);
  const BigNum* three = b.Small(3);
  const auto k = static_cast<int32_t>(b.digits() * std::log(b.engine().Base()) / std::log(3.0));
  for (auto _ : state) {
    if (!b.engine().Power(three, k, b.Out(0))) state.SkipWithError("Power failed");
  }
  b.ReleaseOutputs();
}

// A decimal text of n digits read into the current base.
void S10toA(benchmark::State& state) {
  Bench b(state);
  const std::string text = b.Decimal(b.digits());
  for (auto _ : state) {
    if (!b.engine().S10toA(text, b.Out(0))) state.SkipWithError("S10toA failed");
  }
  b.ReleaseOutputs();
}

void GroupedForm(benchmark::State& state) {
  Bench b(state);
  const BigNum* x = b.Random(b.digits());
  for (auto _ : state) benchmark::DoNotOptimize(b.engine().GroupedForm(x));
}

void Sizes(benchmark::internal::Benchmark* bench) {
  bench->ArgNames({"digits", "base"})
      ->ArgsProduct({{10, 100, 1'000, 10'000}, {2, 10, 16}})
      ->Unit(benchmark::kMicrosecond);
}

BENCHMARK(Plus)->Apply(Sizes);
BENCHMARK(Times)->Apply(Sizes);
BENCHMARK(Divide)->Apply(Sizes);
BENCHMARK(Root)->Apply(Sizes);
BENCHMARK(Power)->Apply(Sizes);
BENCHMARK(S10toA)->Apply(Sizes);
BENCHMARK(GroupedForm)->Apply(Sizes);

}  // namespace
}  // namespace quelbrim
