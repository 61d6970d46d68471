// Running out of memory at every allocation a routine makes: each failure is
// a false result with its " Heap: in ..." trail, nothing leaks, and the
// outputs keep their records (or, where a routine has already delivered part
// of its work, hold valid records).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/engine/engine_fixture.h"

namespace quelbrim::testing {
namespace {

using Call = std::function<bool(BigNum*& first, BigNum*& second)>;

// Makes the engine's heap refuse chosen allocations and checks that each routine reports the
// failure and leaves usable outputs. An Operation wraps one routine call; FailEach first counts
// the allocations of a successful run, then repeats the call with each of them failing in turn.
// The later tests name the exact allocation to fail and compare the whole trail or the output left
// behind. The heap's failure setting is shared by everything that uses the engine, so it is armed
// just before the call and cleared right after it.
struct Operation {
  std::string name;
  Call call;
  std::vector<std::string> endings;  // how a failure trail may end
  bool outputs_kept;      // false where a partial result may already stand
};

class EngineAllocationFailure : public EngineTest {
 protected:
  // The number of allocations a successful call makes, on fresh outputs.
  int64_t CountAllocations(const Operation& op) {
    // The outputs start with the same values as in FailEach, so the count found here matches the
    // calls made there.
    Num first = N("011"), second = N("022");
    // Allocations() is a running total, so the count is the difference across the call.
    const int64_t before = engine_.heap().Allocations();
    EXPECT_TRUE(op.call(first.h(), second.h())) << op.name << ": " << ConsoleText();
    return engine_.heap().Allocations() - before;
  }

  void FailEach(const Operation& op) {
    const int64_t count = CountAllocations(op);
    // With a count of zero the loops below would not run and the routine would pass untested.
    ASSERT_GT(count, 0) << op.name;
    // A single failure shows that the routine does not carry on as if nothing had happened.
    // Failing all later allocations as well shows that its way out needs no further memory.
    for (bool persistent : {false, true}) {
      for (int64_t nth = 1; nth <= count; ++nth) {
        SCOPED_TRACE(op.name + " failing allocation " + std::to_string(nth) +
                     (persistent ? " and all after it" : " only"));
        Num first = N("011"), second = N("022");
        // Taken after the outputs exist, so that they belong to the baseline.
        const int64_t live = engine_.heap().LiveBlocks();
        ClearConsole();
        engine_.heap().FailAt(nth, persistent);
        const bool ok = op.call(first.h(), second.h());
        // Comes before the checks, so that neither they nor the outputs made for the next round
        // meet the armed failure.
        engine_.heap().StopFailing();
        EXPECT_FALSE(ok);
        const std::string trail = ConsoleText();
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // trail begins with the heap's message.
        EXPECT_EQ(trail.rfind(" Heap: in ", 0), 0u) << trail;
        // The ending can depend on which allocation failed, so a match with one of the listed
        // endings is enough.
        bool known_ending = false;
        for (const std::string& ending : op.endings) known_ending |= trail.ends_with(ending);
        EXPECT_TRUE(known_ending) << trail;
        // The same number of blocks must be live even when an output was replaced: the old record
        // has to be freed for each new one kept.
        EXPECT_EQ(engine_.heap().LiveBlocks(), live);
        // These stop the test on a null output, before the checks below use the record.
        ASSERT_NE(first.get(), nullptr);
        ASSERT_NE(second.get(), nullptr);
        EXPECT_TRUE(engine_.Check("first", first)) << G(first);
        EXPECT_TRUE(engine_.Check("second", second)) << G(second);
        // Where a partial result may stand, as for Divide, the values are left open and the
        // outputs only have to be valid.
        if (op.outputs_kept) {
          EXPECT_EQ(G(first), "+11");
          EXPECT_EQ(G(second), "+22");
        }
      }
    }
  }
};

TEST_F(EngineAllocationFailure, EveryAllocationOfEveryRoutine) {
  Num pos = N("0987654321987"), neg = N("-05678"), small = N("03"), neg_small = N("-03");
  Num seven = N("07");
  // The zero cases are listed separately because they must allocate too: FailEach insists on at
  // least one allocation. LtoA ends in StoA because its failures are reported from there. S10toA
  // works in several steps, each with its own ending.
  const std::vector<Operation> ops = {
      {"Plus same signs", [&](BigNum*& o, BigNum*&) { return engine_.Plus(pos, small, o); },
       {" in Plus,"}, true},
      {"Plus different signs", [&](BigNum*& o, BigNum*&) { return engine_.Plus(pos, neg, o); },
       {" in Plus,"}, true},
      {"Plus of zero", [&](BigNum*& o, BigNum*&) { return engine_.Plus(Zero(), neg, o); },
       {" in Plus,"}, true},
      {"Minus different signs", [&](BigNum*& o, BigNum*&) { return engine_.Minus(neg, pos, o); },
       {" in Minus,"}, true},
      {"Minus same signs", [&](BigNum*& o, BigNum*&) { return engine_.Minus(neg, neg, o); },
       {" in Minus,"}, true},
      {"Times", [&](BigNum*& o, BigNum*&) { return engine_.Times(pos, neg, o); }, {" in Times,"},
       true},
      {"Times by zero", [&](BigNum*& o, BigNum*&) { return engine_.Times(pos, Zero(), o); },
       {" in Times,"}, true},
      {"Divide same signs", [&](BigNum*& q, BigNum*& r) { return engine_.Divide(pos, seven, q, r); },
       {" in Divide,"}, false},
      {"Divide different signs",
       [&](BigNum*& q, BigNum*& r) { return engine_.Divide(pos, neg, q, r); }, {" in Divide,"}, false},
      {"Divide small by larger, different signs",
       [&](BigNum*& q, BigNum*& r) { return engine_.Divide(neg_small, seven, q, r); },
       {" in Divide,"}, false},
      {"Root", [&](BigNum*& q, BigNum*& r) { return engine_.Root(pos, q, r); }, {" in Root,"}, true},
      {"Power", [&](BigNum*& o, BigNum*&) { return engine_.Power(neg, 5, o); }, {" in Power,"}, true},
      {"StoA", [&](BigNum*& o, BigNum*&) { return engine_.StoA("-01,234", o); }, {" in StoA,"}, true},
      {"LtoA", [&](BigNum*& o, BigNum*&) { return engine_.LtoA(-1234, o); }, {" in StoA,"}, true},
      {"S10toA", [&](BigNum*& o, BigNum*&) { return engine_.S10toA("-98,765", o); },
       {" in S10toA, ", " S10toA *:", " S10toA #:", " S10toA +:"}, true},
      {"Carr", [&](BigNum*& o, BigNum*&) { return engine_.Carr(pos, o); }, {" in Carr,"}, true},
  };
  for (const Operation& op : ops) FailEach(op);
}

// nth counts allocations from 1 within the call, so a routine that gains or loses an allocation
// shifts the numbers of its later steps.
struct TrailCase {
  const char* what;
  int64_t nth;
  const char* trail;
};

TEST_F(EngineAllocationFailure, TrailsNameEachStep) {
  Num seven = N("07"), minus_seven = N("-07"), two = N("02"), big = N("0123");
  // Shared by all the cases, so a Divide case may leave other values in them for the next. That
  // does no harm, as only the trail is compared.
  Num q = N("01"), r = N("01");
  // A trail reads from the innermost routine outwards. For -7 by 2, allocations 1 and 2 make the
  // truncated quotient -3 and remainder -1; the third belongs to lowering the quotient to -4 and
  // the fifth to raising the remainder to 1. The Root scratch trail has no Garr because Root asks
  // the heap for that block itself.
  const std::vector<std::pair<TrailCase, Call>> cases = {
      {{"Times", 1, " Heap: in Garr, in Times,"},
       [&](BigNum*& o, BigNum*&) { return engine_.Times(seven, two, o); }},
      {{"Plus of different signs, the copy", 1, " Heap: in Garr, in Carr, in Plus,"},
       [&](BigNum*& o, BigNum*&) { return engine_.Plus(seven, minus_seven, o); }},
      {{"Plus of different signs, the difference", 2, " Heap: in Garr, in Dif, in Sub, in Plus,"},
       [&](BigNum*& o, BigNum*&) { return engine_.Plus(big, minus_seven, o); }},
      {{"Minus of different signs, the sum", 2, " Heap: in Garr, in Sum, in Minus,"},
       [&](BigNum*& o, BigNum*&) { return engine_.Minus(seven, minus_seven, o); }},
      {{"Divd quotient", 1, " Heap: in Garr, in Divd, in Divide,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Divide(seven, two, a, b); }},
      {{"Divd remainder", 2, " Heap: in Garr, in Carr, in Divd, in Divide,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Divide(seven, two, a, b); }},
      {{"floor adjustment of the quotient", 3, " Heap: in Garr, in Carr, in Minus, in Divide,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Divide(minus_seven, two, a, b); }},
      {{"floor adjustment of the remainder", 5,
        " Heap: in Garr, in Dif, in Sub, in Minus, in Divide,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Divide(minus_seven, two, a, b); }},
      {{"Root record", 1, " Heap: in Garr, in Root,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Root(big, a, b); }},
      {{"Root remainder", 2, " Heap: in Garr, in Carr, in Root,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Root(big, a, b); }},
      {{"Root scratch", 3, " Heap: in Root,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Root(big, a, b); }},
      {{"Power copy of One", 1, " Heap: in Garr, in Carr, in Power,"},
       [&](BigNum*& o, BigNum*&) { return engine_.Power(two, 3, o); }},
      {{"Power product", 2, " Heap: in Garr, in Times, in Power,"},
       [&](BigNum*& o, BigNum*&) { return engine_.Power(two, 3, o); }},
      {{"Root of zero", 1, " Heap: in Garr, in Carr, in Root,"},
       [&](BigNum*& a, BigNum*& b) { return engine_.Root(Zero(), a, b); }},
  };
  for (const auto& [c, call] : cases) {
    // The whole Console text is compared below, so the trail of the case before must be gone.
    ClearConsole();
    engine_.heap().FailAt(c.nth, false);
    EXPECT_FALSE(call(q.h(), r.h())) << c.what;
    engine_.heap().StopFailing();
    EXPECT_EQ(ConsoleText(), c.trail) << c.what;
  }
}

TEST_F(EngineAllocationFailure, FailedFloorAdjustmentLeavesAValidQuotient) {
  // -3 div 7: the quotient is 0 until the adjustment makes it -1; when that
  // fails the quotient must not stay the sign-only record.
  Num a = N("-03"), b = N("07"), q = N("05"), r = N("05");
  // The first two allocations are the quotient and remainder of the plain division, so the third
  // is the first one of the floor adjustment.
  engine_.heap().FailAt(3, false);
  EXPECT_FALSE(engine_.Divide(a, b, q.h(), r.h()));
  engine_.heap().StopFailing();
  EXPECT_TRUE(engine_.Check("DivdQ", q)) << G(q);
  // The old value 5 is gone by now: the plain quotient 0 was delivered before the adjustment
  // failed.
  EXPECT_EQ(G(q), "0");
}

// The new record must be complete before the old one is given up, because the engine goes on using
// Ten after the failure.
TEST_F(EngineAllocationFailure, MakeTenKeepsTheOldTen) {
  engine_.heap().FailAt(1, false);
  ClearConsole();
  EXPECT_FALSE(engine_.MakeTen());
  engine_.heap().StopFailing();
  EXPECT_EQ(ConsoleText(), " Heap: in Garr, in StoA,");
  EXPECT_EQ(G(engine_.Ten()), "+10");
}

TEST_F(EngineAllocationFailure, BudgetTurnsAHugeProductIntoAFailure) {
  Num a = N(std::string(1'000, '7'));
  Num out = N("07");
  // The budget limits the total of live bytes, so it is set relative to what is live once the
  // operands exist. That leaves 1,500 bytes, too few for the product, which has 2,000 digits.
  engine_.heap().SetBudget(engine_.heap().LiveBytes() + 1'500);
  ClearConsole();
  EXPECT_FALSE(engine_.Times(a, a, out.h()));
  EXPECT_EQ(ConsoleText(), " Heap: in Garr, in Times,");
  // The normal budget is back before the output is formatted, and the refused product must have
  // left its old value in place.
  engine_.heap().SetBudget(Heap::DefaultBudget());
  EXPECT_EQ(G(out), "+7");
}

}  // namespace
}  // namespace quelbrim::testing
