// The loop commands' sums and short products on packed records: the limbs
// of the operands added or multiplied by the factor, the result left packed.
// Each road takes the same blocks, in the same order, as Plus's and Times's
// roads for the same operands, and fails with the same texts; a case those
// roads handle differently (signs that differ, a result that may pass imax,
// a long factor) unpacks the operands and takes them.
#include <algorithm>
#include <array>
#include <utility>

#include "engine/engine.h"
#include "engine/internal/fast_paths.h"
#include "engine/internal/handover.h"
#include "engine/internal/packed_records.h"

namespace quelbrim {

using internal::IsPacked;
using internal::PackedLimbCount;
using internal::PackedLimbs;
using limbs::Limb;

namespace {

// A number's magnitude as limbs: a packed record's own, or those of a short
// plain record packed into `room`.
struct LimbView {
  const Limb* limbs = nullptr;
  std::size_t n = 0;
};

constexpr std::size_t kShortLimbRoom = 8;  // limbs of kShortestPacked digits, at most

LimbView ViewOf(const BigNum* p, std::array<Limb, kShortLimbRoom>& room,
                const limbs::Radix& rx) {
  if (IsPacked(p)) return {PackedLimbs(p), PackedLimbCount(p, rx)};
  const std::size_t n = limbs::DigitsToLimbs(Digits(p), static_cast<std::size_t>(p->Sz),
                                            room.data(), rx);
  return {room.data(), n};
}

}  // namespace

const limbs::Radix& Engine::LimbRadix() {
  if (radix_.base != base_) radix_ = limbs::Radix::ForBase(base_);
  return radix_;
}

void Engine::UnpackRecord(BigNum* p) { internal::UnpackInPlace(p, LimbRadix()); }

void Engine::PackOperand(const BigNum* p) {
  if (IsPacked(p) || p->Sz < internal::kShortestPacked) return;
  internal::PackInPlace(const_cast<BigNum*>(p), LimbRadix());
  packed_made_ = true;
}

bool Engine::HandOverPacked(std::string_view check_name, std::string_view in_text,
                            BigNum*& work, BigNum*& out) {
  if (!Farr(out)) {
    Say(in_text);
    internal::Discard(*this, work, in_text);
    return false;
  }
  if (kFullCheckOfProvenResults && !Check(check_name, work)) {
    internal::Discard(*this, work, in_text);
    return false;
  }
  out = work;
  work = nullptr;
  return true;
}

bool Engine::PlusKeepingPacked(const BigNum* a, const BigNum* b, BigNum*& out) {
  const int32_t longer = std::max(int32_t{a->Sz}, int32_t{b->Sz});
  const bool packed = IsPacked(a) || IsPacked(b);
  const bool road = a->Sg == b->Sg && a->Sg != 0 && longer < imax && out != a && out != b &&
                    longer >= internal::kShortestPacked && (packed || packing_pays_);
  if (!road) {
    Unpack(a);
    Unpack(b);
    return Plus(a, b, out);
  }
  if (PackedSum(a, b, out)) return true;
  Say(" in Plus,");
  return false;
}

// Sum's road (SumOfOneSign) for one sign, the result packed.
bool Engine::PackedSum(const BigNum* a, const BigNum* b, BigNum*& out) {
  if (a->Sz < b->Sz) std::swap(a, b);
  const int32_t bytes = a->Sz + 1 + Sfix;
  BigNum* work = nullptr;
  const bool in_place = internal::RoomFor(*this, out, bytes);
  if (in_place) {
    internal::ReuseAs(*this, out, bytes);
    work = out;
  } else if (!Garr(work, bytes)) {
    Say(" in Sum,");
    return false;
  }
  PackOperand(a);
  PackOperand(b);
  const limbs::Radix& rx = LimbRadix();
  std::array<Limb, kShortLimbRoom> room;
  const LimbView va = ViewOf(a, room, rx);
  const LimbView vb = ViewOf(b, room, rx);
  Limb* r = PackedLimbs(work);
  const Limb carry = limbs::Add(r, va.limbs, va.n, vb.limbs, vb.n, rx, &Workers());
  r[va.n] = carry;
  work->Sg = a->Sg;
  work->Sz = internal::DigitsOfLimbs(r, va.n + 1, rx);
  work->Magic = kPackedMagic;
  packed_made_ = true;
  if (in_place) return !internal::kFullCheckInPlace || internal::CheckInPlace(*this, "Sum", out);
  return HandOverPacked("Sum", " in Sum,", work, out);
}

bool Engine::TimesKeepingPacked(const BigNum* a, const BigNum* b, BigNum*& out) {
  if (a->Sz < b->Sz) std::swap(a, b);
  const bool road = a->Sg != 0 && b->Sg != 0 && b->Sz <= internal::kShortFactorDigits &&
                    int64_t{a->Sz} + b->Sz <= imax && a->Sz >= internal::kShortestPacked &&
                    a->Sz >= thresholds_.record.times_long_operand &&
                    (IsPacked(a) || packing_pays_);
  if (road) return PackedProduct(a, b, out);
  Unpack(a);
  Unpack(b);
  return Times(a, b, out);
}

// Times's road for a long number and a short factor, the result packed.
bool Engine::PackedProduct(const BigNum* a, const BigNum* b, BigNum*& out) {
  BigNum* work = nullptr;
  if (!Garr(work, a->Sz + b->Sz + Sfix)) {
    Say(" in Times,");
    return false;
  }
  PackOperand(a);
  const limbs::Radix& rx = LimbRadix();
  const std::size_t n = PackedLimbCount(a, rx);
  Limb* r = PackedLimbs(work);
  const Limb factor = internal::DigitValue(b, 1, b->Sz, base_);
  const Limb carry = limbs::Mul1(r, PackedLimbs(a), n, factor, rx, &Workers());
  r[n] = carry;
  work->Sg = static_cast<int8_t>(a->Sg * b->Sg);
  work->Sz = internal::DigitsOfLimbs(r, n + 1, rx);
  work->Magic = kPackedMagic;
  packed_made_ = true;
  return HandOverPacked("Times", " in Times,", work, out);
}

}  // namespace quelbrim
