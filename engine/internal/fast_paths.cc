#include "engine/internal/fast_paths.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "engine/internal/short_factor.h"
#include "engine/limbs/limbs.h"
#include "engine/limbs/workers.h"

namespace quelbrim::internal {
namespace {

using limbs::Limb;
using limbs::Radix;
using limbs::Status;

// Scratch reserved against the heap's budget for the length of one routine.
class Lease {
 public:
  Lease(Heap& heap, std::size_t bytes) : heap_(heap), bytes_(bytes), ok_(heap.Reserve(bytes)) {}
  // A refused reservation gives nothing back: releasing bytes that were never counted would upset
  // the heap's total.
  ~Lease() {
    if (ok_) heap_.Release(bytes_);
  }
  // A copy would release the same bytes a second time.
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  bool ok() const { return ok_; }

 private:
  Heap& heap_;
  std::size_t bytes_;
  bool ok_;
};

// Every status other than kOk and kInterrupted counts as a lack of memory.
FastOutcome OutcomeOf(Status s) {
  switch (s) {
    case Status::kOk: return FastOutcome::kDone;
    case Status::kInterrupted: return FastOutcome::kInterrupted;
    default: return FastOutcome::kNoMemory;
  }
}

std::size_t LimbBytes(std::size_t limbs) { return limbs * sizeof(Limb); }

// The digits of a record as limbs (at least one limb), on the engine's
// threads.
std::vector<Limb> Pack(Engine& e, const BigNum* p, const Radix& rx) {
  std::vector<Limb> v(rx.LimbsFor(static_cast<std::size_t>(p->Sz)) + 1, 0);
  std::size_t n = limbs::DigitsToLimbs(Digits(p), static_cast<std::size_t>(p->Sz), v.data(), rx,
                                       &e.Workers());
  // A count of 0 still leaves one limb, zero from the initial fill, so the kernels never get an
  // empty operand.
  v.resize(n == 0 ? 1 : n);
  return v;
}

// Writes the limbs as exactly `positions` digits of `dst` (zeros above).
void Unpack(Engine& e, const Limb* l, std::size_t m, uint8_t* dst, std::size_t positions,
            const Radix& rx) {
  limbs::LimbsToDigitsN(l, m, dst, positions, rx, &e.Workers());
}

// The bytes one routine takes beside its records: the packed operands and
// results, the unpacked digits and the kernel's own scratch.
std::size_t Scratch(std::size_t operand_limbs, std::size_t result_digits, std::size_t kernel) {
  return LimbBytes(operand_limbs) * 2 + result_digits + kernel + 4096;
}

// The lease is declared outside the try block, so the vectors local to the body are freed before
// their bytes go back to the budget. An allocation that fails despite the reservation ends as
// kNoMemory too and does not escape as an exception.
template <typename Body>
FastOutcome Guarded(Engine& e, std::size_t bytes, Body body) {
  Lease lease(e.heap(), bytes);
  if (!lease.ok()) return FastOutcome::kNoMemory;
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return FastOutcome::kNoMemory;
  }
}

// The kernels' context of one routine: the engine's stop flag, threads and
// thresholds.
class EngineContext : public limbs::Context {
 public:
  explicit EngineContext(Engine& e) : limbs::Context(&e.InterruptFlag()) {
    SetWorkers(&e.Workers());
    SetThresholds(e.Thresholds().binary_limbs, e.Thresholds().radix_limbs);
  }
};

}  // namespace

bool UseFastTimes(const RecordThresholds& t, int32_t sa, int32_t sb) {
  // Either test suffices: a short factor still qualifies when the other operand reaches
  // times_long_operand.
  const int32_t shorter = sa < sb ? sa : sb;
  const int32_t longer = sa < sb ? sb : sa;
  return shorter >= t.times_min_operand || longer >= t.times_long_operand;
}

bool UseFastDivide(const RecordThresholds& t, int32_t sa, int32_t sb) {
  // sa - sb + 1 is the largest digit count the quotient can have: 10 digits by 4 give at most 7.
  // When the divisor is the longer operand, the value is zero or negative.
  return sb >= t.divide_divisor || sa - sb + 1 >= t.divide_quotient;
}

bool UseFastRoot(const RecordThresholds& t, int32_t sa) { return sa >= t.root_digits; }

bool UseFastConvert(const RecordThresholds& t, int32_t n) { return n >= t.convert_digits; }

namespace {

// w := |a| * |b| for a factor b of at most 8 digits, in one pass over the
// digit bytes of a (no limbs, no scratch), shared out to the engine's
// threads when a is long.
void TimesShort(Engine& e, const BigNum* a, const BigNum* b, BigNum* w) {
  const int base = e.Base();
  const Limb m = DigitValue(b, 1, b->Sz, base);
  uint8_t* out = Digits(w);
  Limb rest = TimesSmallShared(Digits(a), static_cast<std::size_t>(a->Sz), m, out, base,
                               &e.Workers());
  if (DigitShares::For(static_cast<std::size_t>(a->Sz), &e.Workers()).parts > 1) {
    e.NoteMadeInShares(w);
  }
  for (int32_t i = a->Sz; i < w->Sz; ++i) {
    out[i] = static_cast<uint8_t>(rest % static_cast<Limb>(base));
    rest /= static_cast<Limb>(base);
  }
}

// w := |a| * |b| through the limb kernels.
FastOutcome FastMultiplyLimbs(Engine& e, const BigNum* a, const BigNum* b, BigNum* w) {
  const Radix rx = Radix::ForBase(e.Base());
  const auto positions = static_cast<std::size_t>(w->Sz);
  const std::size_t la = rx.LimbsFor(static_cast<std::size_t>(a->Sz)) + 1;
  const std::size_t lb = rx.LimbsFor(static_cast<std::size_t>(b->Sz)) + 1;
  const std::size_t bytes =
      Scratch(la + lb, positions, limbs::MulScratchBytes(la, lb) + LimbBytes(la + lb));
  return Guarded(e, bytes, [&] {
    EngineContext ctx(e);
    if (a != b && limbs::FedProductFits(static_cast<std::size_t>(a->Sz),
                                        static_cast<std::size_t>(b->Sz), rx, ctx)) {
      // The transform reads the digits itself: no packed copies held.
      const std::size_t nr = la + lb - 2;
      std::unique_ptr<Limb[]> r(new Limb[nr]);
      Status s = limbs::MulDigits(r.get(), Digits(a), static_cast<std::size_t>(a->Sz), Digits(b),
                                  static_cast<std::size_t>(b->Sz), rx, ctx);
      if (s != Status::kOk) return OutcomeOf(s);
      Unpack(e, r.get(), limbs::Normalized(r.get(), nr), Digits(w), positions, rx);
      return FastOutcome::kDone;
    }
    std::vector<Limb> pa = Pack(e, a, rx);
    std::vector<Limb> pb = a == b ? std::vector<Limb>() : Pack(e, b, rx);
    const std::vector<Limb>& qb = a == b ? pa : pb;
    // Not cleared: the product writes every limb, and pages it has not
    // reached yet are not taken from the system.
    const std::size_t nr = pa.size() + qb.size();
    std::unique_ptr<Limb[]> r(new Limb[nr]);
    Status s = a == b ? limbs::Sqr(r.get(), pa.data(), pa.size(), rx, ctx)
                      : limbs::Mul(r.get(), pa.data(), pa.size(), qb.data(), qb.size(), rx, ctx);
    if (s != Status::kOk) return OutcomeOf(s);
    Unpack(e, r.get(), limbs::Normalized(r.get(), nr), Digits(w), positions, rx);
    return FastOutcome::kDone;
  });
}

}  // namespace

FastOutcome FastMultiply(Engine& e, const BigNum* a, const BigNum* b, BigNum* w) {
  if (b->Sz > a->Sz) std::swap(a, b);
  if (b->Sz <= kShortFactorDigits) {
    TimesShort(e, a, b, w);
    return FastOutcome::kDone;
  }
  return FastMultiplyLimbs(e, a, b, w);
}

namespace {

// Digits divided per call between two looks at the interruption flag.
constexpr int32_t kDivideChunkDigits = int32_t{1} << 20;

// q := |a| div |b|, r := |a| mod |b| for a divisor of at most eight digits,
// in one pass over the digit bytes of a from the top (no limbs, no
// scratch). The top Sz(b) - 1 digits of a are below b and give no
// quotient digit: they start the rest.
FastOutcome DivideShort(Engine& e, const BigNum* a, const BigNum* b, BigNum* q, BigNum* r) {
  const int base = e.Base();
  const Limb d = DigitValue(b, 1, b->Sz, base);
  int32_t left = q->Sz;  // quotient positions still to make, from the top
  Limb rest = DigitValue(a, left + 1, a->Sz, base);
  while (left > 0) {
    if (e.Interrupted()) return FastOutcome::kInterrupted;
    const int32_t n = std::min(left, kDivideChunkDigits);
    left -= n;
    rest = limbs::DigitsDivSmall(Digits(a) + left, static_cast<std::size_t>(n), d,
                                 Digits(q) + left, rest, base);
  }
  uint8_t* rd = Digits(r);
  std::memset(rd, 0, static_cast<std::size_t>(r->Sz));
  for (int32_t i = 0; rest != 0; ++i) {
    rd[i] = static_cast<uint8_t>(rest % static_cast<Limb>(base));
    rest /= static_cast<Limb>(base);
  }
  return FastOutcome::kDone;
}

}  // namespace

FastOutcome FastDivide(Engine& e, const BigNum* a, const BigNum* b, BigNum* q, BigNum* r) {
  if (b->Sz <= kShortFactorDigits) return DivideShort(e, a, b, q, r);
  const Radix rx = Radix::ForBase(e.Base());
  const std::size_t la = rx.LimbsFor(static_cast<std::size_t>(a->Sz)) + 1;
  const std::size_t lb = rx.LimbsFor(static_cast<std::size_t>(b->Sz)) + 1;
  const std::size_t bytes = Scratch(la + lb, static_cast<std::size_t>(a->Sz),
                                    limbs::DivScratchBytes(la, lb) + LimbBytes(la + lb));
  return Guarded(e, bytes, [&] {
    std::vector<Limb> pa = Pack(e, a, rx);
    std::vector<Limb> pb = Pack(e, b, rx);
    std::vector<Limb> quot(pa.size() - pb.size() + 1);
    std::vector<Limb> rest(pb.size());
    EngineContext ctx(e);
    Status s = limbs::DivRem(quot.data(), rest.data(), pa.data(), pa.size(), pb.data(),
                             pb.size(), rx, ctx);
    if (s != Status::kOk) return OutcomeOf(s);
    Unpack(e, quot.data(), limbs::Normalized(quot.data(), quot.size()), Digits(q),
           static_cast<std::size_t>(q->Sz), rx);
    Unpack(e, rest.data(), limbs::Normalized(rest.data(), rest.size()), Digits(r),
           static_cast<std::size_t>(r->Sz), rx);
    return FastOutcome::kDone;
  });
}

FastOutcome FastRoot(Engine& e, const BigNum* a, BigNum* s, BigNum* r) {
  const Radix rx = Radix::ForBase(e.Base());
  const std::size_t la = rx.LimbsFor(static_cast<std::size_t>(a->Sz)) + 1;
  const std::size_t bytes = Scratch(la * 2, static_cast<std::size_t>(a->Sz),
                                    limbs::SqrtScratchBytes(la));
  return Guarded(e, bytes, [&] {
    std::vector<Limb> pa = Pack(e, a, rx);
    // The root of n limbs needs half as many, rounded up. The remainder can reach twice the root
    // (15 = 3 * 3 + 6), hence its extra limb: 3 limbs give a root of 2 and a remainder of 3.
    std::vector<Limb> root((pa.size() + 1) / 2);
    std::vector<Limb> rest((pa.size() + 1) / 2 + 1);
    EngineContext ctx(e);
    Status st = limbs::SqrtRem(root.data(), rest.data(), pa.data(), pa.size(), rx, ctx);
    if (st != Status::kOk) return OutcomeOf(st);
    Unpack(e, root.data(), limbs::Normalized(root.data(), root.size()), Digits(s),
           static_cast<std::size_t>(s->Sz), rx);
    Unpack(e, rest.data(), limbs::Normalized(rest.data(), rest.size()), Digits(r),
           static_cast<std::size_t>(r->Sz), rx);
    return FastOutcome::kDone;
  });
}

FastOutcome FastConvert(Engine& e, const uint8_t* digits, int32_t n, int from,
                        std::vector<uint8_t>& converted) {
  const int to = e.Base();
  const auto count = static_cast<std::size_t>(n);
  const std::size_t bound = limbs::ConvertedDigitsBound(count, from, to);
  const std::size_t bytes = bound + limbs::ConvertScratchBytes(count, from, to) + 4096;
  return Guarded(e, bytes, [&] {
    // The powers kept transformed when the budget has room for them too;
    // otherwise the conversion makes do with the scratch above.
    Lease kept(e.heap(), limbs::ConvertKeptScratchBytes(count, from, to));
    converted.assign(bound + 1, 0);
    std::size_t got = 0;
    EngineContext ctx(e);
    Status s = limbs::ConvertDigits(digits, count, from, converted.data(), &got, to, ctx,
                                    kept.ok());
    if (s != Status::kOk) return OutcomeOf(s);
    converted.resize(got);
    return FastOutcome::kDone;
  });
}

}  // namespace quelbrim::internal
