// The integer square root with remainder, digit by digit by subtracting odd
// multiples (the pencil-and-paper method in the current base), and powers by
// square-and-multiply on top of Times.
#include <algorithm>
#include <cstring>

#include "engine/engine.h"
#include "engine/internal/fast_paths.h"
#include "engine/internal/handover.h"

namespace quelbrim {

using internal::CopyInto;
using internal::Discard;
using internal::SayInterrupted;

namespace {

// The working state of one root: the root digits so far, the remainder that
// turns from a into a - root^2, and the scratch copy a trial is undone from.
struct RootWork {
  BigNum* root;
  BigNum* rem;
  uint8_t* scratch;  // Sz(a) bytes, scratch[i - 1] mirrors remainder Ar[i]
  int32_t m;         // root digit positions
  int base;
};

// One trial at position k: subtracts (2 Qk + 1) * Base^(2k-2) from the
// remainder over positions 2k-1..top. False (and the remainder restored)
// when the subtraction overshoots.
//
// On entry the remainder is below (2P + 1) * Base^(2k), P being the root
// digits above k, so its digits above position m + k + 1 are zero, and the
// trial amount has none there either: digits above `top` are left alone.
bool RootTrial(RootWork& w, int32_t k, int32_t top) {
  uint8_t* dr = Ar(w.rem);
  const uint8_t* dq = Ar(w.root);
  const int32_t first = 2 * k - 1;
  std::memcpy(w.scratch + (first - 1), dr + first, static_cast<std::size_t>(top - first + 1));
  int borrow = 1;  // supplies the term 1 of 2 Qk + 1
  for (int32_t i = first; i <= top; ++i) {
    const int32_t j = i - k + 1;
    int d = dr[i] - borrow - 2 * (j <= w.m ? dq[j] : 0);
    borrow = 0;
    while (d < 0) {
      ++borrow;
      d += w.base;
    }
    dr[i] = static_cast<uint8_t>(d);
  }
  if (borrow == 0) return true;
  std::memcpy(dr + first, w.scratch + (first - 1), static_cast<std::size_t>(top - first + 1));
  return false;
}

// Fills the root from position m down to 1; false when interrupted.
bool DigitByDigitRoot(const Engine& e, RootWork& w) {
  uint8_t* dq = Ar(w.root);
  for (int32_t k = w.m; k >= 1; --k) {
    if (e.Interrupted()) return false;
    const int32_t top = std::min(int32_t{w.rem->Sz}, w.m + k + 1);
    dq[k] = 0;
    while (RootTrial(w, k, top)) ++dq[k];
  }
  return true;
}

}  // namespace

bool Engine::Root(const BigNum* a, BigNum*& root, BigNum*& rem) {
  constexpr std::string_view kInText = " in Root,";
  if (a->Sg < 0) {
    Say(" Root: of <0 !,");
    return false;
  }
  if (a->Sg == 0) {
    return CopyInto(*this, Zero(), root, kInText) && CopyInto(*this, Zero(), rem, kInText);
  }
  RootWork w{nullptr, nullptr, nullptr, (a->Sz + 1) / 2, base_};
  if (!Garr(w.root, w.m + Sfix) || !Carr(a, w.rem)) {
    Say(kInText);
    Discard(*this, w.root, kInText);
    return false;
  }
  w.root->Sg = 1;
  w.root->Sz = w.m;
  bool ok;
  if (internal::UseFastRoot(thresholds_.record, a->Sz)) {
    internal::FastOutcome fast = internal::FastRoot(*this, a, w.root, w.rem);
    ok = fast == internal::FastOutcome::kDone;
    if (fast == internal::FastOutcome::kNoMemory) Say(" Heap: in Root,");
    if (fast == internal::FastOutcome::kInterrupted) SayInterrupted(*this, "Root");
  } else {
    const auto scratch_bytes = static_cast<std::size_t>(a->Sz);
    w.scratch = static_cast<uint8_t*>(heap_.Obtain(scratch_bytes));
    ok = w.scratch != nullptr;
    if (!ok) Say(" Heap: in Root,");
    if (ok && !DigitByDigitRoot(*this, w)) {
      SayInterrupted(*this, "Root");
      ok = false;
    }
    heap_.Return(w.scratch, scratch_bytes);
  }
  if (ok) {
    Trim(w.root);
    Trim(w.rem);
    ok = Check("RootQ", w.root) && Check("RootR", w.rem);
  }
  if (ok && (!Farr(root) || !Farr(rem))) {
    Say(kInText);
    ok = false;
  }
  if (!ok) {
    Discard(*this, w.root, kInText);
    Discard(*this, w.rem, kInText);
    return false;
  }
  root = w.root;
  rem = w.rem;
  return true;
}

bool Engine::Power(const BigNum* a, int32_t n, BigNum*& out) {
  constexpr std::string_view kInText = " in Power,";
  if (n < 0) {
    Say(" Power: arg<0,");
    return false;
  }
  BigNum* t = nullptr;
  if (!CopyInto(*this, One(), t, kInText)) return false;
  // Square-and-multiply over all 32 bit positions; the squarings before the
  // highest set bit square 1 and cost next to nothing.
  bool ok = true;
  for (int bit = 31; bit >= 0 && ok; --bit) {
    ok = Times(t, t, t);
    if (ok && ((static_cast<uint32_t>(n) >> bit) & 1u) != 0) ok = Times(t, a, t);
  }
  if (!ok) {
    Say(kInText);
    Discard(*this, t, kInText);
    return false;
  }
  if (!Farr(out)) {
    Say(kInText);
    Discard(*this, t, kInText);
    return false;
  }
  out = t;
  return true;
}

}  // namespace quelbrim
