#include "engine/procedure_values.h"

#include <cmath>
#include <utility>

namespace quelbrim {
namespace {

using limbs::LimbVector;
using limbs::Status;

constexpr uint64_t kCap = uint64_t{1} << 40;
// Indices this far below the estimated first failing one surely fit: the
// estimate is exact to far less than one digit, and every pass near imax
// digits adds at least one digit.
constexpr uint64_t kMargin = 8;

// The first k >= 1 for which `log_value(k)` (the natural logarithm of the
// k-th value) reaches imax digits' worth in the base, by bisection.
template <typename LogValue>
uint64_t FirstPastImax(const limbs::Radix& rx, LogValue log_value) {
  const long double limit = static_cast<long double>(imax) * std::log(static_cast<long double>(rx.base));
  uint64_t lo = 1, hi = kCap;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (log_value(static_cast<long double>(mid)) >= limit) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return lo;
}

uint64_t FactorialLimit(const limbs::Radix& rx) {
  return FirstPastImax(rx, [](long double k) { return std::lgamma(k + 1); });
}

uint64_t FibonacciLimit(const limbs::Radix& rx) {
  const long double phi = (1 + std::sqrt(5.0L)) / 2;
  return FirstPastImax(rx, [phi](long double k) {
    return k * std::log(phi) - std::log(std::sqrt(5.0L));
  });
}

uint64_t SafeBelow(uint64_t limit) { return limit > kMargin ? limit - kMargin : 1; }

bool Fits(const LimbWork& w, const LimbVector& v) {
  return w.DigitCount(v) <= static_cast<uint64_t>(imax);
}

// ln of the value over ln of the base, plus a little, capped just past imax.
uint64_t DigitsOf(const limbs::Radix& rx, long double log_value) {
  const long double digits = log_value / std::log(static_cast<long double>(rx.base)) + 2;
  const long double cap = static_cast<long double>(imax) + 64;
  return static_cast<uint64_t>(digits < cap ? digits : cap);
}

}  // namespace

uint64_t FactorialDigits(const limbs::Radix& rx, uint64_t x) {
  return DigitsOf(rx, std::lgamma(static_cast<long double>(x) + 1));
}

uint64_t FibonacciDigits(const limbs::Radix& rx, uint64_t a) {
  return DigitsOf(rx, static_cast<long double>(a) * std::log((1 + std::sqrt(5.0L)) / 2));
}

bool FactorialSurelyFits(const limbs::Radix& rx, uint64_t x) {
  return x <= SafeBelow(FactorialLimit(rx));
}

bool FactorialUpTo(LimbWork& w, uint64_t x, LoopEnd& end) {
  const uint64_t safe = SafeBelow(FactorialLimit(w.radix()));
  const uint64_t start = x < safe ? x : safe;
  end = LoopEnd{};
  if (limbs::Factorial(end.value, start, w.radix(), w.context()) != Status::kOk) return false;
  if (!Fits(w, end.value)) return false;  // the estimate is off: leave it to the pieces
  end.passes = start;
  for (uint64_t k = start + 1; k <= x; ++k) {
    if (k > safe + 2 * kMargin) return false;
    LimbVector next(end.value.size() + 1, 0);
    next.back() = limbs::Mul1(next.data(), end.value.data(), end.value.size(), k, w.radix());
    next.resize(limbs::Normalized(next.data(), next.size()));
    if (!Fits(w, next)) {
      end.fails = true;
      return true;
    }
    end.value = std::move(next);
    end.passes = k;
  }
  return true;
}

bool FibonacciUpTo(LimbWork& w, uint64_t a, LoopEnd& end) {
  const uint64_t safe = SafeBelow(FibonacciLimit(w.radix()));
  const uint64_t start = a < safe ? a : safe;
  end = LoopEnd{};
  if (limbs::FibonacciPair(end.before, end.value, start, w.radix(), w.context()) !=
      Status::kOk) {
    return false;
  }
  if (!Fits(w, end.value)) return false;
  end.passes = start - 1;
  for (uint64_t k = start + 1; k <= a; ++k) {
    if (k > safe + 2 * kMargin) return false;
    LimbVector next(end.value.size() + 1, 0);
    end.before.resize(end.value.size(), 0);
    next.back() = limbs::AddN(next.data(), end.value.data(), end.before.data(),
                              end.value.size(), w.radix());
    next.resize(limbs::Normalized(next.data(), next.size()));
    end.before.resize(limbs::Normalized(end.before.data(), end.before.size()));
    if (!Fits(w, next)) {
      end.fails = true;
      return true;
    }
    end.before = std::move(end.value);
    end.value = std::move(next);
    end.passes = k - 1;
  }
  return true;
}

int64_t CappedValue(const BigNum* p, int base) {
  uint64_t v = 0;
  for (int32_t i = p->Sz; i >= 1; --i) {
    v = v * static_cast<uint64_t>(base) + Ar(p)[i];
    if (v > kCap) {
      v = kCap;
      break;
    }
  }
  return p->Sg < 0 ? -static_cast<int64_t>(v) : static_cast<int64_t>(v);
}

}  // namespace quelbrim
