// Measures the crossover sizes of the limb routines on this machine and
// prints values for engine/limbs/thresholds.h: for each threshold, the
// operation at size n is timed with the old algorithm at the top (the
// threshold set to n + 1) and with the new one (the threshold set to n); the
// suggestion is the first size from which the new one wins three times in
// a row. Run it on an idle machine: `build/bench/tune_thresholds`;
// `build/bench/tune_thresholds --division-shapes` prints the division's
// times per shape for a few values of div_newton in radix 10^19.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string_view>
#include <vector>

#include "engine/limbs/limbs.h"
#include "engine/limbs/thresholds.h"

namespace quelbrim::limbs {
namespace {

std::vector<Limb> Random(std::size_t n, const Radix& rx, uint64_t seed) {
  std::mt19937_64 rng(seed);
  std::vector<Limb> a(n);
  for (auto& x : a) x = rx.binary ? rng() : rng() % rx.r;
  a[n - 1] |= 1;
  return a;
}

// Best of several runs, each repeated until it lasts a few milliseconds.
double Seconds(const std::function<void()>& op) {
  double best = 1e30;
  for (int round = 0; round < 5; ++round) {
    int reps = 0;
    auto start = std::chrono::steady_clock::now();
    double elapsed = 0;
    do {
      op();
      ++reps;
      elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    } while (elapsed < 0.003);
    best = std::min(best, elapsed / reps);
  }
  return best;
}

using Field = std::size_t Thresholds::*;

// The first n of the ladder from which the new algorithm wins three times
// running; the op receives a Context carrying the thresholds to use.
std::size_t Crossover(const char* name, bool binary, Field field, std::size_t lo, std::size_t hi,
                      const std::function<void(std::size_t, Context&)>& op) {
  const Thresholds base = ThresholdsFor(binary);
  std::size_t found = 0;
  int wins = 0;
  for (std::size_t n = lo; n <= hi; n = n + std::max<std::size_t>(1, n / 10)) {
    Thresholds old_side = base, new_side = base;
    old_side.*field = n + 1;
    new_side.*field = n;
    Context c_old, c_new;
    c_old.SetThresholds(&old_side, &old_side);
    c_new.SetThresholds(&new_side, &new_side);
    double t_old = Seconds([&] { op(n, c_old); });
    double t_new = Seconds([&] { op(n, c_new); });
    std::printf("  %-14s n=%-6zu old %.3g s  new %.3g s  %s\n", name, n, t_old, t_new,
                t_new < t_old ? "new" : "old");
    if (t_new < t_old) {
      if (wins++ == 0) found = n;
      if (wins == 3) return found;
    } else {
      wins = 0;
    }
  }
  return found != 0 ? found : hi;
}

Thresholds Tune(int base) {
  const Radix rx = Radix::ForBase(base);
  const bool bin = rx.binary;
  std::printf("base %d (%s radix):\n", base, bin ? "2^64" : "B^k");
  auto a = Random(40000, rx, 1), b = Random(40000, rx, 2);
  std::vector<Limb> r(80000), q(40001), rem(40000);
  Thresholds t = ThresholdsFor(bin);
  auto mul = [&](std::size_t n, Context& c) { (void)Mul(r.data(), a.data(), n, b.data(), n, rx, c); };
  auto sqr = [&](std::size_t n, Context& c) { (void)Sqr(r.data(), a.data(), n, rx, c); };
  t.karatsuba_mul = Crossover("karatsuba_mul", bin, &Thresholds::karatsuba_mul, 4, 120, mul);
  t.karatsuba_sqr = Crossover("karatsuba_sqr", bin, &Thresholds::karatsuba_sqr, 4, 160, sqr);
  t.ntt_mul = Crossover("ntt_mul", bin, &Thresholds::ntt_mul, 200, 12000, mul);
  t.ntt_sqr = Crossover("ntt_sqr", bin, &Thresholds::ntt_sqr, 200, 12000, sqr);
  // Balanced and unbalanced shapes together (a quotient four times the
  // divisor and a fourth of it): in a radix B^k the threshold also bounds
  // the schoolbook's area.
  t.div_newton = Crossover("div_newton", bin, &Thresholds::div_newton, 4, 3000,
                           [&](std::size_t n, Context& c) {
                             for (std::size_t qn : {n, 4 * n, std::max<std::size_t>(n / 4, 1)})
                               (void)DivRem(q.data(), rem.data(), a.data(), qn + n, b.data(), n,
                                            rx, c);
                           });
  const Radix other = Radix::ForBase(bin ? 10 : 16);
  std::vector<Limb> out(90000);
  t.convert_dc = Crossover("convert_dc", bin, &Thresholds::convert_dc, 4, 400,
                           [&](std::size_t n, Context& c) {
                             std::size_t on = 0;
                             (void)ConvertLimbs(a.data(), n, other, out.data(), &on, rx, c);
                           });
  return t;
}

void Print(const char* name, const Thresholds& t) {
  std::printf(
      "\ninline constexpr Thresholds %s{\n    .karatsuba_mul = %zu,\n    .karatsuba_sqr = %zu,\n"
      "    .ntt_mul = %zu,\n    .ntt_sqr = %zu,\n    .div_newton = %zu,\n    .convert_dc = %zu,\n};\n",
      name, t.karatsuba_mul, t.karatsuba_sqr, t.ntt_mul, t.ntt_sqr, t.div_newton, t.convert_dc);
}

// The division's time per shape (quotient limbs qn, divisor limbs nv) in
// the non-binary radix, for a few values of div_newton: where the
// crossover depends on the shape.
void DivisionShapes() {
  const Radix rx = Radix::ForBase(10);
  auto a = Random(4000, rx, 1), b = Random(4000, rx, 2);
  std::vector<Limb> q(4001), rem(4000);
  const std::size_t cuts[] = {8, 12, 16, 20, 26};
  std::printf("division shapes, base 10, microseconds per division; div_newton =");
  for (std::size_t cut : cuts) std::printf(" %6zu", cut);
  std::printf("\n");
  const std::size_t shapes[][2] = {{8, 8},    {16, 16},  {32, 32},  {64, 64},  {128, 128},
                                   {250, 13}, {230, 33}, {200, 63}, {160, 103}, {132, 132},
                                   {100, 163}, {63, 200}, {33, 230}, {13, 250}, {24, 12},
                                   {12, 24},  {40, 10},  {10, 40},  {48, 24},  {24, 48},
                                   {260, 2},  {260, 4},  {256, 8},  {2, 260},  {4, 260},
                                   {8, 256},  {100, 3},  {3, 100}};
  for (const auto& shape : shapes) {
    const std::size_t qn = shape[0], nv = shape[1];
    std::printf("  qn=%-4zu nv=%-4zu", qn, nv);
    for (std::size_t cut : cuts) {
      Thresholds t = ThresholdsFor(false);
      t.div_newton = cut;
      Context c;
      c.SetThresholds(&kBinaryThresholds, &t);
      const double s = Seconds(
          [&] { (void)DivRem(q.data(), rem.data(), a.data(), qn + nv, b.data(), nv, rx, c); });
      std::printf(" %6.2f", s * 1e6);
    }
    std::printf("\n");
  }
}

}  // namespace
}  // namespace quelbrim::limbs

int main(int argc, char** argv) {
  using namespace quelbrim::limbs;
  if (argc > 1 && std::string_view(argv[1]) == "--division-shapes") {
    DivisionShapes();
    return 0;
  }
  Thresholds bin = Tune(16);
  Thresholds gen = Tune(10);
  std::printf("\nSuggested values for engine/limbs/thresholds.h:\n");
  Print("kBinaryThresholds", bin);
  Print("kRadixThresholds", gen);
  return 0;
}
