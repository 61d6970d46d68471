// The road between digit records and the number-theory kernels
// (engine/limbs/theory.h) for routines that compute whole results natively:
// a record's magnitude as limbs, limbs as a fresh record, and the radix,
// stop flag and memory limit of one such computation.
//
// Nothing here writes to the Console: a refused block is a false result (or
// the kernels' kNoMemory status), so that a caller can give up without a
// trace and take the specified road instead.
#pragma once

#include <cstdint>

#include "engine/bignum.h"
#include "engine/engine.h"
#include "engine/limbs/theory.h"

namespace quelbrim {

class LimbWork {
 public:
  // The kernels' scratch may take this share of what the heap's budget
  // still allows (the limb vectors of the results take about as much again).
  explicit LimbWork(Engine& e);
  LimbWork(const LimbWork&) = delete;
  LimbWork& operator=(const LimbWork&) = delete;

  const limbs::Radix& radix() const { return rx_; }
  limbs::Context& context() { return ctx_; }
  Engine& engine() { return engine_; }

  // The magnitude of a record as limbs.
  limbs::LimbVector Limbs(const BigNum* p) const;
  // A fresh record holding sign * v (zero when v is empty), obtained from the
  // heap without a failure text; false (out untouched) when refused.
  [[nodiscard]] bool Record(const limbs::LimbVector& v, int8_t sign, BigNum*& out);
  uint64_t DigitCount(const limbs::LimbVector& v) const { return limbs::DigitCount(v, rx_); }

 private:
  Engine& engine_;
  limbs::Radix rx_;
  limbs::Context ctx_;
};

}  // namespace quelbrim
