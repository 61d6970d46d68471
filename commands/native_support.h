// What the native routines of the procedures (commands/native_procedures.h)
// share: giving up before anything has changed, signed numbers as limbs,
// the records and entries made before a result is handed over, and the
// places in the pieces that the failure trails point at.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <new>
#include <string_view>
#include <vector>

#include "commands/native_procedures.h"
#include "engine/limb_records.h"
#include "rpn/machine.h"

namespace quelbrim::native {

using limbs::Limb;
using limbs::LimbVector;

// Unwinds a native routine that cannot finish (memory, interrupt, a case it
// leaves to the pieces) before it has changed anything.
struct GiveUp {};

inline void Need(bool ok) {
  if (!ok) throw GiveUp{};
}
inline void Need(limbs::Status s) { Need(s == limbs::Status::kOk); }

// The routine's outcome, or kUsePieces when it gave up.
template <typename Body>
NativeRun Attempt(Body body) {
  try {
    return body();
  } catch (const GiveUp&) {
    return NativeRun::kUsePieces;
  } catch (const std::bad_alloc&) {
    return NativeRun::kUsePieces;
  }
}

// Whether a native routine may stand in for pieces that call `names` and
// nest `levels` runs deep: no interrupt pending, room to nest, no name hidden.
bool Ready(Machine& m, std::initializer_list<std::string_view> names, int levels);

// The 1-based position one past the `nth` (from 1) occurrence of `atom` in a
// piece, where the executor's trail puts its caret.
std::size_t PositionAfter(std::string_view piece, std::string_view atom, int nth);

// A signed number held as limbs.
struct Signed {
  LimbVector mag;
  int8_t sign = 0;
};

Signed SignedOf(const LimbWork& w, const BigNum* p);
// a - b.
Signed Difference(const Signed& a, const Signed& b, const limbs::Radix& rx);
// The value with its magnitude capped at 2^40 (as CappedValue).
int64_t CappedSigned(const Signed& v);
// a - b for |a| >= |b|.
LimbVector SubMagnitudes(const LimbVector& a, const LimbVector& b, const limbs::Radix& rx);
int CompareMagnitudes(const LimbVector& a, const LimbVector& b);
// A small value as limbs.
inline LimbVector Small(uint64_t v) { return v == 0 ? LimbVector{} : LimbVector{v}; }

// Records and entries obtained before the state changes, so that handing
// them over cannot fail; whatever is not handed over is released.
class Fresh {
 public:
  Fresh(Machine& m, LimbWork& w) : m_(m), w_(w) {}
  ~Fresh();
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;

  BigNum* Record(const LimbVector& v, int8_t sign = 1);
  BigNum* Record(const Signed& v) { return Record(v.mag, v.sign); }
  // A new DataStack entry that will hold `num` (a record made here).
  StackNode* Entry(BigNum* num);
  // Everything made is about to be handed over. Steps are charged last:
  // when they do not fit the budget the pieces run (and stop where it ends).
  void Commit(int64_t steps);

 private:
  Machine& m_;
  LimbWork& w_;
  std::vector<BigNum*> records_;
  std::vector<StackNode*> nodes_;
};

inline void Push(DataStack& stack, StackNode* node) {
  node->Next = stack;
  stack = node;
}

inline void PopArguments(Machine& m, DataStack& stack, int count) {
  for (int i = 0; i < count; ++i) (void)m.Pop(stack);
}

}  // namespace quelbrim::native
