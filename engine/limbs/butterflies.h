// The radix-2 butterflies of the number-theoretic transform over a run of
// consecutive pairs (a[j], b[j]), j < count, modulo a prime p < 2^62 with
// residues kept in [0, 2p): a plain version, one on AVX2 vectors of four
// residues and one on AVX-512 vectors of eight, chosen at run time by what
// the processor has. All compute exactly the same residues.
//
// Forward (decimation in frequency): a' = x + y, b' = (x - y) w[j].
// Inverse (decimation in time):      t = b w[-j], a' = x - t, b' = x + t
// (the twiddles of the inverse are read downwards from w).
// ws holds the Shoup quotients floor(w * 2^64 / p) beside w.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/limbs/limbs.h"

namespace quelbrim::limbs {

struct Butterflies {
  using Run = void (*)(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                       std::size_t count, uint64_t p);
  // The three smallest levels of a block of n entries (n a multiple of 8)
  // in one pass: forward h = 4, 2, 1, or inverse h = 1, 2, 4, with w and ws
  // the whole twiddle table (w_{2h}^j at h + j). Null where the set has no
  // such kernel: the levels then run one by one as runs.
  using Small = void (*)(uint64_t* a, std::size_t n, const uint64_t* w, const uint64_t* ws,
                         uint64_t p);
  // Two levels at once over quarters of stride q of a block of 4q, for
  // count consecutive j (so that the block is read and written once for
  // both): forward, the level of half size 2q with twiddles w1 (pairs
  // j, j + 2q) and w2 (pairs j + q, j + 3q), then the level of half size q
  // in both halves with w3; inverse, the level of q in both halves with w1,
  // then that of 2q with w2 and w3 (the inverse's twiddles read downwards).
  using Run4 = void (*)(uint64_t* a, std::size_t q, const uint64_t* w1, const uint64_t* ws1,
                        const uint64_t* w2, const uint64_t* ws2, const uint64_t* w3,
                        const uint64_t* ws3, std::size_t count, uint64_t p);
  Run forward;
  Run inverse;
  Run4 forward4 = nullptr;  // null: the levels run one by one
  Run4 inverse4 = nullptr;
  Small forward_small = nullptr;
  Small inverse_small = nullptr;

  // The fastest of the set that the processor has.
  static Butterflies For(KernelSet set);
  // The set For(set) really uses on this processor.
  static KernelSet Effective(KernelSet set);
};

}  // namespace quelbrim::limbs
