// Records and handles: Garr, Farr, Carr, NewZero, Trim, Check, BadDigit, the
// shared constants, the base state and the sizes of the records the engine
// makes.
#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/engine/engine_fixture.h"

namespace quelbrim::testing {
namespace {

using EngineStorage = EngineTest;

// Zero takes the same 12 bytes as One: Sfix (11) plus one digit position, which Zero keeps filled
// with 0 although it counts no digits. Digit positions are indexed from 1.
TEST_F(EngineStorage, ConstantsAreValidTwelveByteRecords) {
  EXPECT_TRUE(engine_.Check("Zero", Zero()));
  EXPECT_TRUE(engine_.Check("One", One()));
  EXPECT_EQ(ConsoleText(), "");
  EXPECT_EQ(int32_t{Zero()->Bytes}, 12);
  EXPECT_EQ(Zero()->Sg, 0);
  EXPECT_EQ(int32_t{Zero()->Sz}, 0);
  EXPECT_EQ(Ar(Zero())[1], 0);
  EXPECT_EQ(int32_t{One()->Bytes}, 12);
  EXPECT_EQ(One()->Sg, 1);
  EXPECT_EQ(int32_t{One()->Sz}, 1);
  EXPECT_EQ(Ar(One())[1], 1);
}

// One hand-made record and the exact text Check must write about it. The fields are set
// independently, so the stated size can contradict the digits and the block, which is what the
// broken cases need.
struct CheckCase {
  const char* what;
  int8_t sg;
  int32_t sz;
  std::vector<uint8_t> digits;  // most significant first
  int32_t bytes;                // -1: Sfix + digit count
  const char* report;           // what Check writes (empty: valid)
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.what; }

class EngineCheckReports : public EngineTest, public ::testing::WithParamInterface<CheckCase> {};

// An empty report stands for a valid record, so the return value and the console text are both
// judged from that one field. The name passed to Check has to be Sum because the expected reports
// quote it.
TEST_P(EngineCheckReports, NamesTheFirstBrokenInvariant) {
  const CheckCase& c = GetParam();
  Num p = Raw(c.sg, c.sz, c.digits, c.bytes);
  ClearConsole();
  bool valid = engine_.Check("Sum", p);
  EXPECT_EQ(valid, std::string(c.report).empty());
  EXPECT_EQ(ConsoleText(), c.report);
}

// Where a record breaks several rules, the expected text fixes which is named first: 100,000,000
// is one over imax and also far more than a 14-byte block holds, yet the report is Sz>imax. For
// the size over the block, 11 + 5 = 16 exceeds the 11 + 2 = 13 bytes given. Spare room is no
// fault: one digit needs 12 bytes and may sit in 40.
INSTANTIATE_TEST_SUITE_P(
    Faults, EngineCheckReports,
    ::testing::Values(
        CheckCase{"valid", 1, 3, {1, 2, 3}, -1, ""},
        CheckCase{"valid with spare room", -1, 1, {7}, 40, ""},
        CheckCase{"leading zero", 1, 3, {0, 0, 2}, 15,
                  "  ** Check: bad number (Bad 0); Sum is Sz=3 Sg=1 Ar=002, By=15\n"},
        CheckCase{"sign 2", 2, 1, {5}, -1,
                  "  ** Check: bad number (Sign); Sum is Sz=1 Sg=2 Ar=5, By=12\n"},
        CheckCase{"sign -128 shows two characters", -128, 1, {5}, -1,
                  "  ** Check: bad number (Sign); Sum is Sz=1 Sg=-1 Ar=5, By=12\n"},
        CheckCase{"negative size", 1, -1, {}, 12,
                  "  ** Check: bad number (Sz<0); Sum is Sz=-1 Sg=1, By=12\n"},
        CheckCase{"size over imax lists only the block", 1, 100'000'000, {4, 5, 6}, -1,
                  "  ** Check: bad number (Sz>imax); Sum is Sz=100000000 Sg=1 Ar=456, By=14\n"},
        CheckCase{"size over the block", 1, 5, {1, 2}, -1,
                  "  ** Check: bad number (Sfix+Sz>Bytes); Sum is Sz=5 Sg=1 Ar=12, By=13\n"},
        CheckCase{"digits without sign", 0, 2, {1, 2}, -1,
                  "  ** Check: bad number (Sz xor Sg); Sum is Sz=2 Sg=0 Ar=12, By=13\n"},
        CheckCase{"sign without digits", 1, 0, {}, 12,
                  "  ** Check: bad number (Sz xor Sg); Sum is Sz=0 Sg=1, By=12\n"},
        CheckCase{"digit not below the base", -1, 3, {1, 12, 3}, -1,
                  "  ** Check: bad number (Bad digit); Sum is Sz=3 Sg=-1 Ar=1?3, By=14\n"}),
    [](const ::testing::TestParamInfo<CheckCase>& param_info) {
      // GoogleTest allows only letters, digits and underscores in a parameter name, so "sign 2"
      // becomes sign_2. The descriptions must still differ after this replacement, since names
      // have to be unique.
      std::string name;
      // isalnum is undefined for negative values other than EOF, hence the cast through unsigned
      // char.
      for (char c : std::string(param_info.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

// A null handle and a wrong marker get a shorter text than the broken rules above: it quotes the
// routine's name, lists no fields and ends without a newline.
TEST_F(EngineStorage, CheckOfNullOrReleasedMarkerNamesTheRoutine) {
  ClearConsole();
  EXPECT_FALSE(engine_.Check("DivdQ", nullptr));
  EXPECT_EQ(ConsoleText(), "  ** Check: Nil Pointer after \"DivdQ\"");
  Num p = Raw(1, 1, {1});
  p.get()->Magic = 1234;
  ClearConsole();
  EXPECT_FALSE(engine_.Check("RootR", p));
  EXPECT_EQ(ConsoleText(), "  ** Check: Magic<>Mrkr after \"RootR\"");
  // Farr refuses a record without the marker, so it goes back before p is released.
  p.get()->Magic = Mrkr;
}

// Digits are stored as values, so 15 is bad in base 10 and good in base 16 without the record
// changing. Zero has no digits to reject.
TEST_F(EngineStorage, BadDigitFollowsTheBase) {
  Num p = Raw(1, 2, {1, 15});
  EXPECT_TRUE(engine_.BadDigit(p));
  UseBase(16);
  EXPECT_FALSE(engine_.BadDigit(p));
  EXPECT_FALSE(engine_.BadDigit(Zero()));
}

TEST_F(EngineStorage, CheckExaminesEveryDigitOfALongRecord) {
  std::vector<uint8_t> digits(100'000, 9);
  digits.back() = 10;  // the units digit is the last one scanned from the top
  Num p = Raw(1, 100'000, digits);
  EXPECT_TRUE(engine_.BadDigit(p));
  // Index 1 is the same digit as digits.back(), so this repairs the single bad one and the record
  // passes.
  Ar(p.get())[1] = 9;
  EXPECT_TRUE(engine_.Check("StoA", p));
}

// Zeros are dropped from the top only: 0030 becomes 30, two digits in a block still of 11 + 4 = 15
// bytes. When nothing is left the sign must become 0 too, otherwise Check would report a sign
// without digits.
TEST_F(EngineStorage, TrimTurnsAllZeroDigitsIntoTheZeroRecord) {
  Num p = Raw(-1, 4, {0, 0, 0, 0});
  Engine::Trim(p.get());
  EXPECT_EQ(int32_t{p.get()->Sz}, 0);
  EXPECT_EQ(p.get()->Sg, 0);
  Num q = Raw(1, 4, {0, 0, 3, 0});
  Engine::Trim(q.get());
  EXPECT_EQ(int32_t{q.get()->Sz}, 2);
  EXPECT_EQ(q.get()->Sg, 1);
  EXPECT_EQ(int32_t{q.get()->Bytes}, 15);  // records are never shrunk
}

// Releasing a null handle counts as success, so callers need not test first. The live block count
// shows that the block really went back, which the nulled handle alone would not.
TEST_F(EngineStorage, FarrReleasesAndNullsTheHandle) {
  const int64_t live = engine_.heap().LiveBlocks();
  BigNum* h = nullptr;
  EXPECT_TRUE(engine_.Farr(h));
  ASSERT_TRUE(engine_.NewZero(h));
  EXPECT_EQ(engine_.heap().LiveBlocks(), live + 1);
  EXPECT_TRUE(engine_.Farr(h));
  EXPECT_EQ(h, nullptr);
  EXPECT_EQ(engine_.heap().LiveBlocks(), live);
}

TEST_F(EngineStorage, FarrRefusesARecordWithoutTheMarker) {
  Num p = Raw(1, 1, {1});
  p.get()->Magic = kReleasedMagic;
  // h is a second pointer to the record p holds, so a Farr that released the block here would
  // leave p pointing at freed memory.
  BigNum* h = p.get();
  ClearConsole();
  EXPECT_FALSE(engine_.Farr(h));
  EXPECT_EQ(ConsoleText(), " Farr: Magic<>Mrkr");
  EXPECT_EQ(h, p.get());  // handle and block left alone
  p.get()->Magic = Mrkr;
}

// With one handle as source and output, the copy has to be complete before the old record is
// released. The block count stays level because one block is taken and one given back, and the
// copy has room for just its five digits, 16 bytes.
TEST_F(EngineStorage, CarrIntoTheSameHandleMakesASeparateCopy) {
  Num p = N("-12,345");
  const BigNum* before = p.get();
  const int64_t live = engine_.heap().LiveBlocks();
  ASSERT_TRUE(engine_.Carr(p, p.h()));
  // The old pointer is compared as an address only; its block has been released by now.
  EXPECT_NE(p.get(), before);
  EXPECT_EQ(G(p), "-12,345");
  EXPECT_EQ(int32_t{p.get()->Bytes}, 5 + Sfix);
  EXPECT_EQ(engine_.heap().LiveBlocks(), live);
}

// The null source is refused before the output is touched, so the caller keeps its old value.
TEST_F(EngineStorage, CarrOfNullFailsAndKeepsTheOutput) {
  Num out = N("7");
  const BigNum* before = out.get();
  ClearConsole();
  EXPECT_FALSE(engine_.Carr(nullptr, out.h()));
  EXPECT_EQ(ConsoleText(), " Carr(NIL,),");
  EXPECT_EQ(out.get(), before);
}

// Carr makes the copy first and then releases the old output. When that release fails it has to
// give the copy back, or a block would leak. The text runs from the inner failure outwards: Farr's
// complaint, then Carr's name.
TEST_F(EngineStorage, CarrKeepsTheOutputWhenItsRecordCannotBeReleased) {
  Num out = N("7");
  out.get()->Magic = 1;
  const int64_t live = engine_.heap().LiveBlocks();
  ClearConsole();
  EXPECT_FALSE(engine_.Carr(One(), out.h()));
  EXPECT_EQ(ConsoleText(), " Farr: Magic<>Mrkr in Carr,");
  EXPECT_EQ(engine_.heap().LiveBlocks(), live);  // the unwanted copy is released
  out.get()->Magic = Mrkr;
  EXPECT_EQ(G(out), "+7");
}

// FailAt(1, ...) makes the next request for a block fail, so it is armed again before the second
// call. NewZero's text names no Garr, unlike the chain a failing Carr leaves.
TEST_F(EngineStorage, GarrFailsWithItsTextAndLeavesTheHandle) {
  BigNum* h = nullptr;
  engine_.heap().FailAt(1, false);
  ClearConsole();
  EXPECT_FALSE(engine_.Garr(h, 20));
  EXPECT_EQ(ConsoleText(), " Heap: in Garr,");
  EXPECT_EQ(h, nullptr);
  engine_.heap().FailAt(1, false);
  ClearConsole();
  EXPECT_FALSE(engine_.NewZero(h));
  EXPECT_EQ(ConsoleText(), " Heap: in NewZero,");
}

// Positions at or above the base give '?' from DigitChar but character 237 from AlphabetAt, so the
// two are not interchangeable. Going down from 16 to 2 must also clear the old letters.
TEST_F(EngineStorage, BaseStateFollowsTheBase) {
  EXPECT_EQ(engine_.Base(), 10);
  EXPECT_EQ(engine_.DigitChar(9), '9');
  EXPECT_EQ(engine_.DigitChar(10), '?');
  EXPECT_EQ(engine_.AlphabetAt(10), static_cast<char>(237));
  UseBase(16);
  EXPECT_EQ(engine_.DigitChar(15), 'F');
  std::string accepted;
  // Walking the codes upwards yields the set in code order, which puts the comma first. Lower-case
  // letters are absent, although StoA reads 0ff in base 16.
  for (int c = 0; c < 256; ++c) {
    if (engine_.InDigitSet(static_cast<char>(c))) accepted += static_cast<char>(c);
  }
  EXPECT_EQ(accepted, ",0123456789ABCDEF");
  UseBase(2);
  accepted.clear();
  for (int c = 0; c < 256; ++c) {
    if (engine_.InDigitSet(static_cast<char>(c))) accepted += static_cast<char>(c);
  }
  EXPECT_EQ(accepted, ",01");
  EXPECT_EQ(engine_.DigitChar(2), '?');
  EXPECT_EQ(engine_.AlphabetAt(2), static_cast<char>(237));
  EXPECT_EQ(engine_.AlphabetAt(15), static_cast<char>(237));
}

// The digits of ten depend on the base: 10 would mean sixteen in base 16. The record is therefore
// fetched anew after each UseBase.
TEST_F(EngineStorage, TenIsRemadeInTheCurrentBase) {
  EXPECT_EQ(G(engine_.Ten()), "+10");
  UseBase(16);
  EXPECT_EQ(G(engine_.Ten()), "+A");
  UseBase(2);
  EXPECT_EQ(G(engine_.Ten()), "+1,010");
}

// Sizes follow from the operands' lengths, not from the result. 999 + 1 gets 3 + 1 digits for a
// carry, 1000 - 1 keeps 4 though 999 needs 3, and the root of a 5-digit number gets 3. A remainder
// has the dividend's length, even for the single digit 6.
TEST_F(EngineStorage, RecordsHaveTheirDocumentedSizes) {
  struct Size {
    const char* what;
    int32_t bytes;
    int32_t expected;
  };
  Num garr(engine_), zero(engine_), q(engine_), r(engine_), root(engine_), rem(engine_);
  ASSERT_TRUE(engine_.Garr(garr.h(), 31));
  // The record is turned into a plain zero by hand, so nothing here depends on what Garr leaves in
  // the header.
  garr.get()->Sg = 0;
  garr.get()->Sz = 0;
  ASSERT_TRUE(engine_.NewZero(zero.h()));
  Num copy = Empty(), sum = Empty(), dif = Empty(), product = Empty();
  ASSERT_TRUE(engine_.Carr(N("123"), copy.h()));
  ASSERT_TRUE(engine_.Plus(N("999"), N("1"), sum.h()));
  ASSERT_TRUE(engine_.Minus(N("1000"), N("1"), dif.h()));
  ASSERT_TRUE(engine_.Times(N("10"), N("10"), product.h()));
  ASSERT_TRUE(engine_.Divide(N("1000"), N("7"), q.h(), r.h()));
  ASSERT_TRUE(engine_.Root(N("12345"), root.h(), rem.h()));
  // Size holds plain copies of the byte counts, so the temporary record of the StoA row may be
  // released before the loop starts. That row's 65,546 is 65,535 + 11.
  for (const Size& s : {Size{"Garr", garr.get()->Bytes, 31},
                        Size{"NewZero", zero.get()->Bytes, 12},
                        Size{"StoA", N("5").get()->Bytes, 65'546},
                        Size{"Carr", copy.get()->Bytes, 3 + 11},
                        Size{"Sum", sum.get()->Bytes, 3 + 12},
                        Size{"Dif", dif.get()->Bytes, 4 + 11},
                        Size{"Times", product.get()->Bytes, 2 + 2 + 11},
                        Size{"Divd quotient", q.get()->Bytes, 4 - 1 + 12},
                        Size{"Divd remainder", r.get()->Bytes, 4 + 11},
                        Size{"Root", root.get()->Bytes, 3 + 11},
                        Size{"Root remainder", rem.get()->Bytes, 5 + 11}}) {
    EXPECT_EQ(s.bytes, s.expected) << s.what;
  }
  // The spare room must not show in the values: 7 * 142 + 6 = 1000 and 111 * 111 + 24 = 12345.
  EXPECT_EQ(G(q), "+142");
  EXPECT_EQ(G(r), "+6");
  EXPECT_EQ(G(root), "+111");
  EXPECT_EQ(G(rem), "+24");
}

}  // namespace
}  // namespace quelbrim::testing
