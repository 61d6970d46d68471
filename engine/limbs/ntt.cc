// Multiplication by number-theoretic transforms modulo three primes below
// 2^62, joined by the Chinese remainder theorem.
//
// Each limb (below 2^64) is one coefficient: a convolution term is below
// min(na, nb) * 2^128, far under the product of the primes (about 2^186),
// so no limb needs cutting. Transform lengths are 2^k or 3 * 2^k (every
// prime is 1 modulo 3 * 2^30). A product whose length lies a little above
// such a length is not padded to the next one: the cyclic convolution of
// the shorter length wraps its top terms onto its bottom ones, and the
// bottom terms alone, a convolution of the operands' low parts, undo the
// wrap (the plan below weighs both ways by their cost).
//
// Residues are kept lazily in [0, 2p) (Harvey's butterflies); twiddle
// factors carry Shoup's precomputed quotients. The forward transform is
// decimation in frequency (natural order in, bit-reversed out), the inverse
// decimation in time (bit-reversed in, natural out), so no reordering pass
// is needed; both recurse until a block fits the cache. Every result of a
// prime comes out as the true residues (in [0, 2p)), whatever its length,
// so that results of different lengths combine. The butterflies run on
// vectors where the processor has them (butterflies.h). The same transform
// also gives the wrapped product, modulo R^k - 1, which division uses.
//
// With worker threads, products of moderate length run their three primes
// side by side; in the longest ones the large levels of a transform are cut
// into ranges of butterflies, the blocks below them into separate tasks,
// and the loads, the pointwise products and the joining into ranges of
// terms. Each task writes its own part, so the result does not depend on
// the thread count.
#include <algorithm>
#include <bit>
#include <optional>
#include <vector>

#include "engine/limbs/arith.h"
#include "engine/limbs/butterflies.h"
#include "engine/limbs/workers.h"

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
// With worker threads, products whose transform length lies from
// kPrimesTogether up to kParallelTransform run their three primes side by
// side (one task each, no waiting between the steps of a transform); from
// kParallelTransform on every step of a transform is shared out. Below
// kPrimesTogether everything stays on the calling thread.
constexpr std::size_t kPrimesTogether = std::size_t{1} << 12;
constexpr std::size_t kParallelTransform = std::size_t{1} << 17;
constexpr std::size_t kRangeTerms = std::size_t{1} << 13;
// Convolutions shorter than this are never split into a wrapped one.
constexpr std::size_t kWrapMin = 512;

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
  Limb Two64() const { return MulSlow(Pow(2, 32), Pow(2, 32)); }
  // w * 2^64 mod p: the form MulMont multiplies by w in.
  Limb Montgomery(Limb w) const { return MulSlow(w, Two64()); }
  // A limb below 2^64 brought into [0, 2p): p is 2^62 less a small amount.
  Limb Load(Limb x) const { return x - (x >> 62) * p; }
};

// Runs body(begin, end) over [0, n) in ranges of about kRangeTerms, on the
// workers when there are any.
//
// The workers take the ranges in an order that sends ranges taken at the
// same time into different 2 MiB spans of the vector: the first write to a
// fresh page takes the lock of its page table, one for each such span, and
// threads filling neighbouring ranges of a fresh vector would all wait on
// the same one.
constexpr std::size_t kRangesPerSpan = (std::size_t{2} << 20) / sizeof(Limb) / kRangeTerms;

template <class F>
void Ranges(Workers* workers, std::size_t n, F&& body) {
  const std::size_t count = (n + kRangeTerms - 1) / kRangeTerms;
  auto one = [&](std::size_t i) { body(i * kRangeTerms, std::min(n, (i + 1) * kRangeTerms)); };
  if (workers == nullptr || count < 2) {
    for (std::size_t i = 0; i < count; ++i) one(i);
    return;
  }
  const std::size_t spans = (count + kRangesPerSpan - 1) / kRangesPerSpan;
  if (spans < 2) {
    workers->ForEach(count, one);
    return;
  }
  workers->ForEach(spans * kRangesPerSpan, [&](std::size_t j) {
    const std::size_t i = j % spans * kRangesPerSpan + j / spans;
    if (i < count) one(i);
  });
}

// Transform length 2^k or 3 * 2^k.
struct Shape {
  std::size_t n;  // transform length
  std::size_t m;  // its power-of-two part
  bool three;     // n = 3 m
};

// The shortest length of at least len.
Shape ShapeAtLeast(std::size_t len) {
  std::size_t m = 1;
  while (m < len) m <<= 1;
  if (m >= 4 && m / 4 * 3 >= len) return {m / 4 * 3, m / 4, true};
  return {m, m, false};
}

// The longest length below len (len >= 4).
Shape ShapeBelow(std::size_t len) {
  std::size_t m = std::bit_floor(len - 1);
  if (m >= 2 && m / 2 * 3 < len) return {m / 2 * 3, m / 2, true};
  return {m, m, false};
}

uint64_t TransformCost(std::size_t n) { return uint64_t{n} * (std::bit_width(n) + 4); }

// How a convolution of len terms is computed: a cyclic convolution of
// length sh.n, and when sh.n < len, its bottom `wrap` = len - sh.n terms
// from a convolution of the low `wrap` terms of the operands (`low`, of
// 2 wrap - 1 terms).
struct Plan {
  Shape sh;
  std::size_t len = 0;
  std::size_t wrap = 0;
  std::size_t low = 0;
  // Entries the result array needs: the terms, or the transform if longer.
  std::size_t Capacity() const { return std::max(len, sh.n); }
};

uint64_t PlanCost(std::size_t len);

Plan PlanFor(std::size_t len) {
  Plan direct{ShapeAtLeast(len), len, 0, 0};
  if (len < kWrapMin) return direct;
  Shape below = ShapeBelow(len);
  const std::size_t wrap = len - below.n;
  if (wrap > below.n) return direct;
  Plan wrapped{below, len, wrap, 2 * wrap - 1};
  if (TransformCost(below.n) + PlanCost(wrapped.low) < TransformCost(direct.sh.n)) return wrapped;
  return direct;
}

uint64_t PlanCost(std::size_t len) {
  Plan plan = PlanFor(len);
  return TransformCost(plan.sh.n) + (plan.wrap != 0 ? PlanCost(plan.low) : 0);
}

// The largest power-of-two part among the plan's transforms.
std::size_t LargestPowerOfTwo(const Plan& plan) {
  if (plan.wrap == 0) return plan.sh.m;
  return std::max(plan.sh.m, LargestPowerOfTwo(PlanFor(plan.low)));
}

// Scratch of Convolve beyond its result array, in limbs.
std::size_t ConvolveScratch(const Plan& plan, bool square) {
  std::size_t own = square ? 0 : plan.sh.n;
  if (plan.wrap == 0) return own;
  Plan low = PlanFor(plan.low);
  return std::max(own, low.Capacity() + ConvolveScratch(low, square));
}

// Scratch of n limbs: the front of a spare array (one the caller has no use
// for yet, such as the product's own output) when that is long enough,
// otherwise a block of its own, so that the largest products take no more
// memory than they must.
class Region {
 public:
  Region(Context& ctx, std::size_t n, Limb* spare, std::size_t spare_n) {
    if (n <= spare_n) {
      p_ = spare;
      inside_ = true;
    } else {
      own_.emplace(ctx, n);
      p_ = own_->get();
    }
  }
  Limb* get() const { return p_; }
  bool inside() const { return inside_; }

 private:
  std::optional<Buf> own_;
  Limb* p_ = nullptr;
  bool inside_ = false;
};

// The twiddle factors of one prime for every power-of-two transform up to
// length m: w_{2h}^j at index h + j for every half size h < m and j < h,
// their quotients further on. (w_{2h} = g^((p - 1) / 2h) does not depend
// on the transform length, so one table serves all of them.)
//
// From kTopOnTheFly on, the table leaves out the top level (h = m / 2, half
// of it), from kTwoOnTheFly on the two top levels, to save memory where the
// numbers are largest: those levels' factors w_{2h}^j = w_m^(j m / 2h) are
// made when needed, w_m^i as a Montgomery product of two short tables,
// w_m^(i - i mod B) and w_m^(i mod B), both in the form MulMont multiplies by.
constexpr std::size_t kTopOnTheFly = std::size_t{1} << 21;
constexpr std::size_t kTwoOnTheFly = std::size_t{1} << 22;
constexpr std::size_t kTopPiece = 1024;  // B

std::size_t StoredTwiddles(std::size_t m) {
  if (m >= kTwoOnTheFly) return m / 4;
  return m >= kTopOnTheFly ? m / 2 : m;
}

// The table's limbs for transforms up to length m.
std::size_t TwiddleLimbs(std::size_t m) { return std::max<std::size_t>(2 * StoredTwiddles(m), 2); }

class Twiddles {
 public:
  // The table lies in the spare_n limbs at spare when they are enough.
  Twiddles(const Mod& md, Limb generator, std::size_t m, Context& ctx, Limb* spare = nullptr,
           std::size_t spare_n = 0)
      : md_(md),
        m_(m),
        stored_(StoredTwiddles(m)),
        table_(ctx, TwiddleLimbs(m), spare, spare_n),
        fine_(ctx, stored_ < m ? kTopPiece : 1),
        coarse_(ctx, stored_ < m ? m / 2 / kTopPiece : 1) {
    const std::size_t h = stored_ / 2;  // the top level in the table
    if (h == 0) return;
    Limb* w = table_.get();
    Limb* ws = w + stored_;
    const Limb root = md.Pow(generator, (md.p - 1) / (2 * h));  // w_{2h}
    const Limb roots = md.Shoup(root);
    // The top level by ranges, each from its first power. Level lv holds
    // every (h / lv)-th entry of the top one (w_{2lv}^j = w_{2h}^(j h / lv)),
    // so each range also fills the entries of the lower levels taken from
    // it, while it is in the cache.
    // The first kChains powers of a range one after the other, the rest
    // each from the one kChains places before it: independent products
    // that the processor overlaps (every entry is the exact residue, so
    // the order of the products does not matter).
    constexpr std::size_t kChains = 8;
    const Limb leap = md.Pow(root, kChains), leaps = md.Shoup(leap);
    Ranges(ctx.workers(), h, [&](std::size_t begin, std::size_t end) {
      Poll(ctx);
      Limb x = md.Pow(root, begin);
      const std::size_t chained = std::min(end, begin + kChains);
      for (std::size_t j = begin; j < chained; ++j) {
        w[h + j] = x;
        x = md.Reduce(md.MulShoup(x, root, roots));
      }
      for (std::size_t j = chained; j < end; ++j)
        w[h + j] = md.Reduce(md.MulShoup(w[h + j - kChains], leap, leaps));
      for (std::size_t j = begin; j < end; ++j) ws[h + j] = md.Shoup(w[h + j]);
      for (std::size_t lv = h / 2, stride = 2; lv >= 1; lv /= 2, stride *= 2)
        for (std::size_t j = (begin + stride - 1) / stride; j * stride < end; ++j) {
          w[lv + j] = w[h + j * stride];
          ws[lv + j] = ws[h + j * stride];
        }
    });
    if (stored_ == m) return;
    const Limb top = md.Pow(generator, (md.p - 1) / m);  // w_m
    const Limb step = md.Pow(top, kTopPiece);
    Limb x = md.Montgomery(1), y = md.Montgomery(1);
    for (std::size_t i = 0; i < kTopPiece; ++i, x = md.MulSlow(x, top)) fine_[i] = x;
    for (std::size_t c = 0; c < coarse_.size(); ++c, y = md.MulSlow(y, step)) coarse_[c] = y;
  }
  const Limb* w() const { return table_.get(); }
  const Limb* ws() const { return table_.get() + stored_; }
  // Whether level h (half size) is in the table.
  bool Stored(std::size_t h) const { return 2 * h <= stored_; }
  // w_{2h}^j times 2^64 mod p, in [0, 2p), for a level h left out (j < h).
  Limb Top(std::size_t h, std::size_t j) const {
    const std::size_t i = j * (m_ / (2 * h));  // w_{2h}^j = w_m^i, i < m / 2
    return md_.MulMont(coarse_[i / kTopPiece], fine_[i % kTopPiece]);
  }

 private:
  const Mod& md_;
  std::size_t m_;
  std::size_t stored_;
  Region table_;
  Buf fine_;
  Buf coarse_;
};

// The forward and inverse transform of one shape modulo one prime.
class Transform {
 public:
  // With `shared`, a transform of any length from kPrimesTogether on shares
  // its steps out (a prime that runs alone while the others are done).
  Transform(const Mod& md, Limb generator, const Twiddles& tw, const Shape& sh, Context& ctx,
            bool shared = false)
      : md_(md), sh_(sh), ctx_(ctx), tw_(tw), w_(tw.w()), ws_(tw.ws()),
        runs_(Butterflies::For(ctx.Kernels())),
        parallel_from_(shared ? kPrimesTogether : kParallelTransform) {
    if (sh.n >= parallel_from_ && ctx.workers() != nullptr && ctx.workers()->Threads() > 1)
      workers_ = ctx.workers();
    if (!sh.three) return;
    const Limb big_w = md.Pow(generator, (md.p - 1) / sh.n);  // a primitive n-th root
    big_w_ = big_w;
    omega3_ = md.Pow(big_w, sh.m);
    omega3s_ = md.Shoup(omega3_);
  }

  void Forward(Limb* a) {
    if (sh_.three) {
      Forward3(a);
      for (int r = 0; r < 3; ++r) DifParallel(a + r * sh_.m, sh_.m);
    } else {
      DifParallel(a, sh_.m);
    }
  }

  void Inverse(Limb* a) {
    if (sh_.three) {
      for (int r = 0; r < 3; ++r) DitParallel(a + r * sh_.m, sh_.m);
      Inverse3(a);
    } else {
      DitParallel(a, sh_.m);
    }
  }

  Workers* workers() const { return workers_; }

 private:
  // Butterflies j0 <= j < j1 of one block of 2h: short runs inline, longer
  // ones by the run functions (vectorised where the processor can).
  static constexpr std::size_t kShortRun = 8;

  void DifLevel(Limb* __restrict a, std::size_t h, std::size_t j0, std::size_t j1) {
    if (!tw_.Stored(h)) return DifTop(a, h, j0, j1);
    const Limb p2 = md_.p2;
    const Limb* __restrict w = w_ + h;
    const Limb* __restrict ws = ws_ + h;
    Limb* __restrict b = a + h;
    if (j1 - j0 >= kShortRun) return runs_.forward(a + j0, b + j0, w + j0, ws + j0, j1 - j0, md_.p);
    for (std::size_t j = j0; j < j1; ++j) {
      Limb x = a[j], y = b[j];
      a[j] = md_.Reduce2(x + y);
      b[j] = md_.MulShoup(x - y + p2, w[j], ws[j]);
    }
  }

  void Dif(Limb* a, std::size_t n) {
    if (n <= kLeaf) {
      Poll(ctx_);
      const bool fused = runs_.forward_small != nullptr && n >= 8;
      const std::size_t last = fused ? 8 : 1;  // the smallest level done here
      std::size_t h = n / 2;
      // Two levels a pass while both are in the table and the quarters
      // hold whole vectors.
      if (runs_.forward4 != nullptr && tw_.Stored(h))
        for (; h >= 2 * last && h >= 16; h /= 4)
          for (std::size_t blk = 0; blk < n; blk += 2 * h) DifTwoLevels(a + blk, h / 2);
      for (; h >= last; h /= 2)
        for (std::size_t blk = 0; blk < n; blk += 2 * h) DifLevel(a + blk, h, 0, h);
      if (fused) runs_.forward_small(a, n, w_, ws_, md_.p);
      return;
    }
    if (Fused(n)) {
      const std::size_t q = n / 4;
      DifTwoLevels(a, q);
      for (std::size_t i = 0; i < 4; ++i) Dif(a + i * q, q);
      return;
    }
    DifLevel(a, n / 2, 0, n / 2);
    Dif(a, n / 2);
    Dif(a + n / 2, n / 2);
  }

  // Whether the top two levels of a block of n above the leaves run as one
  // pass (both in the table, and the quarters no smaller than a leaf).
  bool Fused(std::size_t n) const {
    return runs_.forward4 != nullptr && n / 2 > kLeaf && tw_.Stored(n / 2);
  }

  // The levels of half sizes 2q and q of one block of 4q in one pass.
  void DifTwoLevels(Limb* a, std::size_t q) {
    runs_.forward4(a, q, w_ + 2 * q, ws_ + 2 * q, w_ + 3 * q, ws_ + 3 * q, w_ + q, ws_ + q, q,
                   md_.p);
  }

  void DitTwoLevels(Limb* a, std::size_t q) {
    // j = 0 (no product in its first butterflies) one by one, in order.
    DitLevel(a, q, 0, 1);
    DitLevel(a + 2 * q, q, 0, 1);
    DitLevel(a, 2 * q, 0, 1);
    DitLevel(a, 2 * q, q, q + 1);
    runs_.inverse4(a + 1, q, w_ + 2 * q - 1, ws_ + 2 * q - 1, w_ + 4 * q - 1, ws_ + 4 * q - 1,
                   w_ + 3 * q - 1, ws_ + 3 * q - 1, q - 1, md_.p);
  }

  // The level left out of the table, its factors made as they are used.
  void DifTop(Limb* __restrict a, std::size_t h, std::size_t j0, std::size_t j1) {
    const Limb p2 = md_.p2;
    Limb* __restrict b = a + h;
    for (std::size_t j = j0; j < j1; ++j) {
      Limb x = a[j], y = b[j];
      a[j] = md_.Reduce2(x + y);
      b[j] = md_.MulMont(md_.Reduce2(x - y + p2), tw_.Top(h, j));
    }
  }

  void DitTop(Limb* __restrict a, std::size_t h, std::size_t j0, std::size_t j1) {
    const Limb p2 = md_.p2;
    Limb* __restrict b = a + h;
    for (std::size_t j = j0; j < j1; ++j) {
      Limb x = a[j];
      Limb t = j == 0 ? b[0] : md_.MulMont(b[j], tw_.Top(h, h - j));
      if (j == 0) {
        a[0] = md_.Reduce2(x + t);
        b[0] = md_.Reduce2(x - t + p2);
      } else {
        a[j] = md_.Reduce2(x - t + p2);
        b[j] = md_.Reduce2(x + t);
      }
    }
  }

  // Butterflies with w_{2h}^-j = -w_{2h}^(h-j).
  void DitLevel(Limb* __restrict a, std::size_t h, std::size_t j0, std::size_t j1) {
    if (!tw_.Stored(h)) return DitTop(a, h, j0, j1);
    const Limb p2 = md_.p2;
    const Limb* __restrict w = w_ + 2 * h;
    const Limb* __restrict ws = ws_ + 2 * h;
    Limb* __restrict b = a + h;
    if (j0 == 0) {
      Limb x = a[0], t = b[0];
      a[0] = md_.Reduce2(x + t);
      b[0] = md_.Reduce2(x - t + p2);
      j0 = 1;
    }
    if (j1 - j0 >= kShortRun)
      return runs_.inverse(a + j0, b + j0, w - j0, ws - j0, j1 - j0, md_.p);
    for (std::size_t j = j0; j < j1; ++j) {
      Limb x = a[j];
      Limb t = md_.MulShoup(b[j], w[-static_cast<std::ptrdiff_t>(j)],
                            ws[-static_cast<std::ptrdiff_t>(j)]);
      a[j] = md_.Reduce2(x - t + p2);
      b[j] = md_.Reduce2(x + t);
    }
  }

  static constexpr std::size_t kPairedFrom = 32;

  // Level h of every block of a leaf of n.
  void DitLevels(Limb* a, std::size_t n, std::size_t h) {
    for (std::size_t blk = 0; blk < n; blk += 2 * h) DitLevel(a + blk, h, 0, h);
  }

  void Dit(Limb* a, std::size_t n) {
    if (n <= kLeaf) {
      Poll(ctx_);
      const bool fused = runs_.inverse_small != nullptr && n >= 8;
      if (fused) runs_.inverse_small(a, n, w_, ws_, md_.p);
      // Two levels a pass from half size kPairedFrom on (below it the
      // butterflies of j = 0, made one by one, would weigh too much).
      const bool paired = runs_.inverse4 != nullptr && tw_.Stored(n / 2);
      std::size_t h = fused ? 8 : 1;
      for (; h < n && (!paired || h < kPairedFrom); h *= 2) DitLevels(a, n, h);
      for (; 4 * h <= n; h *= 4)
        for (std::size_t blk = 0; blk < n; blk += 4 * h) DitTwoLevels(a + blk, h);
      for (; h < n; h *= 2) DitLevels(a, n, h);
      return;
    }
    if (Fused(n)) {
      const std::size_t q = n / 4;
      for (std::size_t i = 0; i < 4; ++i) Dit(a + i * q, q);
      DitTwoLevels(a, q);
      return;
    }
    Dit(a, n / 2);
    Dit(a + n / 2, n / 2);
    DitLevel(a, n / 2, 0, n / 2);
  }

  // The parallel split of a power-of-two transform of length n: the levels
  // whose blocks are longer than n / tasks run as ranges of butterflies
  // (each range inside one block), the blocks below them as tasks.
  std::size_t Tasks(std::size_t n) const {
    std::size_t t = std::bit_ceil(std::size_t{workers_->Threads()} * 4);
    return std::min(t, n / kLeaf);
  }

  template <class Level>
  void LevelInRanges(Limb* a, std::size_t n, std::size_t s, std::size_t tasks, Level level) {
    const std::size_t h = s / 2;
    const std::size_t range = std::min(h, std::max<std::size_t>(n / 2 / tasks, 1024));
    workers_->ForEach(n / 2 / range, [&](std::size_t i) {
      Poll(ctx_);
      const std::size_t at = i * range, blk = at / h, j = at % h;
      (this->*level)(a + blk * s, h, j, j + range);
    });
  }

  // The two levels of every block of s (half sizes s / 2 and s / 4) as
  // ranges of j, each range inside one block.
  template <class Pair>
  void TwoLevelsInRanges(Limb* a, std::size_t n, std::size_t s, std::size_t tasks, Pair pair) {
    const std::size_t q = s / 4;
    const std::size_t range = std::min(q, std::max<std::size_t>(n / 4 / tasks, 1024));
    workers_->ForEach(n / 4 / range, [&](std::size_t i) {
      Poll(ctx_);
      const std::size_t at = i * range;
      pair(a + at / q * s, q, at % q, at % q + range);
    });
  }

  void DifParallel(Limb* a, std::size_t n) {
    if (workers_ == nullptr || n < parallel_from_) return Dif(a, n);
    const std::size_t tasks = Tasks(n), sub = n / tasks;
    auto pair = [this](Limb* b, std::size_t q, std::size_t j0, std::size_t j1) {
      runs_.forward4(b + j0, q, w_ + 2 * q + j0, ws_ + 2 * q + j0, w_ + 3 * q + j0,
                     ws_ + 3 * q + j0, w_ + q + j0, ws_ + q + j0, j1 - j0, md_.p);
    };
    for (std::size_t s = n; s > sub;) {
      if (runs_.forward4 != nullptr && s / 2 > sub && tw_.Stored(s / 2)) {
        TwoLevelsInRanges(a, n, s, tasks, pair);
        s /= 4;
      } else {
        LevelInRanges(a, n, s, tasks, &Transform::DifLevel);
        s /= 2;
      }
    }
    workers_->ForEach(tasks, [&](std::size_t i) { Dif(a + i * sub, sub); });
  }

  void DitParallel(Limb* a, std::size_t n) {
    if (workers_ == nullptr || n < parallel_from_) return Dit(a, n);
    const std::size_t tasks = Tasks(n), sub = n / tasks;
    workers_->ForEach(tasks, [&](std::size_t i) { Dit(a + i * sub, sub); });
    auto pair = [this](Limb* b, std::size_t q, std::size_t j0, std::size_t j1) {
      if (j0 == 0) {  // the butterflies of j = 0 one by one, as in DitTwoLevels
        DitLevel(b, q, 0, 1);
        DitLevel(b + 2 * q, q, 0, 1);
        DitLevel(b, 2 * q, 0, 1);
        DitLevel(b, 2 * q, q, q + 1);
        j0 = 1;
      }
      runs_.inverse4(b + j0, q, w_ + 2 * q - j0, ws_ + 2 * q - j0, w_ + 4 * q - j0,
                     ws_ + 4 * q - j0, w_ + 3 * q - j0, ws_ + 3 * q - j0, j1 - j0, md_.p);
    };
    for (std::size_t s = 2 * sub; s <= n;) {
      if (runs_.inverse4 != nullptr && 2 * s <= n && tw_.Stored(s)) {
        TwoLevelsInRanges(a, n, 2 * s, tasks, pair);
        s *= 4;
      } else {
        LevelInRanges(a, n, s, tasks, &Transform::DitLevel);
        s *= 2;
      }
    }
  }

  // The radix-3 layer over ranges of j; the twiddles W^j and W^2j (forward)
  // or W^(m-j) and W^(2m-2j) (inverse) run along as products in the form
  // MulMont multiplies by, each range starting from its own powers.
  template <class Body>
  void ThreeRanges(Body body) {
    Ranges(workers_, sh_.m, [&](std::size_t begin, std::size_t end) {
      Poll(ctx_);
      body(begin, end);
    });
  }

  // y_r[j] = W^(jr) (x0 + w3^r x1 + w3^2r x2), with x_i = a[j + i m].
  void Forward3(Limb* a) {
    const std::size_t m = sh_.m;
    const Limb p2 = md_.p2;
    const Limb o = omega3_, os = omega3s_;
    const Limb step1 = md_.Montgomery(big_w_), step2 = md_.Montgomery(md_.MulSlow(big_w_, big_w_));
    ThreeRanges([&](std::size_t begin, std::size_t end) {
      Limb t1 = md_.Montgomery(md_.Pow(big_w_, begin));
      Limb t2 = md_.Montgomery(md_.Pow(big_w_, 2 * begin));
      for (std::size_t j = begin; j < end; ++j) {
        Limb x0 = a[j], x1 = a[j + m], x2 = a[j + 2 * m];
        Limb u = md_.MulShoup(x1 - x2 + p2, o, os);
        Limb y0 = md_.Reduce2(md_.Reduce2(x0 + x1) + x2);
        Limb y1 = md_.Reduce2(md_.Reduce2(x0 - x2 + p2) + u);
        Limb y2 = md_.Reduce2(md_.Reduce2(x0 - x1 + p2) - u + p2);
        a[j] = y0;
        a[j + m] = md_.MulMont(y1, t1);
        a[j + 2 * m] = md_.MulMont(y2, t2);
        t1 = md_.MulMont(t1, step1);
        t2 = md_.MulMont(t2, step2);
      }
    });
  }

  // The inverse of Forward3 (times 3).
  void Inverse3(Limb* a) {
    const std::size_t m = sh_.m;
    const Limb p2 = md_.p2;
    const Limb o = omega3_, os = omega3s_;
    const Limb inv = md_.Inverse(big_w_);
    const Limb step1 = md_.Montgomery(inv), step2 = md_.Montgomery(md_.MulSlow(inv, inv));
    ThreeRanges([&](std::size_t begin, std::size_t end) {
      std::size_t j = begin;
      if (j == 0) {
        Limb y0 = a[0], z1 = a[m], z2 = a[2 * m];
        Limb v = md_.MulShoup(z2 - z1 + p2, o, os);
        a[0] = md_.Reduce2(md_.Reduce2(y0 + z1) + z2);
        a[m] = md_.Reduce2(md_.Reduce2(y0 - z1 + p2) + v);
        a[2 * m] = md_.Reduce2(md_.Reduce2(y0 - z2 + p2) - v + p2);
        j = 1;
      }
      Limb t1 = md_.Montgomery(md_.Pow(big_w_, m - j));
      Limb t2 = md_.Montgomery(md_.Pow(big_w_, 2 * m - 2 * j));
      for (; j < end; ++j) {
        Limb y0 = a[j];
        Limb u1 = md_.MulMont(a[j + m], t1);
        Limb u2 = md_.MulMont(a[j + 2 * m], t2);
        Limb v = md_.MulShoup(u2 - u1 + p2, o, os);
        a[j] = md_.Reduce2(md_.Reduce2(y0 - u1 + p2) + v);
        a[j + m] = md_.Reduce2(md_.Reduce2(y0 - u2 + p2) - v + p2);
        a[j + 2 * m] = md_.Reduce2(md_.Reduce2(y0 + u1) + u2);
        t1 = md_.MulMont(t1, step1);
        t2 = md_.MulMont(t2, step2);
      }
    });
  }

  const Mod& md_;
  const Shape& sh_;
  Context& ctx_;
  const Twiddles& tw_;
  const Limb* w_;
  const Limb* ws_;
  Butterflies runs_;
  std::size_t parallel_from_;
  Workers* workers_ = nullptr;
  Limb big_w_ = 1;
  Limb omega3_ = 1, omega3s_ = 0;
};

// The convolutions of one prime.
class PrimeConvolver {
 public:
  // The twiddle table goes into the table_n limbs at table when they are
  // enough.
  PrimeConvolver(const Mod& md, Limb generator, std::size_t m, Context& ctx, bool shared = false,
                 Limb* table = nullptr, std::size_t table_n = 0)
      : md_(md),
        generator_(generator),
        ctx_(ctx),
        shared_(shared),
        tw_(md, generator, m, ctx, table, table_n) {}

  // out[0 .. plan.len) := the terms of a * b (b null: a * a) modulo p,
  // in [0, 2p), for na + nb - 1 <= plan.len; out has plan.Capacity()
  // entries. The spare_n limbs at spare serve as scratch where they fit.
  void Convolve(const Plan& plan, const LimbFeed& a, std::size_t na, const LimbFeed* b,
                std::size_t nb, Limb* out, Limb* spare, std::size_t spare_n) {
    const std::size_t n = plan.sh.n;
    {
      Transform tr(md_, generator_, tw_, plan.sh, ctx_, shared_);
      LoadFolded(tr.workers(), out, a, na, n);
      tr.Forward(out);
      // x y 2^-64 times 2^64 / n: the inverse's factor n and the
      // Montgomery product's 2^-64 cancelled at once.
      const Limb inv_n = md_.MulSlow(md_.Inverse(n % md_.p), md_.Two64());
      const Limb inv_ns = md_.Shoup(inv_n);
      if (b == nullptr) {
        Ranges(tr.workers(), n, [&](std::size_t begin, std::size_t end) {
          for (std::size_t k = begin; k < end; ++k)
            out[k] = md_.MulShoup(md_.MulMont(out[k], out[k]), inv_n, inv_ns);
        });
      } else {
        Region other(ctx_, n, spare, spare_n);
        Limb* f = other.get();
        LoadFolded(tr.workers(), f, *b, nb, n);
        tr.Forward(f);
        Ranges(tr.workers(), n, [&](std::size_t begin, std::size_t end) {
          for (std::size_t k = begin; k < end; ++k)
            out[k] = md_.MulShoup(md_.MulMont(out[k], f[k]), inv_n, inv_ns);
        });
      }
      tr.Inverse(out);
    }
    if (plan.wrap == 0) return;
    // The cyclic terms below `wrap` hold c[k] + c[n + k]: c[k] alone is a
    // term of the low parts' product.
    const Plan low = PlanFor(plan.low);
    const std::size_t cap = low.Capacity();
    Region lo(ctx_, cap, spare, spare_n);
    if (lo.inside()) {
      spare += cap;
      spare_n -= cap;
    }
    const std::size_t e = plan.wrap;
    Convolve(low, a, std::min(na, e), b, b == nullptr ? 0 : std::min(nb, e), lo.get(), spare,
             spare_n);
    const Limb p2 = md_.p2;
    for (std::size_t k = 0; k < e; ++k) {
      out[n + k] = md_.Reduce2(out[k] - lo.get()[k] + p2);
      out[k] = lo.get()[k];
    }
  }

 private:
  // f (n entries) := the limbs of a, those from n on added in at their
  // index mod n (na <= 2n), fed in pieces of kFeedPiece limbs.
  static constexpr std::size_t kFeedPiece = 256;
  void LoadFolded(Workers* workers, Limb* f, const LimbFeed& a, std::size_t na, std::size_t n) {
    Ranges(workers, n, [&](std::size_t begin, std::size_t end) {
      Limb low[kFeedPiece], high[kFeedPiece];
      for (std::size_t c = begin; c < end; c += kFeedPiece) {
        const std::size_t ce = std::min(end, c + kFeedPiece);
        const std::size_t lows = std::min(ce, std::max(c, na));       // a[c .. lows)
        const std::size_t folds = na > n ? std::min(ce, std::max(c, na - n)) : c;  // a[n + ..]
        const Limb* x = lows > c ? a.Get(low, c, lows) : nullptr;
        const Limb* y = folds > c ? a.Get(high, c + n, folds + n) : nullptr;
        for (std::size_t i = c; i < ce; ++i) {
          Limb v = i < lows ? md_.Load(x[i - c]) : 0;
          if (i < folds) v = md_.Reduce2(v + md_.Load(y[i - c]));
          f[i] = v;
        }
      }
    });
  }

  const Mod& md_;
  Limb generator_;
  Context& ctx_;
  bool shared_;
  Twiddles tw_;
};

// The constants of Garner's method for the three primes.
struct Crt {
  const Mod* md;
  Limb c12, c12s, p1m3, p1m3s, c123, c123s;
  Limb p12lo, p12hi;

  explicit Crt(const Mod m[3]) : md(m) {
    const Limb p1 = m[0].p, p2 = m[1].p, p3 = m[2].p;
    c12 = m[1].Inverse(p1 % p2);
    c12s = m[1].Shoup(c12);
    p1m3 = p1 % p3;
    p1m3s = m[2].Shoup(p1m3);
    c123 = m[2].Inverse(m[2].MulSlow(p1 % p3, p2 % p3));
    c123s = m[2].Shoup(c123);
    const u128 p12 = static_cast<u128>(p1) * p2;
    p12lo = static_cast<Limb>(p12);
    p12hi = static_cast<Limb>(p12 >> 64);
  }

  // The term with residues f (in [0, 2p)), as top * 2^128 + acc.
  void Term(Limb f1, Limb f2, Limb f3, Limb& top, u128& acc) const {
    const Limb p1 = md[0].p, p2 = md[1].p, p3 = md[2].p;
    Limb v1 = md[0].Reduce(f1);
    Limb v2 = md[1].Reduce(f2);
    Limb v3 = md[2].Reduce(f3);
    Limb v1m2 = md[1].Reduce(v1);
    Limb t1 = md[1].Reduce(md[1].MulShoup(v2 - v1m2 + p2, c12, c12s));
    // x12 = v1 + p1 t1 < p1 p2; its residue modulo p3:
    Limb x12m3 = md[2].Reduce(md[2].Reduce(v1) + md[2].Reduce(md[2].MulShoup(t1, p1m3, p1m3s)));
    Limb t2 = md[2].Reduce(md[2].MulShoup(v3 - x12m3 + p3, c123, c123s));
    // x = v1 + p1 t1 + p1 p2 t2, in three words.
    u128 lo = static_cast<u128>(p1) * t1 + v1;
    u128 m1 = static_cast<u128>(p12lo) * t2;
    u128 m2 = static_cast<u128>(p12hi) * t2;
    acc = lo + m1;
    top = static_cast<Limb>(acc < m1);
    Limb mid = static_cast<Limb>(acc >> 64);
    u128 hi_part = static_cast<u128>(mid) + static_cast<Limb>(m2);
    acc = (hi_part << 64) | static_cast<Limb>(acc);
    top += static_cast<Limb>(hi_part >> 64) + static_cast<Limb>(m2 >> 64);
  }
};

// r[begin .. end) := the limbs of the terms begin .. end - 1 with no carry
// coming in; returns the carry out (below 2^124).
template <class A>
u128 JoinRange(const A& ar, const Crt& crt, Limb* r, Limb* const f[3], std::size_t begin,
               std::size_t end) {
  u128 carry = 0;
  for (std::size_t k = begin; k < end; ++k) {
    Limb top;
    u128 acc;
    crt.Term(f[0][k], f[1][k], f[2][k], top, acc);
    acc += carry;
    top += acc < carry;
    r[k] = ar.Split3(top, acc, carry);
  }
  return carry;
}

// r (len limbs) := the terms joined, mod R^len: ranges of terms each
// without the carry of the ranges below, then those carries added in
// order. Returns the carry out of the top limb.
template <class A>
u128 Join(const A& ar, Limb* r, std::size_t len, Limb* const f[3], const Mod md[3],
          Context& ctx) {
  const Crt crt(md);
  const std::size_t count = (len + kRangeTerms - 1) / kRangeTerms;
  Buf carries(ctx, 2 * count);
  Ranges(len >= kPrimesTogether ? ctx.workers() : nullptr, len,
         [&](std::size_t begin, std::size_t end) {
           u128 c = JoinRange(ar, crt, r, f, begin, end);
           carries[2 * (begin / kRangeTerms)] = static_cast<Limb>(c);
           carries[2 * (begin / kRangeTerms) + 1] = static_cast<Limb>(c >> 64);
         });
  u128 carry = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t begin = i * kRangeTerms, end = std::min(len, begin + kRangeTerms);
    if (carry != 0) {
      // carry < 2^125 < R^2: two limbs added at the bottom of the range.
      Limb hi;
      Limb lo = ar.Split(carry, hi);
      Limb c = Add1T(ar, r + begin, r + begin, end - begin, lo);
      Limb c2 = end - begin > 1 ? Add1T(ar, r + begin + 1, r + begin + 1, end - begin - 1, hi)
                                : hi;
      carry = static_cast<u128>(c) + c2;
    }
    carry += static_cast<u128>(carries[2 * i]) | static_cast<u128>(carries[2 * i + 1]) << 64;
  }
  return carry;
}

bool PrimesTogether(const Plan& plan) {
  return plan.sh.n >= kPrimesTogether && plan.sh.n < kParallelTransform;
}

}  // namespace

bool IsTransformLength(std::size_t n) {
  if (n == 0) return false;
  const Shape sh = ShapeAtLeast(n);
  return sh.n == n && sh.m <= (std::size_t{1} << kMaxPowerOfTwo);
}

Status NttRoundTrip(Limb* a, std::size_t n, Context& ctx) {
  return Guarded([&] {
    if (!IsTransformLength(n)) throw Abandon{Status::kNoMemory};
    const Mod md(kPrimes[0].p);
    const Shape sh = ShapeAtLeast(n);
    const Twiddles tw(md, kPrimes[0].generator, sh.m, ctx);
    Transform tr(md, kPrimes[0].generator, tw, sh, ctx);
    Ranges(tr.workers(), n, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) a[i] = md.Load(a[i]);
    });
    tr.Forward(a);
    tr.Inverse(a);
    Ranges(tr.workers(), n, [&](std::size_t begin, std::size_t end) {
      for (std::size_t i = begin; i < end; ++i) a[i] = md.Reduce(a[i]);
    });
  });
}

Limb NttRoundTripPrime() { return kPrimes[0].p; }

std::size_t NttScratchLimbs(std::size_t na, std::size_t nb, bool square) {
  const std::size_t len = na + nb - 1;
  const Plan plan = PlanFor(len);
  const std::size_t join = 2 * ((len + kRangeTerms - 1) / kRangeTerms);
  // One prime at a time, or all three at once (whatever the thread count,
  // so that the bound does not depend on it).
  const std::size_t primes = PrimesTogether(plan) ? 3 : 1;
  const std::size_t per_prime =
      std::max(2 * LargestPowerOfTwo(plan), std::size_t{2}) + ConvolveScratch(plan, square);
  return 3 * plan.Capacity() + std::max(primes * per_prime, join) + 64;
}

namespace {

// f[i] (plan.Capacity() entries each) := the terms of a * b modulo the
// primes; r (r_n limbs, written only afterwards) serves as scratch.
void Residues(const Plan& plan, const LimbFeed& a, std::size_t na, const LimbFeed* b,
              std::size_t nb, Limb* const f[3], const Mod md[3], Limb* r, std::size_t r_n,
              Context& ctx) {
  // With the primes side by side, r is the scratch of the first one.
  const std::size_t m = LargestPowerOfTwo(plan);
  auto prime = [&](std::size_t i, bool spare, bool shared, Limb* table = nullptr,
                   std::size_t table_n = 0) {
    PrimeConvolver conv(md[i], kPrimes[i].generator, m, ctx, shared, table, table_n);
    conv.Convolve(plan, a, na, b, nb, f[i], spare ? r : nullptr, spare ? r_n : 0);
  };
  Workers* workers = ctx.workers();
  if (PrimesTogether(plan) && workers != nullptr && workers->Threads() == 2) {
    // Three primes on two threads would leave one idle for a third of the
    // time: two side by side, then the third with its steps shared out.
    workers->ForEach(2, [&](std::size_t i) { prime(i, i == 0, false); });
    prime(2, true, true);
  } else if (PrimesTogether(plan) && workers != nullptr && workers->Threads() > 1) {
    workers->ForEach(3, [&](std::size_t i) { prime(i, i == 0, false); });
  } else {
    // One prime after the other: their twiddle tables, of one size, share
    // one block, whose pages are then made once.
    Buf table(ctx, TwiddleLimbs(m));
    for (std::size_t i = 0; i < 3; ++i) prime(i, true, false, table.get(), table.size());
  }
  Poll(ctx);
}

}  // namespace

namespace {

void NttMulOf(Limb* r, const LimbFeed& a, std::size_t na, const LimbFeed* b, std::size_t nb,
              const Radix& rx, Context& ctx) {
  const bool square = b == nullptr;
  const std::size_t len = na + nb - 1;
  const Plan plan = PlanFor(len);
  if (LargestPowerOfTwo(plan) > (std::size_t{1} << kMaxPowerOfTwo))
    throw Abandon{Status::kNoMemory};
  const Mod md[3] = {Mod(kPrimes[0].p), Mod(kPrimes[1].p), Mod(kPrimes[2].p)};
  const std::size_t cap = plan.Capacity();
  Buf store(ctx, 3 * cap);
  Limb* f[3] = {store.get(), store.get() + cap, store.get() + 2 * cap};
  Residues(plan, a, na, b, square ? 0 : nb, f, md, r, na + nb, ctx);
  // The product has na + nb limbs: the carry out of len limbs is one limb.
  WithArith(rx, [&](const auto& ar) {
    r[len] = static_cast<Limb>(Join(ar, r, len, f, md, ctx));
  });
}

}  // namespace

void NttMul(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
            const Radix& rx, Context& ctx) {
  const LimbFeed fa(a), fb(b);
  NttMulOf(r, fa, na, b == nullptr ? nullptr : &fb, nb, rx, ctx);
}

void NttMulFed(Limb* r, const LimbFeed& a, std::size_t na, const LimbFeed& b, std::size_t nb,
               const Radix& rx, Context& ctx) {
  NttMulOf(r, a, na, &b, nb, rx, ctx);
}

std::size_t CyclicLength(std::size_t at_least) { return ShapeAtLeast(at_least).n; }

std::size_t CyclicBelow(std::size_t above) { return ShapeBelow(above).n; }

namespace {

// r (k limbs) := the k terms joined modulo R^k - 1.
void JoinWrapped(Limb* r, std::size_t k, Limb* const f[3], const Mod md[3], const Radix& rx,
                 Context& ctx) {
  WithArith(rx, [&](const auto& ar) {
    // R^k = 1: the carry out of the top (below R^2) goes round to the
    // bottom, and so does what that carries out (a unit at most).
    Limb hi;
    const Limb lo = ar.Split(Join(ar, r, k, f, md, ctx), hi);
    Limb c = Add1T(ar, r, r, k, lo) + Add1T(ar, r + 1, r + 1, k - 1, hi);
    while (c != 0) c = Add1T(ar, r, r, k, c);
  });
}

}  // namespace

uint64_t ProductCost(std::size_t len) { return 3 * PlanCost(len); }

uint64_t CyclicCost(std::size_t k) { return 3 * TransformCost(k); }

std::size_t NttCyclicScratchLimbs(std::size_t k) {
  const Plan plan{ShapeAtLeast(k), k, 0, 0};
  return 3 * k + 3 * (std::max(2 * plan.sh.m, std::size_t{2}) + k) + 64;
}

void NttMulCyclic(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                  std::size_t k, const Radix& rx, Context& ctx) {
  const Plan plan{ShapeAtLeast(k), k, 0, 0};
  if (plan.sh.n != k || plan.sh.m > (std::size_t{1} << kMaxPowerOfTwo))
    throw Abandon{Status::kNoMemory};
  const Mod md[3] = {Mod(kPrimes[0].p), Mod(kPrimes[1].p), Mod(kPrimes[2].p)};
  Buf store(ctx, 3 * k);
  Limb* f[3] = {store.get(), store.get() + k, store.get() + 2 * k};
  const LimbFeed fa(a), fb(b);
  Residues(plan, fa, na, b == nullptr ? nullptr : &fb, b == nullptr ? 0 : nb, f, md, r, k + 1,
           ctx);
  JoinWrapped(r, k, f, md, rx, ctx);
}

// ---- Factors kept transformed ----

namespace {

// f (n entries) := the limbs of a (na <= n) brought into [0, 2p).
void LoadPlain(Workers* workers, const Mod& md, Limb* f, const Limb* a, std::size_t na,
               std::size_t n) {
  Ranges(workers, n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) f[i] = i < na ? md.Load(a[i]) : 0;
  });
}

}  // namespace

struct NttKeeper::Impl {
  struct Factor {
    Shape sh;
    std::size_t nb;
    std::size_t other;
    Buf spectra;  // three of sh.n entries, one per prime
  };
  Impl(std::size_t longest, Context& c)
      : ctx(c),
        md{Mod(kPrimes[0].p), Mod(kPrimes[1].p), Mod(kPrimes[2].p)},
        m(ShapeAtLeast(longest).m) {
    if (m > (std::size_t{1} << kMaxPowerOfTwo)) throw Abandon{Status::kNoMemory};
    for (int i = 0; i < 3; ++i) tw[i].emplace(md[i], kPrimes[i].generator, m, ctx);
  }
  // Runs body(prime) for the three primes, side by side where the
  // products of this length would be.
  template <class Body>
  void EachPrime(const Shape& sh, Body body) {
    Workers* workers = ctx.workers();
    const Plan plan{sh, sh.n, 0, 0};
    if (PrimesTogether(plan) && workers != nullptr && workers->Threads() > 1)
      workers->ForEach(3, [&](std::size_t i) { body(i); });
    else
      for (std::size_t i = 0; i < 3; ++i) body(i);
    Poll(ctx);
  }
  Context& ctx;
  const Mod md[3];
  std::size_t m;
  std::optional<Twiddles> tw[3];
  std::vector<Factor> factors;
};

NttKeeper::NttKeeper(std::size_t longest, Context& ctx) : impl_(new Impl(longest, ctx)) {}

NttKeeper::~NttKeeper() { delete impl_; }

std::size_t NttKeeper::Keep(const Limb* b, std::size_t nb, std::size_t other) {
  Impl& k = *impl_;
  const Shape sh = ShapeAtLeast(other + nb - 1);
  if (sh.m > k.m) throw Abandon{Status::kNoMemory};
  Buf spectra(k.ctx, 3 * sh.n);
  k.EachPrime(sh, [&](std::size_t i) {
    Transform tr(k.md[i], kPrimes[i].generator, *k.tw[i], sh, k.ctx);
    Limb* f = spectra.get() + i * sh.n;
    LoadPlain(tr.workers(), k.md[i], f, b, nb, sh.n);
    tr.Forward(f);
  });
  k.factors.push_back(Impl::Factor{sh, nb, other, std::move(spectra)});
  return k.factors.size() - 1;
}

void NttKeeper::Mul(Limb* r, const Limb* a, std::size_t na, std::size_t which,
                    const Radix& rx) {
  Product(r, a, na, which, rx, false);
}

void NttKeeper::MulWrapped(Limb* r, const Limb* a, std::size_t na, std::size_t which,
                           const Radix& rx) {
  Product(r, a, na, which, rx, true);
}

void NttKeeper::Product(Limb* r, const Limb* a, std::size_t na, std::size_t which,
                        const Radix& rx, bool wrapped) {
  Impl& k = *impl_;
  const Impl::Factor& fac = k.factors[which];
  const std::size_t n = fac.sh.n;
  Buf store(k.ctx, 3 * n);
  Limb* f[3] = {store.get(), store.get() + n, store.get() + 2 * n};
  Spectra(f, a, na, which);
  if (wrapped) {
    JoinWrapped(r, n, f, k.md, rx, k.ctx);
    return;
  }
  const std::size_t len = na + fac.nb - 1;
  WithArith(rx, [&](const auto& ar) {
    r[len] = static_cast<Limb>(Join(ar, r, len, f, k.md, k.ctx));
  });
}

void NttKeeper::Spectra(Limb* const f[3], const Limb* a, std::size_t na, std::size_t which) {
  Impl& k = *impl_;
  const Impl::Factor& fac = k.factors[which];
  const Shape& sh = fac.sh;
  k.EachPrime(sh, [&](std::size_t i) {
    const Mod& md = k.md[i];
    Transform tr(md, kPrimes[i].generator, *k.tw[i], sh, k.ctx);
    LoadPlain(tr.workers(), md, f[i], a, na, sh.n);
    tr.Forward(f[i]);
    // As in Convolve: the inverse's factor n and the Montgomery 2^-64 at once.
    const Limb inv_n = md.MulSlow(md.Inverse(sh.n % md.p), md.Two64());
    const Limb inv_ns = md.Shoup(inv_n);
    const Limb* g = fac.spectra.get() + i * sh.n;
    Limb* out = f[i];
    Ranges(tr.workers(), sh.n, [&](std::size_t begin, std::size_t end) {
      for (std::size_t j = begin; j < end; ++j)
        out[j] = md.MulShoup(md.MulMont(out[j], g[j]), inv_n, inv_ns);
    });
    tr.Inverse(out);
  });
}

bool NttKeeper::Pays(std::size_t nb, std::size_t other) {
  const std::size_t len = other + nb - 1;
  return 2 * TransformCost(ShapeAtLeast(len).n) < 3 * PlanCost(len);
}

std::size_t NttKeeper::TableLimbs(std::size_t longest) {
  return 3 * (2 * ShapeAtLeast(longest).m + 2) + 64;
}

std::size_t NttKeeper::KeptLimbs(std::size_t nb, std::size_t other) {
  return 3 * ShapeAtLeast(other + nb - 1).n;
}

std::size_t NttKeeper::MulScratchLimbs(std::size_t nb, std::size_t other) {
  const std::size_t len = other + nb - 1;
  return 3 * ShapeAtLeast(len).n + 2 * ((len + kRangeTerms - 1) / kRangeTerms) + 64;
}

}  // namespace quelbrim::limbs
