/*
 * Does the signed limb arithmetic for the native routines and holds their results until they can
 * be handed over. A routine passes Ready, computes its values, then makes records and entries
 * through Fresh, whose two lists own them until Commit charges the steps and empties both. Leaving
 * before that lets the destructor give back whatever the lists still hold.
 */
#include "commands/native_support.h"

#include "commands/command_moves.h"

namespace quelbrim::native {
namespace {

LimbVector AddMagnitudes(const LimbVector& a, const LimbVector& b, const limbs::Radix& rx) {
  const LimbVector& big = a.size() >= b.size() ? a : b;
  const LimbVector& small = a.size() >= b.size() ? b : a;
  // One limb more than the longer operand leaves room for the carry; Normalized trims it when it
  // is zero.
  LimbVector r(big.size() + 1, 0);
  r.back() = limbs::Add(r.data(), big.data(), big.size(), small.data(), small.size(), rx);
  r.resize(limbs::Normalized(r.data(), r.size()));
  return r;
}

}  // namespace

bool Ready(Machine& m, std::initializer_list<std::string_view> names, int levels) {
  return !m.engine().Interrupted() && m.RoomToNest(levels) && BuiltinsInCharge(m, names);
}

// The atom must occur at least `nth` times. In "a for b", the first "for" is found at 2, giving 2
// + 3 + 1 = 6.
std::size_t PositionAfter(std::string_view piece, std::string_view atom, int nth) {
  std::size_t at = 0;
  for (int i = 0; i < nth; ++i) at = piece.find(atom, i == 0 ? 0 : at + 1);
  return at + atom.size() + 1;
}

Signed SignedOf(const LimbWork& w, const BigNum* p) { return {w.Limbs(p), p->Sg}; }

LimbVector SubMagnitudes(const LimbVector& a, const LimbVector& b, const limbs::Radix& rx) {
  LimbVector r(a.size(), 0);
  (void)limbs::Sub(r.data(), a.data(), a.size(), b.data(), b.size(), rx);
  r.resize(limbs::Normalized(r.data(), r.size()));
  return r;
}

int CompareMagnitudes(const LimbVector& a, const LimbVector& b) {
  return limbs::CompareN(a.data(), a.size(), b.data(), b.size());
}

Signed Difference(const Signed& a, const Signed& b, const limbs::Radix& rx) {
  if (b.sign == 0) return a;
  if (a.sign == 0) return {b.mag, static_cast<int8_t>(-b.sign)};
  if (a.sign != b.sign) return {AddMagnitudes(a.mag, b.mag, rx), a.sign};
  const int order = CompareMagnitudes(a.mag, b.mag);
  if (order == 0) return {};
  if (order > 0) return {SubMagnitudes(a.mag, b.mag, rx), a.sign};
  // Here |a| < |b|, so the sign flips: 3 - 5 gives -2, and -3 - (-5) gives 2.
  return {SubMagnitudes(b.mag, a.mag, rx), static_cast<int8_t>(-a.sign)};
}

int64_t CappedSigned(const Signed& v) {
  constexpr int64_t kCapped = int64_t{1} << 40;
  // A magnitude of several limbs, or one limb of 2^40 or more, stays at the cap and keeps its
  // sign.
  int64_t mag = v.mag.empty() ? 0 : kCapped;
  if (v.mag.size() == 1 && v.mag[0] < static_cast<Limb>(kCapped)) {
    mag = static_cast<int64_t>(v.mag[0]);
  }
  return v.sign < 0 ? -mag : mag;
}

Fresh::~Fresh() {
  for (BigNum*& p : records_) (void)m_.engine().Farr(p);
  for (StackNode* node : nodes_) {
    node->~StackNode();
    m_.heap().Return(node, sizeof(StackNode));
  }
}

BigNum* Fresh::Record(const LimbVector& v, int8_t sign) {
  BigNum* p = nullptr;
  // Growing the list first means push_back cannot throw and lose a record already made.
  records_.reserve(records_.size() + 1);
  Need(w_.Record(v, sign, p));
  records_.push_back(p);
  return p;
}

StackNode* Fresh::Entry(BigNum* num) {
  nodes_.reserve(nodes_.size() + 1);
  void* block = m_.heap().Obtain(sizeof(StackNode));
  Need(block != nullptr);
  auto* node = new (block) StackNode();
  node->Serial = m_.NewNodeSerial();
  nodes_.push_back(node);
  node->D.Sort = 'a';
  node->D.Num = num;
  return node;
}

void Fresh::Commit(int64_t steps) {
  // Must precede the clearing: if the charge is refused, the lists still own everything for the
  // destructor.
  Need(m_.ChargeSteps(steps));
  records_.clear();
  nodes_.clear();
}

}  // namespace quelbrim::native
