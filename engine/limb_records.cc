/*
 * Moves numbers between digit records and limb vectors for one computation and holds a share of
 * the heap's budget meanwhile. The constructor reserves that share first, then sets the kernels'
 * scratch limit from the heap's figures at that point. Operands come in through Limbs, results
 * leave through Record, and the destructor returns the reservation.
 */
#include "engine/limb_records.h"

#include <cstring>

namespace quelbrim {
namespace {

// The limb vectors a computation holds at once, as numbers of the largest
// size: operands, results and their copies.
constexpr std::size_t kVectorsHeld = 8;

std::size_t ScratchLimit(const Heap& heap) {
  const std::size_t used = heap.LiveBytes() + heap.ReservedBytes();
  // Gives 0 once the budget is used up, where the unsigned subtraction would wrap.
  return used < heap.Budget() ? (heap.Budget() - used) / 2 : 0;
}

std::size_t Reservation(const limbs::Radix& rx, uint64_t digits, unsigned bytes_per_digit) {
  const auto capped = static_cast<std::size_t>(digits < uint64_t{1} << 36 ? digits : uint64_t{1} << 36);
  return (rx.LimbsFor(capped) + 2) * sizeof(limbs::Limb) * kVectorsHeld + capped * bytes_per_digit;
}

}  // namespace

LimbWork::LimbWork(Engine& e, uint64_t largest_digits, unsigned bytes_per_digit)
    : engine_(e),
      rx_(limbs::Radix::ForBase(e.Base())),
      reservation_(Reservation(rx_, largest_digits, bytes_per_digit)),
      reserved_(e.heap().Reserve(reservation_)),
      ctx_(&e.InterruptFlag(), ScratchLimit(e.heap())) {}

LimbWork::~LimbWork() { EndReservation(); }

void LimbWork::EndReservation() {
  if (reserved_) engine_.heap().Release(reservation_);
  // Clearing the flag keeps the destructor from releasing the same bytes again after an early
  // call.
  reserved_ = false;
}

limbs::LimbVector LimbWork::Limbs(const BigNum* p) const {
  limbs::LimbVector v(rx_.LimbsFor(static_cast<std::size_t>(p->Sz)) + 1, 0);
  v.resize(limbs::DigitsToLimbs(Digits(p), static_cast<std::size_t>(p->Sz), v.data(), rx_));
  return v;
}

bool LimbWork::Record(const limbs::LimbVector& v, int8_t sign, BigNum*& out) {
  const uint64_t digits = DigitCount(v);
  if (digits > static_cast<uint64_t>(imax)) return false;
  const auto sz = static_cast<int32_t>(digits);
  // A zero has no digits but still gets one byte after the prefix: sz 0 asks for Sfix + 1, sz 5
  // for Sfix + 5.
  const auto bytes = static_cast<std::size_t>(sz + Sfix + (sz == 0 ? 1 : 0));
  void* block = engine_.heap().Obtain(bytes);
  if (block == nullptr) return false;
  auto* p = static_cast<BigNum*>(block);
  p->Magic = Mrkr;
  p->Bytes = static_cast<int32_t>(bytes);
  p->Sz = sz;
  p->Sg = static_cast<int8_t>(sz == 0 ? 0 : sign);
  if (sz > 0) limbs::LimbsToDigitsN(v.data(), v.size(), Digits(p), digits, rx_);
  out = p;
  return true;
}

}  // namespace quelbrim
