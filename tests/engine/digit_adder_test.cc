// The block adder against the position-by-position loop with carries, on
// shapes that make carries run across block boundaries.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/internal/digit_adder.h"

namespace quelbrim::internal {
namespace {

// Two sweeps build digit vectors, least significant digit first, run the same operands through
// ReferenceAdd and AddDigits, and require equal digits and an equal carry out. The first takes its
// operands from Shaped and writes to a separate array; the second takes them from MakePair and
// also lets the sum overwrite either operand. The remaining tests check the single-operand carry
// helpers and the two byte scans against fixed answers. The generators are seeded with constants,
// so a failing case comes back on the next run.
unsigned ReferenceAdd(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      std::vector<uint8_t>& out, unsigned carry, unsigned base,
                      bool complement) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Complementing replaces b by base-1-b, so a carry in of 1 makes this a subtraction and a
    // carry out of 0 means a borrow. In base 10, 3 minus 5 gives 3 + 4 + 1 = 8 with carry 0. The
    // sum is at most 2*base-1, so one carry is enough.
    unsigned s = a[i] + (complement ? base - 1 - b[i] : b[i]) + carry;
    carry = s >= base ? 1 : 0;
    out[i] = static_cast<uint8_t>(s - carry * base);
  }
  return carry;
}

// Digits of one of four shapes: random, all top digits, all zeros, or long
// runs of either with a random digit now and then.
std::vector<uint8_t> Shaped(std::mt19937_64& rng, std::size_t n, unsigned base, int shape) {
  std::vector<uint8_t> v(n);
  for (auto& d : v) {
    unsigned r = static_cast<unsigned>(rng() % base);
    switch (shape) {
      case 0: d = static_cast<uint8_t>(r); break;
      case 1: d = static_cast<uint8_t>(base - 1); break;
      case 2: d = 0; break;
      // Shape 3 gives runs of base-1 and shape 4 runs of zeros, each broken by a random digit
      // about once in 17 positions.
      default: d = static_cast<uint8_t>(rng() % 17 == 0 ? r : (shape == 3 ? base - 1 : 0));
    }
  }
  return v;
}

TEST(DigitAdder, MatchesTheCarryLoopInEveryBase) {
  std::mt19937_64 rng(20261222);
  for (unsigned base = 2; base <= 16; ++base) {
    // Length 0 must hand the carry in straight back, as the reference loop does when it never
    // runs.
    for (std::size_t n : {0, 1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 64, 65, 100, 128, 191, 257}) {
      for (int sa = 0; sa < 5; ++sa) {
        for (int sb = 0; sb < 5; ++sb) {
          auto a = Shaped(rng, n, base, sa);
          auto b = Shaped(rng, n, base, sb);
          for (bool complement : {false, true}) {
            for (unsigned carry : {0u, 1u}) {
              std::vector<uint8_t> want(n), got(n);
              unsigned cw = ReferenceAdd(a, b, want, carry, base, complement);
              unsigned cg = AddDigits(a.data(), b.data(), got.data(),
                                      static_cast<int64_t>(n), carry, base, complement);
              ASSERT_EQ(got, want) << "base " << base << " n " << n << " shapes " << sa
                                   << sb << " complement " << complement;
              ASSERT_EQ(cg, cw);
            }
          }
        }
      }
    }
  }
}

// Operand pairs that stress the carry resolution of every block width.
enum class Pair {
  kRandom,     // independent random digits
  kAllTop,     // a all base-1, b all base-1 (b all 0 when complemented)
  kPropagate,  // every position sums to base-1: a carry in ripples to the top
  kAlmost,     // as kPropagate with one position that generates, at random
};

void MakePair(std::mt19937_64& rng, Pair pair, std::size_t n, unsigned base, bool complement,
              std::vector<uint8_t>& a, std::vector<uint8_t>& b) {
  const auto top = static_cast<uint8_t>(base - 1);
  a.assign(n, top);
  // With complement set, a zero in b counts as base-1, so both modes add base-1 to base-1 at every
  // position.
  b.assign(n, complement ? 0 : top);
  if (pair == Pair::kAllTop) return;
  for (std::size_t i = 0; i < n; ++i) {
    a[i] = static_cast<uint8_t>(rng() % base);
    b[i] = static_cast<uint8_t>(rng() % base);
    // Both choices make the position sum to base-1. In base 10 with a = 3, plain addition gets b =
    // 6, and complementing gets b = 3, which counts as 9 - 3 = 6.
    if (pair != Pair::kRandom) b[i] = complement ? a[i] : static_cast<uint8_t>(top - a[i]);
  }
  // The length check keeps the remainder by n from dividing by zero. The chosen position sums to
  // 2*(base-1), which is at least the base even in base 2, so its carry runs through every
  // position above it.
  if (pair == Pair::kAlmost && n > 0) {
    const std::size_t at = rng() % n;
    a[at] = top;
    b[at] = complement ? 0 : top;
  }
}

// Where the sum goes: a fresh array, over a, or over b.
enum class Into { kFresh, kOverA, kOverB };

TEST(DigitAdder, EveryLengthAroundTheBlockWidthsInPlaceOrNot) {
  std::mt19937_64 rng(20270101);
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 200; ++n) lengths.push_back(n);
  // Each of these lengths leaves 63 positions after the last whole 64, for example 4159 = 64*64 +
  // 63.
  for (std::size_t n : {1023, 4159, 20031}) lengths.push_back(n);
  std::vector<uint8_t> a, b, want, got;
  for (unsigned base = 2; base <= 16; ++base) {
    for (std::size_t n : lengths) {
      for (Pair pair : {Pair::kRandom, Pair::kAllTop, Pair::kPropagate, Pair::kAlmost}) {
        for (bool complement : {false, true}) {
          for (unsigned carry : {0u, 1u}) {
            for (Into into : {Into::kFresh, Into::kOverA, Into::kOverB}) {
              MakePair(rng, pair, n, base, complement, a, b);
              want.assign(n, 0);
              const unsigned cw = ReferenceAdd(a, b, want, carry, base, complement);
              // The adder works on copies because an in-place sum destroys an operand. The 0xEE
              // fill is no digit in these bases, so a position left unwritten in the fresh array
              // shows up in the comparison.
              std::vector<uint8_t> x = a, y = b, fresh(n, 0xEE);
              uint8_t* out = into == Into::kFresh  ? fresh.data()
                             : into == Into::kOverA ? x.data()
                                                    : y.data();
              const unsigned cg =
                  AddDigits(x.data(), y.data(), out, static_cast<int64_t>(n), carry, base,
                            complement);
              got.assign(out, out + n);
              ASSERT_EQ(got, want) << "base " << base << " n " << n << " pair "
                                   << static_cast<int>(pair) << " complement " << complement
                                   << " carry " << carry << " into " << static_cast<int>(into);
              ASSERT_EQ(cg, cw) << "base " << base << " n " << n << " pair "
                                << static_cast<int>(pair) << " complement " << complement;
            }
          }
        }
      }
    }
  }
}

TEST(DigitAdder, CarryAndBorrowTailsRipple) {
  std::vector<uint8_t> nines(40, 9), zeros(40, 0), out(40);
  // Each position is 9 + 1 = 10, which writes 0 and passes the carry on.
  EXPECT_EQ(AddCarry(nines.data(), out.data(), 40, 1, 10), 1u);
  EXPECT_EQ(out, zeros);
  EXPECT_EQ(AddComplementOfZero(zeros.data(), out.data(), 40, 0, 10), 0u);
  EXPECT_EQ(out, nines);  // 0 - 1 borrows through every position
  // Here each position is 9 + 9 + 1 = 19, which writes 9 and keeps the carry, so subtracting zero
  // without a borrow changes nothing.
  EXPECT_EQ(AddComplementOfZero(nines.data(), out.data(), 40, 1, 10), 1u);
  EXPECT_EQ(out, nines);
}

TEST(DigitAdder, MaxDigitSeesEveryPosition) {
  for (std::size_t n : {1, 15, 16, 17, 100}) {
    for (std::size_t at = 0; at < n; at += 3) {
      std::vector<uint8_t> v(n, 1);
      // 200 has its high bit set, so a comparison of signed bytes would take it for a negative
      // number and report 1 instead.
      v[at] = 200;
      EXPECT_EQ(MaxDigit(v.data(), static_cast<int64_t>(n)), 200) << n << " " << at;
    }
  }
  EXPECT_EQ(MaxDigit(nullptr, 0), 0);
}

TEST(DigitAdder, AnyAtLeastFindsEveryOffendingByte) {
  for (std::size_t n : {1, 7, 8, 9, 15, 16, 63, 64, 65, 200}) {
    for (unsigned limit : {2u, 10u, 16u}) {
      std::vector<uint8_t> v(n, static_cast<uint8_t>(limit - 1));
      EXPECT_FALSE(AnyAtLeast(v.data(), static_cast<int64_t>(n), limit)) << n;
      for (std::size_t at = 0; at < n; at += 5) {
        // The limit itself tests the exact boundary, while 127 and 128 lie on either side of the
        // sign bit and 255 is -1 as a signed byte.
        for (uint8_t bad : {static_cast<uint8_t>(limit), uint8_t{127}, uint8_t{128}, uint8_t{255}}) {
          v[at] = bad;
          EXPECT_TRUE(AnyAtLeast(v.data(), static_cast<int64_t>(n), limit)) << n << " " << at;
          // Restoring the digit leaves a single offending byte per check, so an earlier position
          // cannot hide a miss at a later one.
          v[at] = static_cast<uint8_t>(limit - 1);
        }
      }
    }
  }
}

}  // namespace
}  // namespace quelbrim::internal
