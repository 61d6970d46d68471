// Making, copying, releasing, normalising and validating BigNum records, and
// the shared constants Zero and One.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/internal/digit_adder.h"
#include "engine/internal/digit_shares.h"
#include "engine/internal/handover.h"
#include "engine/internal/packed_records.h"

namespace quelbrim {

namespace {

// A 12-byte constant record: the header and one digit byte, followed by
// the tail every heap block has (Heap::kTail).
#pragma pack(push, 1)
struct ConstantRecord {
  BigNum head;
  uint8_t digit;
  uint8_t tail[Heap::kTail];
};
#pragma pack(pop)
constexpr std::size_t kConstantBytes = 12;
static_assert(sizeof(ConstantRecord) == kConstantBytes + Heap::kTail);

constexpr ConstantRecord kZero{{Mrkr, 12, 0, 0}, 0, {}};
constexpr ConstantRecord kOne{{Mrkr, 12, 1, 1}, 1, {}};

// The Sg field and everything after it: what Carr copies.
uint8_t* FromSign(BigNum* p) { return reinterpret_cast<uint8_t*>(p) + 6; }
const uint8_t* FromSign(const BigNum* p) {
  return reinterpret_cast<const uint8_t*>(p) + 6;
}

// Copies longer than this are shared out whatever made the number: far
// beyond the caches, no thread holds the digits, and the fresh block's pages
// are faulted in and written by all the threads at once.
constexpr std::size_t kSharedCopyDigits = std::size_t{1} << 22;

// Copies Sg, Sz and the digits; the digits of a number just made in the
// workers' shares in those shares, where the threads left them.
void CopyFromSign(Engine& e, const BigNum* src, BigNum* dst) {
  if (internal::IsPacked(src)) {
    // The limbs, where the copy keeps them packed.
    std::memcpy(FromSign(dst), FromSign(src), Sfix - 6);
    limbs::Copy(internal::PackedLimbs(dst), internal::PackedLimbs(src),
                internal::PackedLimbCount(src, e.LimbRadix()), &e.Workers());
    dst->Magic = kPackedMagic;
    return;
  }
  if (src->Sz <= Engine::kShortCopyDigits) {
    Engine::CopyShort(src, dst);
    return;
  }
  std::memcpy(FromSign(dst), FromSign(src), Sfix - 6);
  const auto n = static_cast<std::size_t>(src->Sz);
  const bool shared = e.MadeInShares(src) || n >= kSharedCopyDigits;
  internal::CopyDigitsShared(Digits(src), n, Digits(dst), shared ? &e.Workers() : nullptr);
}

// The first invariant a record breaks, or null when it is valid.
const char* FaultWord(const BigNum* p, bool bad_digit) {
  if (p->Sg < -1 || p->Sg > 1) return "Sign";
  if (p->Sz < 0) return "Sz<0";
  if (p->Sz > imax) return "Sz>imax";
  if (static_cast<int64_t>(Sfix) + p->Sz > p->Bytes) return "Sfix+Sz>Bytes";
  if ((p->Sz == 0) != (p->Sg == 0)) return "Sz xor Sg";
  if (p->Sz > 0 && Ar(p)[p->Sz] == 0) return "Bad 0";
  if (bad_digit) return "Bad digit";
  return nullptr;
}

}  // namespace

const BigNum* Zero() { return &kZero.head; }
const BigNum* One() { return &kOne.head; }

void Engine::GarrRefused() { Say(" Heap: in Garr,"); }

void Engine::FarrRefused() { Say(" Farr: Magic<>Mrkr"); }

bool Engine::CarrAny(const BigNum* src, BigNum*& out) {
  if (src == nullptr) {
    Say(" Carr(NIL,),");
    return false;
  }
  if (out != src && internal::RoomFor(*this, out, int64_t{src->Sz} + Sfix)) {
    // The output's own block has room: the copy overwrites it.
    internal::ReuseAs(*this, out, src->Sz + Sfix);
    CopyFromSign(*this, src, out);
    return true;
  }
  BigNum* work = nullptr;
  if (!Garr(work, src->Sz + Sfix)) {
    Say(" in Carr,");
    return false;
  }
  CopyFromSign(*this, src, work);
  if (!Farr(out)) {
    Say(" in Carr,");
    (void)Farr(work);  // the copy is not wanted when the output keeps its record
    return false;
  }
  out = work;
  return true;
}

bool Engine::NewZero(BigNum*& h) {
  void* block = heap_.Obtain(kConstantBytes);
  if (block == nullptr) {
    Say(" Heap: in NewZero,");
    return false;
  }
  std::memcpy(block, &kZero, kConstantBytes);
  h = static_cast<BigNum*>(block);
  return true;
}

void Engine::Trim(BigNum* p) {
  const uint8_t* digits = Ar(p);
  int32_t sz = p->Sz;
  // Eight zero digits at a time (the remainder of a division by a short
  // number leaves almost all of its positions zero), then one at a time.
  while (sz >= 8) {
    uint64_t top8;
    std::memcpy(&top8, digits + sz - 7, 8);
    if (top8 != 0) break;
    sz -= 8;
  }
  while (sz > 0 && digits[sz] == 0) --sz;
  p->Sz = sz;
  if (sz == 0) p->Sg = 0;
}

bool Engine::BadDigit(const BigNum* p) const {
  return p->Sz > 0 && internal::AnyAtLeast(Digits(p), p->Sz, base_);
}

bool Engine::Check(std::string_view name, const BigNum* p) {
  if (internal::IsPacked(p)) {
    if (internal::PackedSound(p, LimbRadix())) return true;
    std::string text = "  ** Check: bad number (packed); ";
    text.append(name).append(" is Sz=").append(std::to_string(p->Sz));
    text.append(", By=").append(std::to_string(p->Bytes));
    Say(text);
    sink_.NewLine();
    return false;
  }
  if (p == nullptr || p->Magic != Mrkr) {
    std::string text(p == nullptr ? "  ** Check: Nil Pointer after \""
                                  : "  ** Check: Magic<>Mrkr after \"");
    text.append(name).push_back('"');
    Say(text);
    return false;
  }
  // The digit scan only runs on a record whose size fields are sound.
  bool sizes_sound = p->Sz >= 0 && p->Sz <= imax &&
                     static_cast<int64_t>(Sfix) + p->Sz <= p->Bytes;
  const char* fault = FaultWord(p, sizes_sound && BadDigit(p));
  if (fault == nullptr) return true;

  std::string text = "  ** Check: bad number (";
  text.append(fault).append("); ").append(name).append(" is");
  text.append(" Sz=").append(std::to_string(p->Sz));
  text.append(" Sg=").append(std::to_string(static_cast<int>(p->Sg)).substr(0, 2));
  if (p->Sz > 0) {
    // Never list past the block: a record whose Sz overstates its room shows
    // only the digits the block holds.
    auto listed = static_cast<int32_t>(
        std::min<int64_t>(p->Sz, std::max<int64_t>(0, int64_t{p->Bytes} - Sfix)));
    text.append(" Ar=");
    const uint8_t* digits = Ar(p);
    for (int32_t i = listed; i >= 1; --i) text.push_back(DigitChar(digits[i]));
  }
  text.append(", By=").append(std::to_string(p->Bytes));
  Say(text);
  sink_.NewLine();
  return false;
}

}  // namespace quelbrim
