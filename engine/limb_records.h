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
  // `largest_digits` bounds the numbers the computation holds. Reserved
  // against the heap's budget for the work's length (reserved() says whether
  // it was granted): room for a few limb vectors of that size, and for
  // `bytes_per_digit` bytes a digit, the most that the procedure's pieces
  // would hold at once (their records and their arithmetic's scratch), so
  // that the work goes ahead only where the pieces would have had the room.
  // The kernels' scratch may take half of what the budget allows beyond.
  LimbWork(Engine& e, uint64_t largest_digits, unsigned bytes_per_digit);
  ~LimbWork();
  LimbWork(const LimbWork&) = delete;
  LimbWork& operator=(const LimbWork&) = delete;

  bool reserved() const { return reserved_; }
  // Gives the reservation back early: before the work hands a step to the
  // executor, which must find the budget as the pieces would.
  void EndReservation();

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
  std::size_t reservation_;
  bool reserved_;
  limbs::Context ctx_;
};

}  // namespace quelbrim
