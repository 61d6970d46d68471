// Fuzzes the engine against GMP: the input chooses a base and a sequence of
// operations on six number slots (fresh operands of chosen size and shape,
// Plus, Minus, Times, Divide, Root, Power, the comparisons, Negate, the text
// conversions and changes of base). Outputs may be the operands' own slots
// wherever the engine allows it. Every result is compared with GMP and must
// pass Check; the refusals (division by zero, root of a negative number,
// negative exponent) must give their texts and leave the outputs alone.
#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <random>
#include <string>

#include "console/console.h"
#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/engine/moved_thresholds.h"

namespace quelbrim::fuzz {
namespace {

using testing::ExpectedGroupedForm;
using testing::FromMpz;
using testing::Mpz;
using testing::AllRecords;
using testing::kNeverDigits;
using testing::kTinyLimbs;
using testing::ToMpz;

constexpr int kSlots = 6;
// Operands reach the sizes where the limb kernels change algorithm (the
// number-theoretic transform starts near 25,000 decimal digits), and no
// further: larger ones only make a case slower.
constexpr int kMaxDigits = 30'000;
// Caps on operand sizes and on work (digit steps of the schoolbook loops,
// which run below the thresholds) that keep one case well under a second.
struct WorkCaps {
  int operand_digits;
  int64_t product_steps;
  int64_t division_steps;
  int64_t root_digits;
  int64_t power_digits;
};
constexpr WorkCaps kDefaultCaps{kMaxDigits, 2'000'000'000, 400'000'000, 30'000, 30'000};
// With moved thresholds the algorithms change at small sizes, and the
// schoolbook loops on long operands would only make a case slow.
constexpr WorkCaps kMovedCaps{3000, 4'000'000, 4'000'000, 1500, 3000};

// The thresholds a case runs with: the defaults (half the cases), every
// record routine on the kernels with their crossovers moved down, and every
// record routine on the schoolbook loops.
constexpr EngineThresholds kProfiles[] = {
    {},
    {},
    {AllRecords(1), &kTinyLimbs, &kTinyLimbs},
    {AllRecords(kNeverDigits), nullptr, nullptr},
};
constexpr int kProfileCount = static_cast<int>(std::size(kProfiles));
constexpr int kDefaultProfiles = 2;
// The kernels share the largest products out to this many threads at most.
constexpr int kMaxThreads = 3;

class EngineRun {
 public:
  explicit EngineRun(FuzzedDataProvider& in) : in_(in), engine_(console_) {
    console_.AddLine("");
    const int base = in_.ConsumeIntegralInRange<int>(2, 16);
    const int profile = in_.ConsumeIntegralInRange<int>(0, kProfileCount - 1);
    engine_.SetThresholds(kProfiles[profile]);
    caps_ = profile < kDefaultProfiles ? kDefaultCaps : kMovedCaps;
    engine_.SetThreads(static_cast<unsigned>(in_.ConsumeIntegralInRange<int>(1, kMaxThreads)));
    SetBase(base);
  }
  ~EngineRun() {
    for (BigNum*& p : slot_) (void)engine_.Farr(p);
  }
  EngineRun(const EngineRun&) = delete;
  EngineRun& operator=(const EngineRun&) = delete;

  void Step();

 private:
  int Slot() { return in_.ConsumeIntegralInRange<int>(0, kSlots - 1); }
  const BigNum* Num(int i) const { return slot_[i] != nullptr ? slot_[i] : Zero(); }
  int64_t Size(int i) const { return Num(i)->Sz; }

  void SetBase(int base);
  void MakeOperand(int i);
  void Binary(int op);
  void Division();
  void SquareRoot();
  void Raise();
  void Compare();
  void RoundTrip();

  // Checks slot i against its mirror (a null slot stands for zero).
  void Verify(int i, const char* what);
  void ExpectRefusal(bool ok, std::string_view text, const char* what);
  [[noreturn]] void Finding(const char* what, const std::string& detail);

  FuzzedDataProvider& in_;
  Console console_;
  Engine engine_;
  WorkCaps caps_ = kDefaultCaps;
  std::array<BigNum*, kSlots> slot_{};
  std::array<Mpz, kSlots> mirror_;
};

void EngineRun::Finding(const char* what, const std::string& detail) {
  std::fprintf(stderr, "fuzz finding: %s in base %d\n%s\nConsole: %.*s\n", what,
               engine_.Base(), detail.c_str(), static_cast<int>(console_.LastLine().size()),
               console_.LastLine().data());
  std::abort();
}

void EngineRun::Verify(int i, const char* what) {
  if (slot_[i] == nullptr) Finding(what, "the output is null");
  if (!engine_.Check("fuzz", slot_[i])) Finding(what, "the result fails Check");
  Mpz got = ToMpz(slot_[i], engine_.Base());
  if (mpz_cmp(got.get(), mirror_[i].get()) != 0) {
    Finding(what, got.Decimal() + "\n<> " + mirror_[i].Decimal());
  }
}

void EngineRun::ExpectRefusal(bool ok, std::string_view text, const char* what) {
  if (ok) Finding(what, "not refused");
  std::string_view last = console_.LastLine();
  if (last.size() < text.size() || last.substr(last.size() - text.size()) != text) {
    Finding(what, "refused without " + std::string(text));
  }
}

void EngineRun::SetBase(int base) {
  engine_.SetBase(static_cast<uint8_t>(base));
  if (!engine_.MakeTen()) Finding("MakeTen", "");
  // Every slot is remade from its mirror in the new base.
  for (int i = 0; i < kSlots; ++i) {
    (void)engine_.Farr(slot_[i]);
    slot_[i] = FromMpz(engine_, mirror_[i].get());
  }
}

// A fresh operand: its size class, shape and sign come from the input, its
// digits from the input or from a generator the input seeds.
void EngineRun::MakeOperand(int i) {
  // One operand in sixteen may reach the default thresholds' transform.
  static constexpr int kSizeCap[] = {4, 40, 400, 3000};
  const uint8_t size_class = in_.ConsumeIntegral<uint8_t>();
  const int cap = size_class >= 240 ? caps_.operand_digits : kSizeCap[size_class % 4];
  const int digits = in_.ConsumeIntegralInRange<int>(0, cap);
  const int shape = in_.ConsumeIntegralInRange<int>(0, 3);
  const bool negative = in_.ConsumeBool();
  std::mt19937 gen(in_.ConsumeIntegral<uint32_t>());
  const int base = engine_.Base();
  std::string text;
  for (int d = 0; d < digits; ++d) {
    unsigned digit = 0;
    switch (shape) {
      case 0: digit = gen() % base; break;
      case 1: digit = base - 1; break;                          // carry chains
      case 2: digit = gen() % 16 == 0 ? gen() % base : 0; break;  // sparse
      default: digit = in_.ConsumeIntegral<uint8_t>() % base; break;
    }
    text.push_back("0123456789abcdef"[digit]);
  }
  mpz_ptr v = mirror_[i].get();
  if (text.empty() || mpz_set_str(v, text.c_str(), base) != 0) mpz_set_ui(v, 0);
  if (negative) mpz_neg(v, v);
  (void)engine_.Farr(slot_[i]);
  slot_[i] = FromMpz(engine_, v);
  Verify(i, "operand");
}

void EngineRun::Binary(int op) {
  int a = Slot(), b = Slot(), out = Slot();
  if (op == 2 && Size(a) * Size(b) > caps_.product_steps) return;
  Mpz want;
  bool ok = false;
  if (op == 0) {
    mpz_add(want.get(), mirror_[a].get(), mirror_[b].get());
    ok = engine_.Plus(Num(a), Num(b), slot_[out]);
  } else if (op == 1) {
    mpz_sub(want.get(), mirror_[a].get(), mirror_[b].get());
    ok = engine_.Minus(Num(a), Num(b), slot_[out]);
  } else {
    mpz_mul(want.get(), mirror_[a].get(), mirror_[b].get());
    ok = engine_.Times(Num(a), Num(b), slot_[out]);
  }
  if (!ok) Finding(op == 0 ? "Plus failed" : op == 1 ? "Minus failed" : "Times failed", "");
  mirror_[out] = want;
  Verify(out, op == 0 ? "Plus" : op == 1 ? "Minus" : "Times");
}

// Divide's outputs must not hold its operands: they are two other slots.
void EngineRun::Division() {
  int a = Slot(), b = Slot();
  int q = -1, r = -1;
  for (int i = 0; i < kSlots && r < 0; ++i) {
    if (i == a || i == b) continue;
    (q < 0 ? q : r) = i;
  }
  int64_t quotient_digits = Size(a) - Size(b) + 1;
  if (quotient_digits > 0 && Size(a) * quotient_digits > caps_.division_steps) return;
  if (mpz_sgn(mirror_[b].get()) == 0) {
    Mpz old_q = mirror_[q], old_r = mirror_[r];
    ExpectRefusal(engine_.Divide(Num(a), Num(b), slot_[q], slot_[r]), " Divide: by 0,",
                  "Divide by 0");
    Verify(q, "Divide by 0 kept the quotient");
    Verify(r, "Divide by 0 kept the remainder");
    return;
  }
  Mpz want_q, want_r;
  mpz_fdiv_qr(want_q.get(), want_r.get(), mirror_[a].get(), mirror_[b].get());
  if (!engine_.Divide(Num(a), Num(b), slot_[q], slot_[r])) Finding("Divide failed", "");
  mirror_[q] = want_q;
  mirror_[r] = want_r;
  Verify(q, "Divide quotient");
  Verify(r, "Divide remainder");
}

void EngineRun::SquareRoot() {
  int a = Slot(), root = Slot(), rem = Slot();
  if (rem == root) rem = (root + 1) % kSlots;
  if (Size(a) > caps_.root_digits) return;
  if (mpz_sgn(mirror_[a].get()) < 0) {
    ExpectRefusal(engine_.Root(Num(a), slot_[root], slot_[rem]), " Root: of <0 !,", "Root");
    Verify(root, "Root of <0 kept the root");
    Verify(rem, "Root of <0 kept the remainder");
    return;
  }
  Mpz want_root, want_rem;
  mpz_sqrtrem(want_root.get(), want_rem.get(), mirror_[a].get());
  if (!engine_.Root(Num(a), slot_[root], slot_[rem])) Finding("Root failed", "");
  mirror_[root] = want_root;
  mirror_[rem] = want_rem;
  Verify(root, "Root");
  Verify(rem, "Root remainder");
}

void EngineRun::Raise() {
  int a = Slot(), out = Slot();
  int32_t n = in_.ConsumeIntegral<int32_t>();
  bool unit = mpz_cmpabs_ui(mirror_[a].get(), 1) <= 0;
  if (!unit && n > 0) n %= static_cast<int32_t>(caps_.power_digits / (Size(a) + 1) + 1);
  if (n < 0) {
    ExpectRefusal(engine_.Power(Num(a), n, slot_[out]), " Power: arg<0,", "Power");
    Verify(out, "Power arg<0 kept the output");
    return;
  }
  Mpz want;
  mpz_pow_ui(want.get(), mirror_[a].get(), static_cast<unsigned long>(n));
  if (!engine_.Power(Num(a), n, slot_[out])) Finding("Power failed", std::to_string(n));
  mirror_[out] = want;
  Verify(out, "Power");
}

void EngineRun::Compare() {
  int a = Slot(), b = Slot();
  int want_num = mpz_cmp(mirror_[a].get(), mirror_[b].get());
  int want_mag = mpz_cmpabs(mirror_[a].get(), mirror_[b].get());
  want_num = (want_num > 0) - (want_num < 0);
  want_mag = (want_mag > 0) - (want_mag < 0);
  if (Engine::CmpNum(Num(a), Num(b)) != want_num) Finding("CmpNum", "");
  if (Engine::CmpMag(Num(a), Num(b)) != want_mag) Finding("CmpMag", "");
  if (in_.ConsumeBool()) {
    Engine::Negate(slot_[a]);
    mpz_neg(mirror_[a].get(), mirror_[a].get());
    Verify(a, "Negate");
  }
}

// The grouped form read back by StoA, the decimal text by S10toA, and the
// machine-integer conversions.
void EngineRun::RoundTrip() {
  int a = Slot(), out = Slot();
  std::string grouped = engine_.GroupedForm(Num(a));
  if (grouped != ExpectedGroupedForm(mirror_[a].get(), engine_.Base())) Finding("GroupedForm", grouped);
  if (!engine_.StoA(grouped, slot_[out])) Finding("StoA of the grouped form", grouped);
  mirror_[out] = mirror_[a];
  Verify(out, "StoA of the grouped form");
  std::string decimal = mirror_[a].Decimal();
  if (decimal.size() <= 255) {
    if (!engine_.S10toA(decimal, slot_[out])) Finding("S10toA", decimal);
    Verify(out, "S10toA");
  }
  int32_t n = in_.ConsumeIntegral<int32_t>();
  if (!engine_.LtoA(n, slot_[out])) Finding("LtoA", std::to_string(n));
  mpz_set_si(mirror_[out].get(), n);
  Verify(out, "LtoA");
  int32_t back = 0;
  if (!engine_.AtoL(slot_[out], back) || back != n) Finding("AtoL", std::to_string(n));
}

void EngineRun::Step() {
  switch (in_.ConsumeIntegralInRange<int>(0, 10)) {
    case 0: MakeOperand(Slot()); break;
    case 1: Binary(0); break;
    case 2: Binary(1); break;
    case 3: Binary(2); break;
    case 4: Division(); break;
    case 5: SquareRoot(); break;
    case 6: Raise(); break;
    case 7: Compare(); break;
    case 8: RoundTrip(); break;
    case 9: SetBase(in_.ConsumeIntegralInRange<int>(2, 16)); break;
    default: MakeOperand(Slot()); break;
  }
}

}  // namespace
}  // namespace quelbrim::fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  constexpr int kMaxSteps = 64;
  FuzzedDataProvider in(data, size);
  quelbrim::fuzz::EngineRun run(in);
  for (int i = 0; i < kMaxSteps && in.remaining_bytes() > 0; ++i) run.Step();
  return 0;
}
