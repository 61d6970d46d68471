// Records held packed in limbs: packing and unpacking in place give back
// every digit, and the loop commands' sums and short products on packed
// records agree with Plus and Times on plain ones. Two engines, one taking
// the packed roads and one the plain ones, get the same operands and the
// same old outputs; their results must agree in value (GMP's), sign, digit
// count and block size, and their heaps must count the same blocks, bytes
// and allocations. Lengths meet the shortest packed number (64 digits) and
// the packing blocks from both sides, in every base 2 to 16.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/internal/packed_records.h"
#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace {

using internal::IsPacked;

constexpr int kBases[] = {2, 3, 4, 5, 7, 8, 10, 11, 13, 15, 16};

// Digit counts around the shortest packed number and the blocks of 32 limbs
// the packing goes through (608 digits in base 10, 640 in base 8, 2,048 in
// base 2, 1,280 in base 3); 171 base-8 digits whose top digit is below 4
// leave their ninth limb zero.
const std::vector<int>& Lengths() {
  static const std::vector<int> lengths = {64,  65,  95,   171,  172,  511,  512,  513, 607,
                                           608, 609, 640, 641, 1024, 1280, 1281, 2048, 2049, 5003};
  return lengths;
}

enum class Shape { kRandom, kTopDigits, kPowerOfBase };

// A number of `digits` digits in `base` of the given shape.
Mpz Shaped(int base, int digits, Shape shape, uint64_t seed) {
  Mpz v;
  if (shape == Shape::kPowerOfBase) {
    mpz_ui_pow_ui(v, static_cast<unsigned long>(base), static_cast<unsigned long>(digits - 1));
    return v;
  }
  Mpz top;
  mpz_ui_pow_ui(top, static_cast<unsigned long>(base), static_cast<unsigned long>(digits));
  if (shape == Shape::kTopDigits) {
    mpz_sub_ui(v, top, 1);
    return v;
  }
  gmp_randstate_t state;
  gmp_randinit_default(state);
  gmp_randseed_ui(state, static_cast<unsigned long>(seed));
  Mpz low;
  mpz_ui_pow_ui(low, static_cast<unsigned long>(base), static_cast<unsigned long>(digits - 1));
  mpz_sub(v, top, low);
  mpz_urandomm(v, state, v);
  mpz_add(v, v, low);
  gmp_randclear(state);
  return v;
}

class PackedRecordsTest : public ::testing::Test {
 protected:
  PackedRecordsTest() {
    for (Engine* e : {&packed_, &plain_}) e->SetReuseOutputs(true);
    packed_.SetPackingPays(true);
  }
  void UseBase(int base) {
    for (Engine* e : {&packed_, &plain_}) {
      e->SetBase(static_cast<uint8_t>(base));
      ASSERT_TRUE(e->MakeTen());
    }
  }
  // A copy of `v` in each engine.
  void Make(mpz_srcptr v, Num& in_packed, Num& in_plain) {
    in_packed.h() = FromMpz(packed_, v);
    in_plain.h() = FromMpz(plain_, v);
    ASSERT_NE(in_packed.get(), nullptr);
    ASSERT_NE(in_plain.get(), nullptr);
  }
  // Both engines' heaps count the same.
  void ExpectSameHeaps() {
    EXPECT_EQ(packed_.heap().LiveBlocks(), plain_.heap().LiveBlocks());
    EXPECT_EQ(packed_.heap().LiveBytes(), plain_.heap().LiveBytes());
    EXPECT_EQ(packed_.heap().Allocations(), plain_.heap().Allocations());
  }
  // The packed engine's result, unpacked, is the plain one's.
  void ExpectSameResult(const BigNum* from_packed, const BigNum* from_plain, mpz_srcptr want,
                        int base) {
    ASSERT_NE(from_packed, nullptr);
    ASSERT_NE(from_plain, nullptr);
    EXPECT_TRUE(packed_.Check("packed", from_packed));
    // The header's fields are packed: compared as copies.
    EXPECT_EQ(int32_t{from_packed->Bytes}, int32_t{from_plain->Bytes});
    EXPECT_EQ(int32_t{from_packed->Sz}, int32_t{from_plain->Sz});
    EXPECT_EQ(int{from_packed->Sg}, int{from_plain->Sg});
    packed_.Unpack(from_packed);
    EXPECT_TRUE(packed_.Check("unpacked", from_packed));
    EXPECT_EQ(mpz_cmp(ToMpz(from_packed, base), want), 0);
    EXPECT_EQ(mpz_cmp(ToMpz(from_plain, base), want), 0);
  }

  RecordedLines lines_;
  Engine packed_{lines_};
  Engine plain_{lines_};
};

TEST_F(PackedRecordsTest, PackingInPlaceKeepsEveryDigit) {
  for (int base : kBases) {
    UseBase(base);
    const limbs::Radix& rx = packed_.LimbRadix();
    for (int digits : Lengths()) {
      for (Shape shape : {Shape::kRandom, Shape::kTopDigits, Shape::kPowerOfBase}) {
        SCOPED_TRACE("base " + std::to_string(base) + ", " + std::to_string(digits) +
                     " digits, shape " + std::to_string(static_cast<int>(shape)));
        const Mpz v = Shaped(base, digits, shape, static_cast<uint64_t>(base * 7919 + digits));
        Num n(packed_, FromMpz(packed_, v));
        ASSERT_EQ(int32_t{n.get()->Sz}, digits);
        internal::PackInPlace(n.get(), rx);
        EXPECT_TRUE(IsPacked(n.get()));
        EXPECT_TRUE(internal::PackedSound(n.get(), rx));
        EXPECT_TRUE(packed_.Check("packed", n.get()));
        packed_.Unpack(n.get());
        EXPECT_FALSE(IsPacked(n.get()));
        EXPECT_EQ(int32_t{n.get()->Sz}, digits);
        EXPECT_TRUE(packed_.Check("unpacked", n.get()));
        EXPECT_EQ(mpz_cmp(ToMpz(n.get(), base), v), 0);
      }
    }
  }
}

TEST_F(PackedRecordsTest, PackedSoundRefusesABrokenRecord) {
  UseBase(10);
  const limbs::Radix& rx = packed_.LimbRadix();
  const Mpz v = Shaped(10, 100, Shape::kRandom, 5);
  Num n(packed_, FromMpz(packed_, v));
  internal::PackInPlace(n.get(), rx);
  internal::PackedLimbs(n.get())[0] = rx.r;  // a limb at the radix
  EXPECT_FALSE(internal::PackedSound(n.get(), rx));
  internal::PackedLimbs(n.get())[0] = 0;
  n.get()->Sz = 99;  // one digit short of its top limb
  EXPECT_FALSE(internal::PackedSound(n.get(), rx));
  lines_.Clear();
  EXPECT_FALSE(packed_.Check("Sum", n.get()));
  ASSERT_FALSE(lines_.Lines().empty());
  EXPECT_NE(lines_.Lines()[0].find("Check: bad number (packed); Sum is Sz=99"), std::string::npos);
  n.get()->Sz = 100;
}

// Sums of one sign: a long operand with a short, a long or a packed one, the
// carry out of the top, into no output, an output with room and a packed one.
TEST_F(PackedRecordsTest, SumsAgreeWithPlus) {
  struct Case {
    int a_digits, b_digits;
    Shape shape;
    bool pack_a, pack_b, old_output, packed_output;
  };
  const Case cases[] = {
      {64, 1, Shape::kRandom, false, false, false, false},
      {64, 63, Shape::kTopDigits, false, false, true, false},
      {65, 64, Shape::kTopDigits, true, false, false, false},
      {608, 608, Shape::kTopDigits, true, true, true, true},
      {609, 5, Shape::kTopDigits, true, false, true, false},
      {2049, 2048, Shape::kRandom, false, true, true, true},
      {5003, 1, Shape::kPowerOfBase, true, false, false, true},
  };
  int round = 0;
  for (int base : kBases) {
    UseBase(base);
    for (const Case& c : cases) {
      SCOPED_TRACE("base " + std::to_string(base) + ", " + std::to_string(c.a_digits) + " + " +
                   std::to_string(c.b_digits));
      ++round;
      for (bool negative : {false, true}) {
        Mpz va = Shaped(base, c.a_digits, c.shape, static_cast<uint64_t>(round));
        Mpz vb = Shaped(base, c.b_digits, c.shape, static_cast<uint64_t>(round + 500));
        if (negative) {
          mpz_neg(va, va);
          mpz_neg(vb, vb);
        }
        Num pa(packed_), qa(plain_), pb(packed_), qb(plain_), po(packed_), qo(plain_);
        Make(va, pa, qa);
        Make(vb, pb, qb);
        if (c.old_output) {
          // One digit longer than a: the sum's own size, so it is written in place.
          Mpz old;
          mpz_mul_ui(old, va, static_cast<unsigned long>(base));
          Make(old, po, qo);
        }
        if (c.pack_a) internal::PackInPlace(pa.get(), packed_.LimbRadix());
        if (c.pack_b) internal::PackInPlace(pb.get(), packed_.LimbRadix());
        if (c.packed_output && po.get() != nullptr && po.get()->Sz >= internal::kShortestPacked) {
          internal::PackInPlace(po.get(), packed_.LimbRadix());
        }
        ExpectSameHeaps();
        ASSERT_TRUE(packed_.PlusKeepingPacked(pa, pb, po.h()));
        ASSERT_TRUE(plain_.Plus(qa, qb, qo.h()));
        EXPECT_TRUE(IsPacked(po.get()));
        ExpectSameHeaps();
        Mpz want;
        mpz_add(want, va, vb);
        ExpectSameResult(po.get(), qo.get(), want, base);
        packed_.Unpack(pa.get());
        packed_.Unpack(pb.get());
        EXPECT_EQ(mpz_cmp(ToMpz(pa.get(), base), va), 0);  // the operands are unchanged
        EXPECT_EQ(mpz_cmp(ToMpz(pb.get(), base), vb), 0);
      }
    }
  }
}

// Products of a long number and a factor of at most eight digits, with the
// factor's top digit carrying a new limb out of the product.
TEST_F(PackedRecordsTest, ShortProductsAgreeWithTimes) {
  struct Case {
    int a_digits, factor_digits;
    Shape shape;
    bool pack_a, factor_first, old_output;
  };
  const Case cases[] = {
      {64, 1, Shape::kRandom, false, false, false},
      {64, 8, Shape::kTopDigits, false, true, true},
      {608, 8, Shape::kTopDigits, true, false, true},
      {609, 3, Shape::kRandom, true, true, false},
      {2049, 8, Shape::kRandom, true, false, true},
      {5003, 2, Shape::kPowerOfBase, true, false, false},
  };
  int round = 0;
  for (int base : kBases) {
    UseBase(base);
    for (const Case& c : cases) {
      SCOPED_TRACE("base " + std::to_string(base) + ", " + std::to_string(c.a_digits) + " * " +
                   std::to_string(c.factor_digits) + " digits");
      ++round;
      for (bool negative : {false, true}) {
        Mpz va = Shaped(base, c.a_digits, c.shape, static_cast<uint64_t>(round));
        Mpz vf = Shaped(base, c.factor_digits, c.shape, static_cast<uint64_t>(round + 1000));
        if (negative) mpz_neg(vf, vf);
        Num pa(packed_), qa(plain_), pf(packed_), qf(plain_), po(packed_), qo(plain_);
        Make(va, pa, qa);
        Make(vf, pf, qf);
        if (c.old_output) Make(vf, po, qo);
        if (c.pack_a) internal::PackInPlace(pa.get(), packed_.LimbRadix());
        ExpectSameHeaps();
        const BigNum* x = c.factor_first ? pf.get() : pa.get();
        const BigNum* y = c.factor_first ? pa.get() : pf.get();
        ASSERT_TRUE(packed_.TimesKeepingPacked(x, y, po.h()));
        ASSERT_TRUE(plain_.Times(c.factor_first ? qf : qa, c.factor_first ? qa : qf, qo.h()));
        EXPECT_TRUE(IsPacked(po.get()));
        ExpectSameHeaps();
        Mpz want;
        mpz_mul(want, va, vf);
        ExpectSameResult(po.get(), qo.get(), want, base);
      }
    }
  }
}

// The cases the packed roads leave to Plus and Times (signs that differ, a
// factor of nine digits, two long factors) unpack their operands and agree.
TEST_F(PackedRecordsTest, OtherOperandsTakeThePlainRoads) {
  UseBase(10);
  const Mpz long_value = Shaped(10, 700, Shape::kRandom, 3);
  Mpz negative_long;
  mpz_neg(negative_long, Shaped(10, 200, Shape::kRandom, 4));
  const Mpz nine_digits = Shaped(10, 9, Shape::kTopDigits, 0);
  const Mpz second_long = Shaped(10, 300, Shape::kRandom, 6);
  struct Case {
    const char* name;
    const Mpz* b;
    bool product;
  };
  const Case cases[] = {{"signs differ", &negative_long, false},
                        {"nine-digit factor", &nine_digits, true},
                        {"two long factors", &second_long, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Num pa(packed_), qa(plain_), pb(packed_), qb(plain_), po(packed_), qo(plain_);
    Make(long_value, pa, qa);
    Make(*c.b, pb, qb);
    internal::PackInPlace(pa.get(), packed_.LimbRadix());
    if (pb.get()->Sz >= internal::kShortestPacked) {
      internal::PackInPlace(pb.get(), packed_.LimbRadix());
    }
    const bool ok = c.product ? packed_.TimesKeepingPacked(pa, pb, po.h())
                              : packed_.PlusKeepingPacked(pa, pb, po.h());
    ASSERT_TRUE(ok);
    ASSERT_TRUE(c.product ? plain_.Times(qa, qb, qo.h()) : plain_.Plus(qa, qb, qo.h()));
    EXPECT_FALSE(IsPacked(pa.get()));
    EXPECT_FALSE(IsPacked(po.get()));
    Mpz want;
    if (c.product) {
      mpz_mul(want, long_value, *c.b);
    } else {
      mpz_add(want, long_value, *c.b);
    }
    ExpectSameResult(po.get(), qo.get(), want, 10);
  }
}

// A packed copy (Carr) is packed, and counts as the plain copy does.
TEST_F(PackedRecordsTest, CopiesStayPacked) {
  for (int base : kBases) {
    UseBase(base);
    SCOPED_TRACE("base " + std::to_string(base));
    const Mpz v = Shaped(base, 1281, Shape::kRandom, static_cast<uint64_t>(base));
    Num pa(packed_), qa(plain_), po(packed_), qo(plain_);
    Make(v, pa, qa);
    internal::PackInPlace(pa.get(), packed_.LimbRadix());
    ASSERT_TRUE(packed_.Carr(pa, po.h()));
    ASSERT_TRUE(plain_.Carr(qa, qo.h()));
    EXPECT_TRUE(IsPacked(po.get()));
    ExpectSameHeaps();
    ExpectSameResult(po.get(), qo.get(), v, base);
  }
}

// Numbers long enough for the limbs to go in the workers' shares (16,384
// limbs and more): the sum, the product and the copy on 1, 2 and 7 threads.
TEST_F(PackedRecordsTest, LongRecordsInSharesOnAnyThreadCount) {
  for (int base : {10, 16}) {
    UseBase(base);
    const int digits = base == 10 ? 400'003 : 300'001;
    const Mpz va = Shaped(base, digits, Shape::kTopDigits, 0);
    const Mpz vb = Shaped(base, digits - 5, Shape::kRandom, 8);
    const Mpz vf = Shaped(base, 8, Shape::kTopDigits, 0);
    Mpz sum, product;
    mpz_add(sum, va, vb);
    mpz_mul(product, va, vf);
    for (unsigned threads : {1u, 2u, 7u}) {
      SCOPED_TRACE("base " + std::to_string(base) + ", " + std::to_string(threads) + " threads");
      packed_.SetThreads(threads);
      Num pa(packed_), qa(plain_), pb(packed_), qb(plain_), pf(packed_), qf(plain_);
      Make(va, pa, qa);
      Make(vb, pb, qb);
      Make(vf, pf, qf);
      Num ps(packed_), qs(plain_), pp(packed_), qp(plain_), pc(packed_), qc(plain_);
      ASSERT_TRUE(packed_.PlusKeepingPacked(pa, pb, ps.h()));
      ASSERT_TRUE(plain_.Plus(qa, qb, qs.h()));
      ASSERT_TRUE(packed_.TimesKeepingPacked(pa, pf, pp.h()));
      ASSERT_TRUE(plain_.Times(qa, qf, qp.h()));
      ASSERT_TRUE(packed_.Carr(pp, pc.h()));
      ASSERT_TRUE(plain_.Carr(qp, qc.h()));
      EXPECT_TRUE(IsPacked(pc.get()));
      ExpectSameHeaps();
      ExpectSameResult(ps.get(), qs.get(), sum, base);
      ExpectSameResult(pp.get(), qp.get(), product, base);
      ExpectSameResult(pc.get(), qc.get(), product, base);
    }
  }
}

}  // namespace
}  // namespace quelbrim::testing
