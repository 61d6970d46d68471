// Multiplication by number-theoretic transforms modulo three primes below
// 2^62, joined by the Chinese remainder theorem.
//
// Each limb (below 2^64) is one coefficient: a convolution term is below
// min(na, nb) * 2^128, far under the product of the primes (about 2^186),
// so no limb needs cutting. Transform lengths are 2^k or 3 * 2^k (every
// prime is 1 modulo 3 * 2^30), which keeps the padding under a half.
// Residues are kept lazily in [0, 2p) (Harvey's butterflies); twiddle
// factors carry Shoup's precomputed quotients. The forward transform is
// decimation in frequency (natural order in, bit-reversed out), the inverse
// decimation in time (bit-reversed in, natural out), so no reordering pass
// is needed; both recurse until a block fits the cache.
#include <algorithm>

#include "engine/limbs/arith.h"

namespace quelbrim::limbs {
namespace {

struct PrimeSpec {
  Limb p;
  Limb generator;
};
constexpr PrimeSpec kPrimes[3] = {
    {0x3fffffe880000001ULL, 11},
    {0x3fffffd740000001ULL, 5},
    {0x3fffffb940000001ULL, 5},
};
constexpr int kMaxPowerOfTwo = 30;
constexpr std::size_t kLeaf = 2048;

Limb MulHi(Limb a, Limb b) { return static_cast<Limb>((static_cast<u128>(a) * b) >> 64); }

struct Mod {
  Limb p, p2;
  Limb neg_inv;  // -1/p mod 2^64
  u128 mu;       // floor((2^128 - 1) / p)

  explicit Mod(Limb prime) : p(prime), p2(2 * prime) {
    Limb inv = prime;
    for (int i = 0; i < 6; ++i) inv *= 2 - prime * inv;
    neg_inv = 0 - inv;
    mu = ~static_cast<u128>(0) / prime;
  }
  Limb Reduce(Limb x) const { return x >= p ? x - p : x; }      // [0, 2p) -> [0, p)
  Limb Reduce2(Limb x) const { return x >= p2 ? x - p2 : x; }   // [0, 4p) -> [0, 2p)
  // floor(w * 2^64 / p) for w < p.
  Limb Shoup(Limb w) const {
    Limb q = w * static_cast<Limb>(mu >> 64) + MulHi(w, static_cast<Limb>(mu));
    Limb rem = 0 - q * p;
    while (rem >= p) {
      ++q;
      rem -= p;
    }
    return q;
  }
  // x * w mod p in [0, 2p), for any x < 2^64.
  Limb MulShoup(Limb x, Limb w, Limb ws) const { return x * w - MulHi(x, ws) * p; }
  // a * b / 2^64 mod p in [0, 2p), for a, b < 2p.
  Limb MulMont(Limb a, Limb b) const {
    u128 t = static_cast<u128>(a) * b;
    Limb m = static_cast<Limb>(t) * neg_inv;
    return static_cast<Limb>((t + static_cast<u128>(m) * p) >> 64);
  }
  Limb MulSlow(Limb a, Limb b) const { return static_cast<Limb>(static_cast<u128>(a) * b % p); }
  Limb Pow(Limb b, uint64_t e) const {
    Limb r = 1;
    for (; e != 0; e >>= 1) {
      if (e & 1) r = MulSlow(r, b);
      b = MulSlow(b, b);
    }
    return r;
  }
  Limb Inverse(Limb a) const { return Pow(a, p - 2); }
  // A limb below 2^64 brought into [0, 2p): p is 2^62 less a small amount.
  Limb Load(Limb x) const { return x - (x >> 62) * p; }
};

// Transform length for a convolution of `len` terms: 2^k or 3 * 2^k.
struct Shape {
  std::size_t n;  // transform length
  std::size_t m;  // its power-of-two part
  bool three;     // n = 3 m
};

Shape ShapeFor(std::size_t len) {
  std::size_t m = 1;
  while (m < len) m <<= 1;
  if (m >= 4 && m / 4 * 3 >= len) return {m / 4 * 3, m / 4, true};
  return {m, m, false};
}

// Twiddle factors of one prime for one shape. pow2 holds, for every half
// size h of the power-of-two transform, w_{2h}^j at index h + j (j < h);
// three holds W^i (i < 2m) for the radix-3 layer, W a primitive n-th root.
class Tables {
 public:
  Tables(const Mod& md, Limb generator, const Shape& sh, Context& ctx)
      : pow2_(ctx, 2 * sh.m), three_(ctx, sh.three ? 4 * sh.m : 1) {
    Limb root = md.Pow(generator, (md.p - 1) / sh.n);  // primitive n-th root
    if (sh.three) {
      Powers(md, root, 2 * sh.m, three_.get());
      omega3_ = md.Pow(root, sh.m);
      omega3s_ = md.Shoup(omega3_);
      root = md.Pow(root, 3);
    }
    std::size_t h = sh.m / 2;
    if (h == 0) return;
    Limb* w = pow2_.get();
    Limb* ws = w + sh.m;
    // Top level first, each lower level from every second entry above it.
    Buf tmp(ctx, 2 * h);
    Powers(md, root, h, tmp.get());
    std::copy(tmp.get(), tmp.get() + h, w + h);
    std::copy(tmp.get() + h, tmp.get() + 2 * h, ws + h);
    for (std::size_t lv = h / 2; lv >= 1; lv /= 2)
      for (std::size_t j = 0; j < lv; ++j) {
        w[lv + j] = w[2 * lv + 2 * j];
        ws[lv + j] = ws[2 * lv + 2 * j];
      }
  }
  const Limb* w() const { return pow2_.get(); }
  const Limb* ws(std::size_t m) const { return pow2_.get() + m; }
  // W^i and its quotient, i < 2m.
  Limb W(std::size_t i) const { return three_[i]; }
  Limb Ws(std::size_t i, std::size_t m) const { return three_[2 * m + i]; }
  Limb omega3() const { return omega3_; }
  Limb omega3s() const { return omega3s_; }

 private:
  // out[i] = root^i and out[count + i] its quotient, i < count.
  static void Powers(const Mod& md, Limb root, std::size_t count, Limb* out) {
    Limb rs = md.Shoup(root);
    Limb x = 1;
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = x;
      out[count + i] = md.Shoup(x);
      x = md.Reduce(md.MulShoup(x, root, rs));
    }
  }

  Buf pow2_;
  Buf three_;
  Limb omega3_ = 1, omega3s_ = 0;
};

class Transform {
 public:
  Transform(const Mod& md, const Tables& t, const Shape& sh, Context& ctx)
      : md_(md), t_(t), sh_(sh), ctx_(ctx), w_(t.w()), ws_(t.ws(sh.m)) {}

  void Forward(Limb* a) {
    if (sh_.three) {
      Forward3(a);
      for (int r = 0; r < 3; ++r) Dif(a + r * sh_.m, sh_.m);
    } else {
      Dif(a, sh_.m);
    }
  }

  void Inverse(Limb* a) {
    if (sh_.three) {
      for (int r = 0; r < 3; ++r) Dit(a + r * sh_.m, sh_.m);
      Inverse3(a);
    } else {
      Dit(a, sh_.m);
    }
  }

 private:
  void DifLevel(Limb* __restrict a, std::size_t h) {
    const Limb p2 = md_.p2;
    const Limb* __restrict w = w_ + h;
    const Limb* __restrict ws = ws_ + h;
    Limb* __restrict b = a + h;
    for (std::size_t j = 0; j < h; ++j) {
      Limb x = a[j], y = b[j];
      a[j] = md_.Reduce2(x + y);
      b[j] = md_.MulShoup(x - y + p2, w[j], ws[j]);
    }
  }

  void Dif(Limb* a, std::size_t n) {
    if (n <= kLeaf) {
      Poll(ctx_);
      for (std::size_t h = n / 2; h >= 1; h /= 2)
        for (std::size_t blk = 0; blk < n; blk += 2 * h) DifLevel(a + blk, h);
      return;
    }
    DifLevel(a, n / 2);
    Dif(a, n / 2);
    Dif(a + n / 2, n / 2);
  }

  // Butterflies with w_{2h}^-j = -w_{2h}^(h-j).
  void DitLevel(Limb* __restrict a, std::size_t h) {
    const Limb p2 = md_.p2;
    const Limb* __restrict w = w_ + 2 * h;
    const Limb* __restrict ws = ws_ + 2 * h;
    Limb* __restrict b = a + h;
    {
      Limb x = a[0], t = b[0];
      a[0] = md_.Reduce2(x + t);
      b[0] = md_.Reduce2(x - t + p2);
    }
    for (std::size_t j = 1; j < h; ++j) {
      Limb x = a[j];
      Limb t = md_.MulShoup(b[j], w[-static_cast<std::ptrdiff_t>(j)],
                            ws[-static_cast<std::ptrdiff_t>(j)]);
      a[j] = md_.Reduce2(x - t + p2);
      b[j] = md_.Reduce2(x + t);
    }
  }

  void Dit(Limb* a, std::size_t n) {
    if (n <= kLeaf) {
      Poll(ctx_);
      for (std::size_t h = 1; h < n; h *= 2)
        for (std::size_t blk = 0; blk < n; blk += 2 * h) DitLevel(a + blk, h);
      return;
    }
    Dit(a, n / 2);
    Dit(a + n / 2, n / 2);
    DitLevel(a, n / 2);
  }

  // y_r[j] = W^(jr) (x0 + w3^r x1 + w3^2r x2), with x_i = a[j + i m].
  void Forward3(Limb* a) {
    const std::size_t m = sh_.m;
    const Limb p2 = md_.p2;
    const Limb o = t_.omega3(), os = t_.omega3s();
    for (std::size_t j = 0; j < m; ++j) {
      Limb x0 = a[j], x1 = a[j + m], x2 = a[j + 2 * m];
      Limb u = md_.MulShoup(x1 - x2 + p2, o, os);
      Limb y0 = md_.Reduce2(md_.Reduce2(x0 + x1) + x2);
      Limb y1 = md_.Reduce2(md_.Reduce2(x0 - x2 + p2) + u);
      Limb y2 = md_.Reduce2(x0 - x1 + p2) - u + p2;
      a[j] = y0;
      a[j + m] = md_.MulShoup(y1, t_.W(j), t_.Ws(j, m));
      a[j + 2 * m] = md_.MulShoup(y2, t_.W(2 * j), t_.Ws(2 * j, m));
    }
  }

  // The inverse of Forward3 (times 3).
  void Inverse3(Limb* a) {
    const std::size_t m = sh_.m;
    const Limb p2 = md_.p2;
    const Limb o = t_.omega3(), os = t_.omega3s();
    {
      Limb y0 = a[0], z1 = a[m], z2 = a[2 * m];
      Limb v = md_.MulShoup(z2 - z1 + p2, o, os);
      a[0] = md_.Reduce2(md_.Reduce2(y0 + z1) + z2);
      a[m] = md_.Reduce2(md_.Reduce2(y0 - z1 + p2) + v);
      a[2 * m] = md_.Reduce2(md_.Reduce2(y0 - z2 + p2) - v + p2);
    }
    for (std::size_t j = 1; j < m; ++j) {
      Limb y0 = a[j];
      Limb u1 = md_.MulShoup(a[j + m], t_.W(m - j), t_.Ws(m - j, m));
      Limb u2 = md_.MulShoup(a[j + 2 * m], t_.W(2 * m - 2 * j), t_.Ws(2 * m - 2 * j, m));
      Limb v = md_.MulShoup(u2 - u1 + p2, o, os);
      a[j] = md_.Reduce2(md_.Reduce2(y0 - u1 + p2) + v);
      a[j + m] = md_.Reduce2(md_.Reduce2(y0 - u2 + p2) - v + p2);
      a[j + 2 * m] = md_.Reduce2(md_.Reduce2(y0 + u1) + u2);
    }
  }

  const Mod& md_;
  const Tables& t_;
  const Shape& sh_;
  Context& ctx_;
  const Limb* w_;
  const Limb* ws_;
};

void Load(const Mod& md, Limb* f, const Limb* a, std::size_t na, std::size_t n) {
  for (std::size_t i = 0; i < na; ++i) f[i] = md.Load(a[i]);
  std::fill(f + na, f + n, Limb{0});
}

// The residues of the joined product, one array per prime, into limbs of
// the radix: Garner's method gives each coefficient in three words, which
// is added with the running carry and split by R.
template <class A>
void Join(const A& ar, Limb* r, std::size_t len, Limb* const f[3], const Mod md[3],
          std::size_t n) {
  Limb scale[3], scales[3];
  for (int i = 0; i < 3; ++i) {
    // 2^64 / n mod p: the inverse transform multiplied by n, and every
    // pointwise product carried a factor 2^-64.
    Limb two64 = md[i].MulSlow(md[i].Pow(2, 32), md[i].Pow(2, 32));
    Limb s = md[i].MulSlow(md[i].Inverse(n % md[i].p), two64);
    scale[i] = s;
    scales[i] = md[i].Shoup(s);
  }
  const Limb p1 = md[0].p, p2 = md[1].p, p3 = md[2].p;
  const Limb c12 = md[1].Inverse(p1 % p2), c12s = md[1].Shoup(c12);
  const Limb p1m3 = p1 % p3, p1m3s = md[2].Shoup(p1m3);
  const Limb c123 = md[2].Inverse(md[2].MulSlow(p1 % p3, p2 % p3)), c123s = md[2].Shoup(c123);
  const u128 p12 = static_cast<u128>(p1) * p2;
  const Limb p12lo = static_cast<Limb>(p12), p12hi = static_cast<Limb>(p12 >> 64);
  u128 carry = 0;
  for (std::size_t k = 0; k < len; ++k) {
    Limb v1 = md[0].Reduce(md[0].MulShoup(f[0][k], scale[0], scales[0]));
    Limb v2 = md[1].Reduce(md[1].MulShoup(f[1][k], scale[1], scales[1]));
    Limb v3 = md[2].Reduce(md[2].MulShoup(f[2][k], scale[2], scales[2]));
    Limb v1m2 = md[1].Reduce(v1);
    Limb t1 = md[1].Reduce(md[1].MulShoup(v2 - v1m2 + p2, c12, c12s));
    // x12 = v1 + p1 t1 < p1 p2; its residue modulo p3:
    Limb x12m3 = md[2].Reduce(md[2].Reduce(v1) + md[2].Reduce(md[2].MulShoup(t1, p1m3, p1m3s)));
    Limb t2 = md[2].Reduce(md[2].MulShoup(v3 - x12m3 + p3, c123, c123s));
    // x = v1 + p1 t1 + p1 p2 t2, in three words.
    u128 lo = static_cast<u128>(p1) * t1 + v1;
    u128 m1 = static_cast<u128>(p12lo) * t2;
    u128 m2 = static_cast<u128>(p12hi) * t2;
    u128 acc = lo + m1;
    Limb top = static_cast<Limb>(acc < m1);
    Limb mid = static_cast<Limb>(acc >> 64);
    u128 hi_part = static_cast<u128>(mid) + static_cast<Limb>(m2);
    acc = (hi_part << 64) | static_cast<Limb>(acc);
    top += static_cast<Limb>(hi_part >> 64) + static_cast<Limb>(m2 >> 64);
    acc += carry;
    top += acc < carry;
    r[k] = ar.Split3(top, acc, carry);
  }
  r[len] = static_cast<Limb>(carry);
}

}  // namespace

std::size_t NttScratchLimbs(std::size_t na, std::size_t nb, bool square) {
  Shape sh = ShapeFor(na + nb - 1);
  std::size_t tables = 2 * sh.m + (sh.three ? 4 * sh.m : 1) + sh.m;
  return (square ? 3 : 4) * sh.n + tables + 64;
}

void NttMul(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
            const Radix& rx, Context& ctx) {
  const bool square = b == nullptr;
  const std::size_t len = na + nb - 1;
  const Shape sh = ShapeFor(len);
  if (sh.m > (std::size_t{1} << kMaxPowerOfTwo)) throw Abandon{Status::kNoMemory};
  const Mod md[3] = {Mod(kPrimes[0].p), Mod(kPrimes[1].p), Mod(kPrimes[2].p)};
  Buf store(ctx, 3 * sh.n);
  Buf other(ctx, square ? 1 : sh.n);
  Limb* f[3] = {store.get(), store.get() + sh.n, store.get() + 2 * sh.n};
  for (int i = 0; i < 3; ++i) {
    Tables tables(md[i], kPrimes[i].generator, sh, ctx);
    Transform tr(md[i], tables, sh, ctx);
    Load(md[i], f[i], a, na, sh.n);
    tr.Forward(f[i]);
    if (square) {
      for (std::size_t k = 0; k < sh.n; ++k) f[i][k] = md[i].MulMont(f[i][k], f[i][k]);
    } else {
      Load(md[i], other.get(), b, nb, sh.n);
      tr.Forward(other.get());
      for (std::size_t k = 0; k < sh.n; ++k) f[i][k] = md[i].MulMont(f[i][k], other[k]);
    }
    tr.Inverse(f[i]);
  }
  Poll(ctx);
  WithArith(rx, [&](const auto& ar) { Join(ar, r, len, f, md, sh.n); });
}

}  // namespace quelbrim::limbs
