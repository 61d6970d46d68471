// Base conversion between any two bases 2..16.
//
// Power-of-two bases share the radix 2^64 (and 3 and 9 share 3^40), so
// between them the limbs stay as they are and only the digits are re-cut. Otherwise the number is
// split in halves, each converted on its own, and joined in the target
// radix as hi * R1^h + lo, with h a power of two so that the powers R1^h are
// successive squares, computed once. Only multiplications in the target
// radix are needed, so the conversion costs O(M(n) log n) and runs at the
// speed of the fast multiplication. Small pieces go by Horner's rule.
//
// Into the binary radix the powers of an even base keep only their odd
// part (10^19 = 5^19 * 2^19): the factor of two becomes a shift when the
// halves are joined, so each product is about a sixth shorter. There, when
// the caller allows the scratch, the power of every level below the
// outermost is transformed once and kept for all the products of its level
// (NttKeeper), so that each of them transforms only its other factor.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "engine/limbs/arith.h"
#include "engine/limbs/thresholds.h"

namespace quelbrim::limbs {
namespace {

double LimbBits(const Radix& rx) {
  return rx.binary ? 64.0 : std::log2(static_cast<double>(rx.r));
}

// r = a * m + c (n limbs in, returns the new top limb).
template <class A>
Limb MulAddSmall(const A& ar, Limb* a, std::size_t n, Limb m, Limb c) {
  for (std::size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * m + c;
    a[i] = ar.Split(p, c);
  }
  return c;
}

class Converter {
 public:
  Converter(const Radix& from, const Radix& to, Context& ctx, bool keep = false)
      : from_(from), to_(to), ctx_(ctx), keep_(keep) {
    // Into the binary radix a source limb is fed whole (it and R1 lie below
    // 2^64); otherwise in two parts, x = hi * lo_scale + lo, each part and
    // each multiplier below the target radix.
    whole_limbs_ = to.binary && !from.binary;
    if (from.binary) {
      lo_bits_ = 32;
      lo_scale_ = Limb{1} << 32;
      hi_scale_ = Limb{1} << 32;
    } else {
      int kb = from.digits / 2;
      lo_scale_ = 1;
      for (int i = 0; i < kb; ++i) lo_scale_ *= from.base;
      hi_scale_ = from.r / lo_scale_;
    }
  }

  // Target limbs that a source of n limbs may need.
  std::size_t Bound(std::size_t n) const {
    return static_cast<std::size_t>(std::ceil(static_cast<double>(n) * LimbBits(from_) /
                                              LimbBits(to_))) + 2;
  }

  // out (Bound(n) limbs) = a converted; returns the normalised length.
  std::size_t Convert(const Limb* a, std::size_t n, Limb* out) {
    n = Normalized(a, n);
    if (n == 0) return 0;
    if (keep_ && to_.binary) StartKeeper(n);
    return Rec(a, n, out);
  }

  // The level of the outermost split of n limbs: h = 2^j with n/2 <= h < n.
  static std::size_t TopLevel(std::size_t n) {
    std::size_t j = 0;
    while ((std::size_t{2} << j) < n) ++j;
    return j;
  }

  // Limbs that the kept powers of a conversion of n limbs may hold at most
  // (every level below the outermost one), the tables and one product.
  std::size_t KeptBound(std::size_t n) const {
    const std::size_t top = TopLevel(n);
    if (top == 0) return 0;
    std::size_t limbs = NttKeeper::TableLimbs(LongestKept(top));
    for (std::size_t j = 0; j < top; ++j)
      limbs += NttKeeper::KeptLimbs(Bound((std::size_t{1} << j) + 1), Bound(std::size_t{1} << j));
    const std::size_t h = std::size_t{1} << (top - 1);
    return limbs + NttKeeper::MulScratchLimbs(Bound(h + 1), Bound(h));
  }

 private:
  // The longest product of a level below the outermost one `top`.
  std::size_t LongestKept(std::size_t top) const {
    const std::size_t h = std::size_t{1} << (top - 1);
    return Bound(h) + Bound(h + 1);
  }

  void StartKeeper(std::size_t n) {
    top_ = TopLevel(n);
    if (top_ == 0) return;
    keeper_.emplace(LongestKept(top_), ctx_);
  }

  // Whether the power of level j is kept transformed: a level below the
  // outermost (so used by more than one product) whose products go to the
  // transform.
  bool Kept(std::size_t j, std::size_t np) const {
    if (!keeper_ || j >= top_) return false;
    const std::size_t ntt = to_.binary ? kConvertKeptBinary : ctx_.ThresholdsOf(false).ntt_mul;
    const std::size_t other = Bound(std::size_t{1} << j);
    return np >= ntt && other < 3 * np && np < 3 * other && NttKeeper::Pays(np, other);
  }

  // r = hi * the power of level j (np limbs).
  void ProductByPower(Limb* r, const Limb* hi, std::size_t nhi, std::size_t j, const Buf& pw,
                      std::size_t np) {
    if (!Kept(j, np) || nhi * 3 < np) return Product(r, hi, nhi, pw.get(), np);
    if (kept_.size() <= j) kept_.resize(j + 1, kNotKept);
    if (kept_[j] == kNotKept) kept_[j] = keeper_->Keep(pw.get(), np, Bound(std::size_t{1} << j));
    keeper_->Mul(r, hi, nhi, kept_[j], to_);
  }

  std::size_t Rec(const Limb* a, std::size_t n, Limb* out) {
    if (n <= ctx_.ThresholdsOf(to_.binary).convert_dc) return Horner(a, n, out);
    Poll(ctx_);
    const std::size_t j = TopLevel(n);
    const std::size_t h = std::size_t{1} << j;  // n/2 <= h < n
    const std::size_t bound = Bound(n);
    std::size_t nlo = Rec(a, h, out);
    std::fill(out + nlo, out + bound, Limb{0});
    std::size_t nhi;
    Buf hi(ctx_, Bound(n - h));
    nhi = Rec(a + h, n - h, hi.get());
    if (nhi == 0) return nlo;
    const Buf& pw = Power(j);
    const std::size_t np = power_len_[j];
    const std::size_t shift = power_shift_[j];
    Buf prod(ctx_, nhi + np + 1);
    ProductByPower(prod.get(), hi.get(), nhi, j, pw, np);
    std::size_t nprod = Normalized(prod.get(), nhi + np);
    if (shift % 64 != 0) {
      Limb top = ShiftLeftBits(prod.get(), nprod, static_cast<int>(shift % 64));
      if (top != 0) prod[nprod++] = top;
    }
    // out = lo + prod * 2^shift; the sum fits in bound limbs.
    const std::size_t q = shift / 64;
    WithArith(to_, [&](const auto& ar) {
      AddT(ar, out + q, out + q, bound - q, prod.get(), nprod);
    });
    return Normalized(out, bound);
  }

  // r = a * b. Into a binary radix these products go to the transform
  // earlier than a general product would (see kConvertNttBinary).
  void Product(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) {
    const std::size_t small = std::min(na, nb), large = std::max(na, nb);
    if (to_.binary && small >= kConvertNttBinary && large < 3 * small)
      NttMul(r, a, na, b, nb, to_, ctx_);
    else
      MulInto(r, a, na, b, nb, to_, ctx_);
  }

  // a = a * 2^b in place (0 < b < 64, binary radix); returns the bits out.
  static Limb ShiftLeftBits(Limb* a, std::size_t n, int b) {
    Limb carry = 0;
    for (std::size_t i = 0; i < n; ++i) {
      Limb v = a[i];
      a[i] = (v << b) | carry;
      carry = v >> (64 - b);
    }
    return carry;
  }

  std::size_t Horner(const Limb* a, std::size_t n, Limb* out) {
    std::size_t len = 0;
    WithArith(to_, [&](const auto& ar) {
      for (std::size_t i = n; i-- > 0;) {
        if (whole_limbs_) {
          Step(ar, out, len, from_.r, a[i]);
          continue;
        }
        Limb hi, lo;
        if (from_.binary) {
          hi = a[i] >> lo_bits_;
          lo = a[i] & (lo_scale_ - 1);
        } else {
          hi = a[i] / lo_scale_;
          lo = a[i] % lo_scale_;
        }
        Step(ar, out, len, hi_scale_, hi);
        Step(ar, out, len, lo_scale_, lo);
      }
    });
    return len;
  }

  template <class A>
  static void Step(const A& ar, Limb* out, std::size_t& len, Limb m, Limb c) {
    Limb top = MulAddSmall(ar, out, len, m, c);
    if (top != 0) out[len++] = top;
  }

  // R1^(2^j) in the target radix, as powers_[j] * 2^power_shift_[j].
  const Buf& Power(std::size_t j) {
    while (powers_.size() <= j) {
      if (powers_.empty()) {
        Buf p(ctx_, 2);
        u128 v = from_.binary ? static_cast<u128>(1) << 64 : from_.r;
        // Into a binary radix the factor 2^z of R1 becomes a shift.
        std::size_t z = 0;
        if (to_.binary && !from_.binary)
          while ((v & 1) == 0) {
            v >>= 1;
            ++z;
          }
        std::size_t len = 0;
        while (v != 0) {
          if (to_.binary) {
            p[len++] = static_cast<Limb>(v);
            v >>= 64;
          } else {
            p[len++] = static_cast<Limb>(v % to_.r);
            v /= to_.r;
          }
        }
        power_len_.push_back(len);
        power_shift_.push_back(z);
        powers_.push_back(std::move(p));
        continue;
      }
      const Buf& last = powers_.back();
      std::size_t n = power_len_.back();
      Buf sq(ctx_, 2 * n);
      MulInto(sq.get(), last.get(), n, last.get(), n, to_, ctx_);
      power_len_.push_back(Normalized(sq.get(), 2 * n));
      power_shift_.push_back(2 * power_shift_.back());
      powers_.push_back(std::move(sq));
    }
    return powers_[j];
  }

  static constexpr std::size_t kNotKept = ~std::size_t{0};

  const Radix& from_;
  const Radix& to_;
  Context& ctx_;
  bool keep_;
  std::size_t top_ = 0;
  std::optional<NttKeeper> keeper_;
  std::vector<std::size_t> kept_;  // the keeper's number of each level's power
  int lo_bits_ = 0;
  Limb lo_scale_ = 1, hi_scale_ = 1;
  bool whole_limbs_ = false;  // a source limb fits below the target radix
  std::vector<Buf> powers_;
  std::vector<std::size_t> power_len_;
  std::vector<std::size_t> power_shift_;
};

// Bases whose limbs have the same radix: the limbs stay as they are (2, 4,
// 8 and 16 share 2^64; 3 and 9 share 3^40).
bool SameRadix(const Radix& a, const Radix& b) {
  return a.base == b.base || (a.binary && b.binary) || (!a.binary && !b.binary && a.r == b.r);
}

}  // namespace

std::size_t ConvertedLimbsBound(std::size_t n, const Radix& from, const Radix& to) {
  if (SameRadix(from, to)) return n;
  return static_cast<std::size_t>(std::ceil(static_cast<double>(n) * LimbBits(from) /
                                            LimbBits(to))) + 2;
}

Status ConvertLimbs(const Limb* a, std::size_t n, const Radix& from, Limb* out,
                    std::size_t* out_n, const Radix& to, Context& ctx) {
  if (SameRadix(from, to)) {
    std::copy(a, a + n, out);
    *out_n = Normalized(out, n);
    return Status::kOk;
  }
  return Guarded([&] {
    Converter cv(from, to, ctx);
    *out_n = cv.Convert(a, n, out);
  });
}

std::size_t ConvertedDigitsBound(std::size_t n, int from, int to) {
  Radix rf = Radix::ForBase(from), rt = Radix::ForBase(to);
  return std::max<std::size_t>(rt.DigitsFor(ConvertedLimbsBound(rf.LimbsFor(n), rf, rt)), 1);
}

std::size_t ConvertScratchBytes(std::size_t n, int from, int to) {
  Radix rf = Radix::ForBase(from), rt = Radix::ForBase(to);
  std::size_t l1 = rf.LimbsFor(n);
  std::size_t l2 = ConvertedLimbsBound(l1, rf, rt);
  // Source and target limbs, the powers (about 2 l2), the halves in flight
  // (about 2 l2) and the largest product's scratch.
  std::size_t limbs = l1 + 5 * l2 + 64;
  // Into a binary radix that product may go to the transform directly.
  std::size_t product = MulScratchBytes(l2 / 2 + 2, l2 / 2 + 2);
  if (rt.binary)
    product = std::max(product, NttScratchLimbs(l2 / 2 + 2, l2 / 2 + 2, false) * sizeof(Limb));
  return limbs * sizeof(Limb) + product;
}

std::size_t ConvertKeptScratchBytes(std::size_t n, int from, int to) {
  Radix rf = Radix::ForBase(from), rt = Radix::ForBase(to);
  if (SameRadix(rf, rt) || !rt.binary) return 0;
  Context unused;
  return Converter(rf, rt, unused).KeptBound(rf.LimbsFor(n)) * sizeof(Limb);
}

Status ConvertDigits(const uint8_t* in, std::size_t n, int from, uint8_t* out,
                     std::size_t* out_n, int to, Context& ctx, bool keep_powers) {
  while (n > 0 && in[n - 1] == 0) --n;
  if (from == to) {
    std::memcpy(out, in, n);
    *out_n = n;
    return Status::kOk;
  }
  return Guarded([&] {
    Radix rf = Radix::ForBase(from), rt = Radix::ForBase(to);
    Buf src(ctx, rf.LimbsFor(n) + 1);
    std::size_t m = DigitsToLimbs(in, n, src.get(), rf);
    std::size_t bound = ConvertedLimbsBound(m, rf, rt);
    Buf dst(ctx, bound + 1);
    std::size_t m2 = 0;
    if (SameRadix(rf, rt)) {
      std::copy(src.get(), src.get() + m, dst.get());
      m2 = m;
    } else {
      Converter cv(rf, rt, ctx, keep_powers);
      m2 = cv.Convert(src.get(), m, dst.get());
    }
    *out_n = LimbsToDigits(dst.get(), m2, out, rt);
  });
}

}  // namespace quelbrim::limbs
