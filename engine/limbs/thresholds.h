// The size thresholds (in limbs) at which the limb routines change
// algorithm, all in one place. bench/tune_thresholds measures the
// crossovers on a machine and prints suggested values for this file.
//
// Below each threshold the simpler algorithm runs; at or above it the next
// one. Values for a non-binary radix apply to every base whose radix is not
// 2^64 (its limb products need a division by R, which moves the
// crossovers); binary values apply to bases 2, 4, 8 and 16.
#pragma once

#include <cstddef>

namespace quelbrim::limbs {

struct Thresholds {
  std::size_t karatsuba_mul;  // basecase -> Karatsuba (smaller operand)
  std::size_t karatsuba_sqr;
  std::size_t ntt_mul;        // Karatsuba -> number-theoretic transform
  std::size_t ntt_sqr;
  std::size_t div_newton;     // Knuth's algorithm D -> Newton reciprocal (in a radix
                              // B^k also D's largest area, see div.cc)
  std::size_t convert_dc;     // quadratic base conversion -> divide and conquer
};

// Measured by tune_thresholds on the development machine (AMD EPYC).
inline constexpr Thresholds kBinaryThresholds{
    .karatsuba_mul = 40,
    .karatsuba_sqr = 60,
    .ntt_mul = 750,
    .ntt_sqr = 1000,
    .div_newton = 380,
    .convert_dc = 26,
};

inline constexpr Thresholds kRadixThresholds{
    .karatsuba_mul = 80,
    .karatsuba_sqr = 80,
    .ntt_mul = 390,
    .ntt_sqr = 510,
    .div_newton = 12,
    .convert_dc = 20,
};

// Smaller factor (limbs) from which a base conversion into a binary radix
// multiplies by the number-theoretic transform, whatever ntt_mul says: its
// products (a half times a power that is shorter once its factor of two is
// taken out) are unbalanced, where Karatsuba loses early.
inline constexpr std::size_t kConvertNttBinary = 500;
// The same for a power kept transformed (one transform less per product).
inline constexpr std::size_t kConvertKeptBinary = 300;

inline const Thresholds& ThresholdsFor(bool binary) {
  return binary ? kBinaryThresholds : kRadixThresholds;
}

}  // namespace quelbrim::limbs
