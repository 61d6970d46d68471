#include "commands/number_base.h"
#include "rpn/routine_support.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace quelbrim {
namespace {

// The order in which the registers are converted.
constexpr Qreg kRegsConvOrder[] = {QA, QM, QS, QD, QR, QP};

// How many digits of `base` one chunk takes: the largest k with base^k in
// the signed 32-bit range, so that a chunk's value is a machine integer.
int ChunkDigits(int base) {
  int k = 0;
  for (int64_t power = base; power <= std::numeric_limits<int32_t>::max(); power *= base) {
    ++k;
  }
  return k;
}

// One change of base. The constructor puts the new base (and its alphabet)
// in force; Run converts every number into records of its own and, once all
// of them and the new Ten are made, puts them in place. Until then nothing
// the machine holds is touched, and if Run fails the destructor releases the
// new records and brings the old base and alphabet back (Ten is remade only
// at the end, so the old one is still in place).
class BaseChange {
 public:
  BaseChange(Machine& m, uint8_t old_base, uint8_t new_base);
  ~BaseChange();
  BaseChange(const BaseChange&) = delete;
  BaseChange& operator=(const BaseChange&) = delete;

  bool Run(DataStack& stack);

 private:
  bool Prepare(const StackNode* top);
  uint64_t DigitsToConvert(const StackNode* top);
  void Converted(const BigNum* old);
  bool ConvertBase(const StackNode* top);
  bool StoresConv(const Datum& d);
  bool RegsConv();
  bool ConvBas(const BigNum* old);
  const BigNum* ConvertedTwin(const BigNum* old, std::size_t slot) const;
  bool Magnitude(const uint8_t* digits, int32_t n, BigNum*& out);
  bool Horner(const uint8_t* digits, int32_t n, BigNum*& out);
  void SetChunk(uint32_t value);
  void Commit(StackNode* top);
  void Install(BigNum*& holder);
  // The next converted number, in the order of ConvertBase.
  BigNum* TakePending();

  Machine& m_;
  Engine& e_;
  const uint8_t old_base_;
  const uint8_t new_base_;
  const int chunk_digits_;
  BigNum* factor_ = nullptr;    // the old base ^ chunk_digits_ in the new base
  BigNum* chunk_ = nullptr;     // one chunk's value, refilled per chunk
  BigNum** pending_ = nullptr;  // the converted numbers, in walking order
  const BigNum** originals_ = nullptr;  // what each of them was converted from
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;
  bool committed_ = false;
  // How many of the digits to convert are converted, for a front end.
  std::optional<Progress::Scope> progress_;
  uint64_t digits_done_ = 0;
};

BaseChange::BaseChange(Machine& m, uint8_t old_base, uint8_t new_base)
    : m_(m),
      e_(m.engine()),
      old_base_(old_base),
      new_base_(new_base),
      chunk_digits_(ChunkDigits(old_base)) {
  e_.SetBase(new_base_);
}

BaseChange::~BaseChange() {
  for (std::size_t i = 0; i < filled_; ++i) (void)e_.Farr(pending_[i]);
  if (pending_ != nullptr) m_.heap().Return(pending_, 2 * capacity_ * sizeof(BigNum*));
  (void)e_.Farr(factor_);
  (void)e_.Farr(chunk_);
  if (!committed_) e_.SetBase(old_base_);
}

bool BaseChange::Run(DataStack& stack) {
  if (!Prepare(stack)) return false;
  progress_.emplace(e_.progress(), DigitsToConvert(stack));
  if (!ConvertBase(stack) || !e_.MakeTen()) return false;
  Commit(stack);
  committed_ = true;
  return true;
}

bool BaseChange::Prepare(const StackNode* top) {
  int64_t factor = 1;
  for (int i = 0; i < chunk_digits_; ++i) factor *= old_base_;
  if (!e_.LtoA(static_cast<int32_t>(factor), factor_)) return false;
  // A chunk below 2^31 has at most 31 digits in any base.
  if (!e_.Garr(chunk_, Sfix + 32)) return false;
  capacity_ = kQregCount;
  for (; top != nullptr; top = top->Next) capacity_ += top->D.Sort == 'a';
  for (int i = 0; i < 10; ++i) capacity_ += m_.Qstore(i).Sort == 'a';
  void* block = m_.heap().Obtain(2 * capacity_ * sizeof(BigNum*));
  if (block == nullptr) {
    capacity_ = 0;
    return Fail(m_, " Heap: in ConvertBase,");
  }
  pending_ = static_cast<BigNum**>(block);
  std::fill_n(pending_, capacity_, nullptr);
  originals_ = const_cast<const BigNum**>(pending_ + capacity_);
  std::fill_n(originals_, capacity_, nullptr);
  return true;
}

void BaseChange::Converted(const BigNum* old) {
  digits_done_ += static_cast<uint64_t>(old->Sz);
  progress_->Set(digits_done_);
}

uint64_t BaseChange::DigitsToConvert(const StackNode* top) {
  auto digits = [](const BigNum* p) { return p != nullptr ? static_cast<uint64_t>(p->Sz) : 0; };
  uint64_t total = 0;
  for (; top != nullptr; top = top->Next) total += top->D.Sort == 'a' ? digits(top->D.Num) : 0;
  for (int i = 0; i < 10; ++i) total += m_.Qstore(i).Sort == 'a' ? digits(m_.Qstore(i).Num) : 0;
  for (Qreg r : kRegsConvOrder) total += digits(m_.Register(r));
  return total;
}

bool BaseChange::ConvertBase(const StackNode* top) {
  for (; top != nullptr; top = top->Next) {
    if (top->D.Sort == 'a' && !ConvBas(top->D.Num)) {
      return Fail(m_, " in ConvertBase,");
    }
  }
  if (!m_.ForEachQstore([this](const Datum& d) { return StoresConv(d); }) ||
      !RegsConv()) {
    return Fail(m_, " in ConvertBase,");
  }
  return true;
}

bool BaseChange::StoresConv(const Datum& d) {
  if (d.Sort != 'a') return true;
  if (!ConvBas(d.Num)) return Fail(m_, " in StoresConv,");
  return true;
}

bool BaseChange::RegsConv() {
  for (Qreg r : kRegsConvOrder) {
    if (!ConvBas(m_.Register(r))) return Fail(m_, " in RegsConv,");
  }
  return true;
}

// Converts one number into the next pending slot. A null reference (a Datum
// that owns nothing) stays null.
bool BaseChange::ConvBas(const BigNum* old) {
  const std::size_t slot = filled_++;
  BigNum*& out = pending_[slot];
  if (old == nullptr) return true;
  if (old->Magic != Mrkr) {
    m_.Say(" Farr: Magic<>Mrkr");
    return Fail(m_, " in ConvBas, ");
  }
  originals_[slot] = old;
  if (const BigNum* twin = ConvertedTwin(old, slot)) {
    if (!e_.Carr(twin, out)) return Fail(m_, " in ConvBas, ");
    Converted(old);
    return true;
  }
  if (!Magnitude(Digits(old), old->Sz, out)) return Fail(m_, " in ConvBas, ");
  if (out->Sz > 0) out->Sg = old->Sg;
  Converted(old);
  return true;
}

// A number converted earlier in this change that equals `old` (a result
// and its register copy, say): its conversion is copied, not made again.
// Short numbers are not looked up, their conversion costs less.
const BigNum* BaseChange::ConvertedTwin(const BigNum* old, std::size_t slot) const {
  const int32_t size = old->Sz;
  if (size < e_.Thresholds().record.twin_lookup_digits) return nullptr;
  for (std::size_t j = 0; j < slot; ++j) {
    const BigNum* seen = originals_[j];
    if (seen != nullptr && pending_[j] != nullptr && int32_t{seen->Sz} == size &&
        seen->Sg == old->Sg &&
        std::memcmp(Digits(seen), Digits(old), static_cast<std::size_t>(size)) == 0) {
      return pending_[j];
    }
  }
  return nullptr;
}

// The value of n old digits (least significant first) as a fresh record in
// the new base; leading zero digits are allowed.
bool BaseChange::Magnitude(const uint8_t* digits, int32_t n, BigNum*& out) {
  if (e_.ConversionPays(n)) return e_.ConvertFrom(digits, n, old_base_, out);
  return Horner(digits, n, out);
}

// Horner's rule over chunks of old digits, most significant first:
// acc := acc * old^k + chunk.
bool BaseChange::Horner(const uint8_t* digits, int32_t n, BigNum*& out) {
  OwnedNum acc(e_);
  if (!e_.NewZero(acc.handle())) return false;
  int32_t length = n % chunk_digits_;
  if (length == 0) length = chunk_digits_;
  for (int32_t left = n; left > 0; left -= length, length = chunk_digits_) {
    if (e_.Interrupted()) return Fail(m_, Engine::kInterruptText);
    uint32_t value = 0;
    for (int32_t j = 1; j <= length; ++j) value = value * old_base_ + digits[left - j];
    if (acc.get()->Sg != 0 && !e_.Times(acc.get(), factor_, acc.handle())) {
      return false;
    }
    SetChunk(value);
    if (value != 0 && !e_.Plus(acc.get(), chunk_, acc.handle())) return false;
  }
  out = acc.Release();
  return true;
}

void BaseChange::SetChunk(uint32_t value) {
  int32_t size = 0;
  for (; value != 0; value /= new_base_) Ar(chunk_)[++size] = value % new_base_;
  chunk_->Sz = size;
  chunk_->Sg = size > 0 ? 1 : 0;
}

// Puts the converted numbers in place, walking in the order of ConvertBase.
void BaseChange::Commit(StackNode* top) {
  filled_ = 0;
  for (; top != nullptr; top = top->Next) {
    if (top->D.Sort == 'a') Install(top->D.Num);
  }
  for (int i = 0; i < 10; ++i) {
    if (m_.Qstore(i).Sort == 'a') Install(m_.Qstore(i).Num);
  }
  for (Qreg r : kRegsConvOrder) m_.PutRegister(r, TakePending());
}

// Every old record passed the marker test while it was converted, so its
// release cannot fail.
void BaseChange::Install(BigNum*& holder) {
  BigNum* converted = TakePending();
  (void)e_.Farr(holder);
  holder = converted;
}

BigNum* BaseChange::TakePending() {
  BigNum* converted = pending_[filled_];
  pending_[filled_++] = nullptr;
  return converted;
}

}  // namespace

bool Fbas(Machine& m, DataStack& stack) {
  int32_t base = 0;
  if (!m.engine().AtoL(NumOf(stack->D), base) || !m.Pop(stack)) {
    return Fail(m, " in Fbas,");
  }
  if (base < 2 || base > 16) {
    return Fail(m, " Fbas arg " + std::to_string(base).substr(0, 10) + " : ");
  }
  const uint8_t old_base = m.engine().Base();
  if (base == old_base) return true;  // every number would convert to itself
  BaseChange change(m, old_base, static_cast<uint8_t>(base));
  if (!change.Run(stack)) return Fail(m, " in Fbas,");
  return true;
}

}  // namespace quelbrim
