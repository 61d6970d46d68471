// The limb radix of each base, the scratch accounting of a Context, and the
// public entry points of the linear kernels.
#include <cstdlib>

#include "engine/huge_pages.h"
#include "engine/limbs/arith.h"
#include "engine/limbs/thresholds.h"

namespace quelbrim::limbs {

// The base must be at least 2 and fit in a byte. A power of two returns early, before r, digits,
// shift and inv are set.
Radix Radix::ForBase(int base) {
  Radix rx;
  rx.base = static_cast<uint8_t>(base);
  if ((base & (base - 1)) == 0) {
    rx.binary = true;
    rx.bits = __builtin_ctz(static_cast<unsigned>(base));
    return rx;
  }
  Limb r = 1;
  int k = 0;
  // Dividing the limit instead of testing the product avoids overflow: base 10 stops at r = 10^19
  // with k = 19, since one more factor would pass 2^64.
  while (r <= ~Limb{0} / static_cast<Limb>(base)) {
    r *= static_cast<Limb>(base);
    ++k;
  }
  rx.r = r;
  rx.digits = k;
  // The reciprocal is taken of r shifted until its top bit is set; base 6 gives r = 6^24, between
  // 2^62 and 2^63, so shift is 1.
  rx.shift = __builtin_clzll(r);
  rx.inv = Reciprocal(r << rx.shift);
  return rx;
}

std::size_t Radix::LimbsFor(std::size_t n) const {
  if (binary) return (n * static_cast<std::size_t>(bits) + 63) / 64;
  return (n + static_cast<std::size_t>(digits) - 1) / static_cast<std::size_t>(digits);
}

// Rounds up, so the result is an upper bound: one limb in base 8 gives (64 + 2) / 3 = 22 digits,
// the last holding a single bit.
std::size_t Radix::DigitsFor(std::size_t m) const {
  if (binary) return (m * 64 + static_cast<std::size_t>(bits) - 1) / static_cast<std::size_t>(bits);
  return m * static_cast<std::size_t>(digits);
}

Limb* Context::Take(std::size_t n) {
  if (n > limit_ / sizeof(Limb)) return nullptr;
  std::size_t bytes = n * sizeof(Limb);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The bytes are booked before malloc, so concurrent calls cannot jointly pass the limit. A
    // failed malloc gives them back, but peak_ keeps the attempt.
    if (bytes > limit_ - live_) return nullptr;
    live_ += bytes;
    if (live_ > peak_) peak_ = live_;
  }
  // A request for zero limbs still gets a real block, so a null result means failure alone.
  void* p = std::malloc(bytes == 0 ? sizeof(Limb) : bytes);
  if (p == nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_ -= bytes;
  } else {
    AskForHugePages(p, bytes);
  }
  return static_cast<Limb*>(p);
}

std::size_t Context::LiveBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return live_;
}

std::size_t Context::PeakBytes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return peak_;
}

void Context::ResetPeak() {
  std::lock_guard<std::mutex> lock(mutex_);
  peak_ = live_;
}

const Thresholds& Context::ThresholdsOf(bool binary) const {
  const Thresholds* set = binary ? binary_ : radix_;
  return set != nullptr ? *set : ThresholdsFor(binary);
}

// n must be the count passed to Take, as it alone decides how much is taken off live_. Freeing
// comes first, so live_ does not understate the memory still held.
void Context::Give(Limb* block, std::size_t n) {
  std::free(block);
  std::lock_guard<std::mutex> lock(mutex_);
  live_ -= n * sizeof(Limb);
}

std::size_t Normalized(const Limb* a, std::size_t n) {
  while (n > 0 && a[n - 1] == 0) --n;
  return n;
}

int Compare(const Limb* a, const Limb* b, std::size_t n) {
  while (n > 0) {
    --n;
    if (a[n] != b[n]) return a[n] < b[n] ? -1 : 1;
  }
  return 0;
}

// Zero limbs at the top are dropped first, so unequal lengths settle the order without looking at
// the limbs.
int CompareN(const Limb* a, std::size_t na, const Limb* b, std::size_t nb) {
  na = Normalized(a, na);
  nb = Normalized(b, nb);
  if (na != nb) return na < nb ? -1 : 1;
  return Compare(a, b, na);
}

Limb AddN(Limb* r, const Limb* a, const Limb* b, std::size_t n, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return AddNT(ar, r, a, b, n); });
}

Limb SubN(Limb* r, const Limb* a, const Limb* b, std::size_t n, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return SubNT(ar, r, a, b, n); });
}

Limb Add(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return AddT(ar, r, a, na, b, nb); });
}

Limb Sub(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return SubT(ar, r, a, na, b, nb); });
}

Limb Add1(Limb* r, const Limb* a, std::size_t n, Limb c, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return Add1T(ar, r, a, n, c); });
}

Limb Sub1(Limb* r, const Limb* a, std::size_t n, Limb c, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return Sub1T(ar, r, a, n, c); });
}

Limb Mul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return Mul1T(ar, r, a, n, m); });
}

Limb AddMul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return AddMul1T(ar, r, a, n, m); });
}

Limb SubMul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx) {
  return WithArith(rx, [&](const auto& ar) { return SubMul1T(ar, r, a, n, m); });
}

Limb DivRem1(Limb* q, const Limb* a, std::size_t n, Limb d, const Radix& rx) {
  Divisor dv(d);
  return WithArith(rx, [&](const auto& ar) {
    Limb rem = 0;
    // Going from the top limb down keeps rem below d, so each quotient fits in a limb. With R =
    // 10^19, dividing {5, 3} by 2 gives 1 remainder 1, then (10^19 + 5) / 2 = 5000000000000000002
    // remainder 1.
    for (std::size_t i = n; i-- > 0;) q[i] = dv.Div(ar.Wide(rem, a[i]), rem);
    return rem;
  });
}

}  // namespace quelbrim::limbs
