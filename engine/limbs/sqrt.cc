// Square root with remainder of limb arrays, by Zimmermann's recursive
// method ("Karatsuba Square Root", 1999): the root of the top half gives the
// top half of the root, one division gives the rest, and at most one
// correction follows. Its cost is a small multiple of one multiplication.
//
// The method needs the top limb at least R/4. Any other number a is first
// multiplied by c^2, with c chosen from its top limbs; then
// floor(sqrt(a c^2)) = s c + t with 0 <= t < c gives s = floor(sqrt(a)), and
// the remainder follows exactly as (r' + 2 s c t + t^2) / c^2.
#include <algorithm>
#include <cmath>

#include "engine/limbs/arith.h"

namespace quelbrim::limbs {
namespace {

class Rooter {
 public:
  Rooter(const Radix& rx, Context& ctx) : rx_(rx), ctx_(ctx) {}

  // s (m limbs), r (m + 1 limbs) of a (2m limbs, top limb >= R/4).
  void Norm(Limb* s, Limb* r, const Limb* a, std::size_t m) {
    Poll(ctx_);
    if (m == 1) {
      Base(s, r, a);
      return;
    }
    const std::size_t l = m / 2, h = m - l;
    Buf s1(ctx_, h);
    Buf r1(ctx_, h + 1);
    Norm(s1.get(), r1.get(), a + 2 * l, h);
    // (q, u) = (r1 R^l + a[l .. 2l)) divmod 2 s1.
    const std::size_t nn = l + h + 1;
    Buf num(ctx_, nn);
    std::copy(a + l, a + 2 * l, num.get());
    std::copy(r1.get(), r1.get() + h + 1, num.get() + l);
    Buf den(ctx_, h + 1);
    den[h] = Add(den.get(), s1.get(), h, s1.get(), h, rx_);
    const std::size_t nd = Normalized(den.get(), h + 1);
    const std::size_t nnum = Normalized(num.get(), nn);
    Buf q(ctx_, nn + 1, true);
    Buf u(ctx_, h + 1, true);
    if (nnum >= nd)
      DivRemInto(q.get(), u.get(), num.get(), nnum, den.get(), nd, rx_, ctx_);
    else
      std::copy(num.get(), num.get() + nnum, u.get());
    const std::size_t nq = Normalized(q.get(), nn + 1);
    // s = s1 R^l + q.
    Buf st(ctx_, m + 1, true);
    std::copy(s1.get(), s1.get() + h, st.get() + l);
    if (nq > 0) Add(st.get(), st.get(), m + 1, q.get(), nq, rx_);
    // r = u R^l + a[0 .. l) - q^2, corrected once when negative.
    Buf y(ctx_, m + 2, true);
    std::copy(a, a + l, y.get());
    std::copy(u.get(), u.get() + h + 1, y.get() + l);
    Buf z(ctx_, 2 * nq + 1, true);
    if (nq > 0) MulInto(z.get(), q.get(), nq, q.get(), nq, rx_, ctx_);
    const std::size_t nz = Normalized(z.get(), 2 * nq + 1);
    if (CompareN(y.get(), m + 2, z.get(), nz) < 0) {
      Sub1(st.get(), st.get(), m + 1, 1, rx_);
      Add(y.get(), y.get(), m + 2, st.get(), m + 1, rx_);
      Add(y.get(), y.get(), m + 2, st.get(), m + 1, rx_);
      Add1(y.get(), y.get(), m + 2, 1, rx_);
    }
    Sub(y.get(), y.get(), m + 2, z.get(), nz, rx_);
    std::copy(st.get(), st.get() + m, s);
    std::copy(y.get(), y.get() + m + 1, r);
  }

 private:
  // The root of a two-limb number by machine arithmetic.
  void Base(Limb* s, Limb* r, const Limb* a) {
    WithArith(rx_, [&](const auto& ar) {
      const u128 v = ar.Wide(a[1], a[0]);
      long double f = std::sqrt(static_cast<long double>(v));
      Limb x = f >= 18446744073709551615.0L ? ~Limb{0} : static_cast<Limb>(f);
      while (static_cast<u128>(x) * x > v) --x;
      while (x != ~Limb{0} && static_cast<u128>(x + 1) * (x + 1) <= v) ++x;
      const u128 rem = v - static_cast<u128>(x) * x;
      s[0] = x;
      Limb hi;
      r[0] = ar.Split(rem, hi);
      r[1] = hi;
    });
  }

  const Radix& rx_;
  Context& ctx_;
};

// A first guess of the multiplier c (below R) that brings a (2m limbs) to
// a top limb of at least R/4 without overflow: the least c with
// c^2 >= R^2 / 4t, t being the top two limbs; Scaled() settles it.
Limb Scale(const Limb* a, std::size_t m, const Radix& rx) {
  const long double radix = rx.binary ? 18446744073709551616.0L : static_cast<long double>(rx.r);
  if (static_cast<long double>(a[2 * m - 1]) >= radix / 4) return 1;
  const long double top =
      static_cast<long double>(a[2 * m - 1]) * radix + static_cast<long double>(a[2 * m - 2]);
  long double c = std::ceil(std::sqrt(radix * radix / (4 * top)));
  // The top limb is below R/4 here, so c = 1 cannot do: when the estimate
  // rounds to 1 (a top just below R/4), start from 2.
  if (c < 2) return 2;
  if (c >= radix) return rx.Max();
  return static_cast<Limb>(c);
}

// x (2m + 2 limbs) = a c^2 with c adjusted until the top limb of the low
// 2m limbs is at least R/4 and nothing lies above them. Returns 0 when no c
// does: for an odd R, a top limb of R/4 rounded down with 4a >= R^2m is
// too small with c = 1 and overflows with c = 2 (every larger step of c
// changes a c^2 by less than the factor 4 the window spans).
Limb Scaled(Limb* x, const Limb* a, std::size_t n, std::size_t m, const Radix& rx) {
  std::fill(x, x + 2 * m + 2, Limb{0});
  std::copy(a, a + n, x);
  Limb c = Scale(x, m, rx);
  if (c == 1) return 1;
  const Limb quarter = rx.binary ? Limb{1} << 62 : rx.r / 4 + (rx.r % 4 != 0);
  int last_step = 0;
  for (;;) {
    std::fill(x, x + 2 * m + 2, Limb{0});
    std::copy(a, a + n, x);
    x[2 * m] = Mul1(x, x, 2 * m, c, rx);
    x[2 * m + 1] = Mul1(x, x, 2 * m + 1, c, rx);
    const int step = x[2 * m] != 0 || x[2 * m + 1] != 0 ? -1 : x[2 * m - 1] < quarter ? 1 : 0;
    if (step == 0) return c;
    if (step == -last_step) return 0;
    c = step > 0 ? c + 1 : c - 1;
    last_step = step;
  }
}

void SqrtRemInto(Limb* s, Limb* rem, const Limb* a, std::size_t n, const Radix& rx,
                 Context& ctx);

// s, rem of a (n limbs, normalised) that no scale brings to a top limb of
// at least R/4: from the root of 4a, one limb longer, which scales. With
// 4a = S^2 + r, s = S div 2, and a - s^2 is r / 4 for an even S and
// (r + 2S - 1) / 4 for an odd one.
void RootByQuadruple(Limb* s, Limb* rem, const Limb* a, std::size_t n, const Radix& rx,
                     Context& ctx) {
  const std::size_t mm = (n + 1) / 2;
  Buf four(ctx, n + 1);
  four[n] = Mul1(four.get(), a, n, 4, rx);
  const std::size_t m4 = (n + 2) / 2;
  Buf s4(ctx, m4);
  Buf r4(ctx, m4 + 2, true);
  SqrtRemInto(s4.get(), r4.get(), four.get(), n + 1, rx, ctx);
  Buf half(ctx, m4);
  if (DivRem1(half.get(), s4.get(), m4, 2, rx) != 0) {
    Buf twice(ctx, m4 + 1);
    twice[m4] = Mul1(twice.get(), s4.get(), m4, 2, rx);
    Add(r4.get(), r4.get(), m4 + 2, twice.get(), m4 + 1, rx);
    Sub1(r4.get(), r4.get(), m4 + 2, 1, rx);
  }
  DivRem1(r4.get(), r4.get(), m4 + 2, 4, rx);
  std::copy(half.get(), half.get() + mm, s);
  std::copy(r4.get(), r4.get() + mm + 1, rem);
}

// s (mm limbs), rem (mm + 1) of a (n limbs, normalised, mm = (n + 1) / 2)
// through a scaled copy; false, with nothing written, when no scale does.
bool RootOfScaled(Limb* s, Limb* rem, const Limb* a, std::size_t n, const Radix& rx,
                  Context& ctx) {
  const std::size_t mm = (n + 1) / 2;
  Buf x(ctx, 2 * mm + 2);
  const Limb c = Scaled(x.get(), a, n, mm, rx);
  if (c == 0) return false;
  Rooter rt(rx, ctx);
  Buf sr(ctx, mm);
  Buf rr(ctx, mm + 1);
  rt.Norm(sr.get(), rr.get(), x.get(), mm);
  if (c == 1) {
    std::copy(sr.get(), sr.get() + mm, s);
    std::copy(rr.get(), rr.get() + mm + 1, rem);
    return true;
  }
  // s = S div c, t = S mod c; rem = (r' + 2 s c t + t^2) / c^2.
  const Limb t = DivRem1(s, sr.get(), mm, c, rx);
  Buf w(ctx, mm + 4, true);
  w[mm] = Mul1(w.get(), s, mm, t, rx);
  w[mm + 1] = Mul1(w.get(), w.get(), mm + 1, c, rx);
  w[mm + 2] = Mul1(w.get(), w.get(), mm + 2, 2, rx);
  Add(w.get(), w.get(), mm + 4, rr.get(), mm + 1, rx);
  Limb tt[2];
  WithArith(rx, [&](const auto& ar) { tt[0] = ar.Split(static_cast<u128>(t) * t, tt[1]); });
  Add(w.get(), w.get(), mm + 4, tt, 2, rx);
  DivRem1(w.get(), w.get(), mm + 4, c, rx);
  DivRem1(w.get(), w.get(), mm + 4, c, rx);
  std::copy(w.get(), w.get() + mm + 1, rem);
  return true;
}

void SqrtRemInto(Limb* s, Limb* rem, const Limb* a, std::size_t n, const Radix& rx,
                 Context& ctx) {
  const std::size_t m = (n + 1) / 2;
  std::fill(s, s + m, Limb{0});
  std::fill(rem, rem + m + 1, Limb{0});
  n = Normalized(a, n);
  if (n == 0) return;
  if (!RootOfScaled(s, rem, a, n, rx, ctx)) RootByQuadruple(s, rem, a, n, rx, ctx);
}

}  // namespace

Status SqrtRem(Limb* s, Limb* rem, const Limb* a, std::size_t n, const Radix& rx, Context& ctx) {
  return Guarded([&] { SqrtRemInto(s, rem, a, n, rx, ctx); });
}

std::size_t SqrtScratchBytes(std::size_t n) {
  // The scaled copy (n), the recursion's buffers (about 6 n over all
  // levels) and the largest division's scratch.
  std::size_t limbs = 8 * n + 64;
  return limbs * sizeof(Limb) + DivScratchBytes(n / 2 + 2, n / 4 + 2);
}

}  // namespace quelbrim::limbs
