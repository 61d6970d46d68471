#include "engine/limb_records.h"

#include <cstring>

namespace quelbrim {
namespace {

std::size_t ScratchLimit(const Heap& heap) {
  const std::size_t used = heap.LiveBytes() + heap.ReservedBytes();
  return used < heap.Budget() ? (heap.Budget() - used) / 2 : 0;
}

}  // namespace

LimbWork::LimbWork(Engine& e)
    : engine_(e),
      rx_(limbs::Radix::ForBase(e.Base())),
      ctx_(&e.InterruptFlag(), ScratchLimit(e.heap())) {}

limbs::LimbVector LimbWork::Limbs(const BigNum* p) const {
  limbs::LimbVector v(rx_.LimbsFor(static_cast<std::size_t>(p->Sz)) + 1, 0);
  v.resize(limbs::DigitsToLimbs(Digits(p), static_cast<std::size_t>(p->Sz), v.data(), rx_));
  return v;
}

bool LimbWork::Record(const limbs::LimbVector& v, int8_t sign, BigNum*& out) {
  const uint64_t digits = DigitCount(v);
  if (digits > static_cast<uint64_t>(imax)) return false;
  const auto sz = static_cast<int32_t>(digits);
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
