// Fast natural-number arithmetic on limb arrays, beneath the digit records.
//
// A number in base B (2..16) is held here as limbs: machine words each
// holding several base-B digits, least significant limb first. The limb
// radix R is the largest power of B that fits a 64-bit word (10^19 for base
// 10, 3^40 for base 3, ...); every power-of-two base uses R = 2^64 with its
// digits bit-packed, so a base-8 digit may straddle two limbs. Results come
// out in the same radix, so a product in base 10 is already decimal.
//
// Conventions (those of the mpn layer of GMP):
// - A number is a pointer plus a length; no sign; a length-n array may have
//   zero limbs at the top unless a routine says it needs a non-zero top limb.
// - Routines do not allocate their results: the caller passes the output
//   array with the stated length. Carries and borrows are return values.
// - Overlap: linear routines (Add*, Sub*, Mul1, DivRem1, Shift*) allow the
//   output to be exactly an input (same pointer), never a partial overlap.
//   Mul, Sqr, DivRem, SqrtRem and Pow need outputs that overlap no input.
// - Every limb is below R; the routines keep that invariant.
//
// Routines that may run long or need scratch space take a Context: it
// carries the caller's stop flag (polled in the long loops; the routine then
// returns Status::kInterrupted and leaves its outputs undefined) and counts
// the scratch space, refusing blocks beyond its limit (Status::kNoMemory).
// It may also carry a pool of worker threads, which the largest products
// and conversions share their work with; the results are the same for any
// number of threads, and the scratch bounds below hold for all of them.
// Inside the library a refused block or a stop unwinds to the entry point,
// which turns it into the status; nothing is thrown to the caller.
//
// Scratch space: each *ScratchBytes function returns an upper bound of the
// scratch that the matching routine takes (beyond its operands and outputs),
// so that the caller can check its memory budget before it starts. For
// every routine the bound is at most 12 times the bytes of operands plus
// results, plus a few kilobytes; see ScratchBytes functions below.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

namespace quelbrim::limbs {

using Limb = uint64_t;

enum class Status { kOk, kInterrupted, kNoMemory };

// The instructions the transform's butterflies may use: the best the
// processor has (AVX-512, AVX2 or none), at most AVX2, or plain code. Every
// set gives the same results.
enum class KernelSet { kBest, kAvx2, kPlain };

struct Thresholds;  // engine/limbs/thresholds.h
class Workers;      // engine/limbs/workers.h

// The limb radix of one base.
struct Radix {
  uint8_t base = 10;
  bool binary = false;  // R = 2^64, digits bit-packed
  int bits = 0;         // bits of one digit when binary, else 0
  int digits = 0;       // digits per limb when not binary
  Limb r = 0;           // R when not binary (0 when binary)
  // R << shift has its top bit set; inv is its reciprocal for fast division
  // of a double limb by R (unused when binary).
  int shift = 0;
  Limb inv = 0;

  static Radix ForBase(int base);
  Limb Max() const { return binary ? ~Limb{0} : r - 1; }
  // Limbs needed for n digits, and digits that m limbs can hold.
  std::size_t LimbsFor(std::size_t n) const;
  std::size_t DigitsFor(std::size_t m) const;
};

// Stop flag and scratch accounting of one or more operations.
class Context {
 public:
  explicit Context(const std::atomic<bool>* stop = nullptr,
                   std::size_t limit = std::numeric_limits<std::size_t>::max())
      : stop_(stop), limit_(limit) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  bool Stopped() const { return stop_ != nullptr && stop_->load(std::memory_order_relaxed); }
  std::size_t LiveBytes() const;
  std::size_t PeakBytes() const;
  void ResetPeak();

  // A scratch block of n limbs, or null when the limit or the system refuses.
  // Safe to call from the worker threads of one operation.
  Limb* Take(std::size_t n);
  void Give(Limb* block, std::size_t n);

  // The transform's butterflies limited to a set of instructions (for tests;
  // by default the best the processor has).
  void SetKernels(KernelSet set) { kernels_ = set; }
  KernelSet Kernels() const { return kernels_; }

  // The worker threads the routines may use (null: the calling thread only).
  void SetWorkers(Workers* workers) { workers_ = workers; }
  Workers* workers() const { return workers_; }

  // The algorithm thresholds in force: those of thresholds.h unless other
  // values are set here (by the tuning program and by tests that move a
  // threshold to reach an algorithm at small sizes). Null keeps the default.
  void SetThresholds(const Thresholds* binary, const Thresholds* radix) {
    binary_ = binary;
    radix_ = radix;
  }
  const Thresholds& ThresholdsOf(bool binary) const;

 private:
  const Thresholds* binary_ = nullptr;
  const Thresholds* radix_ = nullptr;
  Workers* workers_ = nullptr;
  KernelSet kernels_ = KernelSet::kBest;
  const std::atomic<bool>* stop_;
  std::size_t limit_;
  mutable std::mutex mutex_;  // guards live_ and peak_
  std::size_t live_ = 0;
  std::size_t peak_ = 0;
};

// ---- Linear kernels (no scratch, cannot be stopped) ----

// Number of limbs without the zero limbs at the top.
std::size_t Normalized(const Limb* a, std::size_t n);
// -1, 0 or +1 for a <=> b, both of length n.
int Compare(const Limb* a, const Limb* b, std::size_t n);
// Compares numbers of any lengths (zero limbs at the top are ignored).
int CompareN(const Limb* a, std::size_t na, const Limb* b, std::size_t nb);

// r = a + b (n limbs each); returns the carry (0 or 1).
Limb AddN(Limb* r, const Limb* a, const Limb* b, std::size_t n, const Radix& rx);
// r = a - b; returns the borrow (0 or 1).
Limb SubN(Limb* r, const Limb* a, const Limb* b, std::size_t n, const Radix& rx);
// r (na limbs) = a (na) + b (nb), na >= nb; returns the carry.
Limb Add(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, const Radix& rx);
// r (na limbs) = a (na) - b (nb), na >= nb; returns the borrow.
Limb Sub(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, const Radix& rx);
// r = a + c (c < R); returns the carry.
Limb Add1(Limb* r, const Limb* a, std::size_t n, Limb c, const Radix& rx);
// r = a - c (c < R); returns the borrow.
Limb Sub1(Limb* r, const Limb* a, std::size_t n, Limb c, const Radix& rx);
// r = a * m (m < R); returns the high limb.
Limb Mul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx);
// r = r + a * m; returns the high limb.
Limb AddMul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx);
// r = r - a * m; returns the limb to subtract above r.
Limb SubMul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx);
// Mul1 and Add on the workers' threads when there are several and the
// arrays are long, in shares of whole limbs whose carries are then carried
// into the shares above (results as above, for any number of threads).
Limb Mul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx, Workers* workers);
// r = a, n limbs that must not overlap, in the shares Mul1 and Add take on
// the workers' threads, so that each thread copies what it has just made.
void Copy(Limb* r, const Limb* a, std::size_t n, Workers* workers);
Limb Add(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, const Radix& rx,
         Workers* workers);
// q = a div d, returns a mod d (0 < d < R). q may be a.
Limb DivRem1(Limb* q, const Limb* a, std::size_t n, Limb d, const Radix& rx);

// ---- Multiplication ----

// r (na + nb limbs) = a * b, na >= 1, nb >= 1. r must not overlap a or b;
// a == b with na == nb is recognised as a square.
[[nodiscard]] Status Mul(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                         const Radix& rx, Context& ctx);
// r (2n limbs) = a * a.
[[nodiscard]] Status Sqr(Limb* r, const Limb* a, std::size_t n, const Radix& rx, Context& ctx);
std::size_t MulScratchBytes(std::size_t na, std::size_t nb);

// The product of two numbers given as digit bytes (na and nb of them, no
// leading zeros, base rx.base): r (rx.LimbsFor(na) + rx.LimbsFor(nb) limbs)
// = a * b, for factors long enough that FedProductFits: the transforms
// pack the digits into limbs as they read them, so that no packed copy of
// either factor is held (the largest products need that memory).
bool FedProductFits(std::size_t na, std::size_t nb, const Radix& rx, const Context& ctx);
[[nodiscard]] Status MulDigits(Limb* r, const uint8_t* a, std::size_t na, const uint8_t* b,
                               std::size_t nb, const Radix& rx, Context& ctx);

// The plain quadratic routines, exposed as the reference for tests and the
// tuning program. r (na + nb limbs) must not overlap a or b.
void MulBasecase(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                 const Radix& rx);
void SqrBasecase(Limb* r, const Limb* a, std::size_t n, const Radix& rx);
// One algorithm forced, for tests and tuning (n limbs each; r has 2n).
enum class MulAlgorithm { kBasecase, kKaratsuba, kNtt };
[[nodiscard]] Status MulWith(MulAlgorithm alg, Limb* r, const Limb* a, const Limb* b,
                             std::size_t n, bool square, const Radix& rx, Context& ctx);

// The number-theoretic transform alone, for tests and benchmarks: one
// forward and one inverse transform of length n modulo the prime
// NttRoundTripPrime(), in place, which leaves n * a[i] mod p in a[i]. n
// must pass IsTransformLength (2^k or 3 * 2^k, k <= 30); otherwise
// kNoMemory.
bool IsTransformLength(std::size_t n);
[[nodiscard]] Status NttRoundTrip(Limb* a, std::size_t n, Context& ctx);
Limb NttRoundTripPrime();

// ---- Division and square root ----

// q (na - nb + 1 limbs) = a div b, r (nb limbs) = a mod b, for na >= nb >= 1
// and b[nb - 1] != 0. q and r must not overlap each other or the inputs.
[[nodiscard]] Status DivRem(Limb* q, Limb* r, const Limb* a, std::size_t na, const Limb* b,
                            std::size_t nb, const Radix& rx, Context& ctx);
std::size_t DivScratchBytes(std::size_t na, std::size_t nb);
// Knuth's algorithm D only (for tests and tuning); same contract as DivRem.
[[nodiscard]] Status DivRemSchoolbook(Limb* q, Limb* r, const Limb* a, std::size_t na,
                                      const Limb* b, std::size_t nb, const Radix& rx,
                                      Context& ctx);

// s ((n + 1) / 2 limbs) = floor(sqrt(a)), rem ((n + 1) / 2 + 1 limbs) =
// a - s^2, for n >= 1 limbs of a. Outputs must not overlap the input.
[[nodiscard]] Status SqrtRem(Limb* s, Limb* rem, const Limb* a, std::size_t n, const Radix& rx,
                             Context& ctx);
std::size_t SqrtScratchBytes(std::size_t n);

// r = a^e, for an a of na >= 1 limbs; r needs PowLimbs(na, e) limbs.
// Square and multiply from the top bit, both on the fast multiplication.
[[nodiscard]] Status Pow(Limb* r, const Limb* a, std::size_t na, uint64_t e, const Radix& rx,
                         Context& ctx);
std::size_t PowLimbs(std::size_t na, uint64_t e);
std::size_t PowScratchBytes(std::size_t na, uint64_t e);

// ---- Digits and base conversion ----

// Packs n digit bytes (base rx.base, least significant first) into limbs;
// `limbs` needs rx.LimbsFor(n) entries. Returns the limb count without the
// zero limbs at the top.
std::size_t DigitsToLimbs(const uint8_t* digits, std::size_t n, Limb* limbs, const Radix& rx);
// Unpacks m limbs into digit bytes; `digits` needs rx.DigitsFor(m) entries.
// Returns the digit count without the zero digits at the top.
std::size_t LimbsToDigits(const Limb* limbs, std::size_t m, uint8_t* digits, const Radix& rx);
// Writes exactly n digit bytes: the low n digits of the m limbs, with zeros
// above the number's top digit.
void LimbsToDigitsN(const Limb* limbs, std::size_t m, uint8_t* digits, std::size_t n,
                    const Radix& rx);

// The same on the workers' threads when there are several and the number
// is long (results as above).
std::size_t DigitsToLimbs(const uint8_t* digits, std::size_t n, Limb* limbs, const Radix& rx,
                          Workers* workers);
void LimbsToDigitsN(const Limb* limbs, std::size_t m, uint8_t* digits, std::size_t n,
                    const Radix& rx, Workers* workers);

// Digit bytes times a small factor m < SmallFactorBound(base) = base^8, in
// one pass without limbs: out[0..n) := the low n digits of a * m (a has n
// digit bytes; out may be a); returns a * m div base^n, which is below m.
uint64_t SmallFactorBound(int base);
Limb DigitsTimesSmall(const uint8_t* a, std::size_t n, Limb m, uint8_t* out, int base);

// Digit bytes divided by a small divisor 0 < d < base^8, in one pass from
// the top without limbs: q[0..n) := (rest * base^n + a) div d, where a has
// n digit bytes and rest < d is what the digits above them left; returns
// the new rest, (rest * base^n + a) mod d. q may be a.
Limb DigitsDivSmall(const uint8_t* a, std::size_t n, Limb d, uint8_t* q, Limb rest, int base);

// The limbs of a number in radix `from` re-expressed in radix `to`.
// out needs ConvertedLimbsBound(n, from, to) limbs; *out_n receives the
// length without zero limbs at the top.
[[nodiscard]] Status ConvertLimbs(const Limb* a, std::size_t n, const Radix& from, Limb* out,
                                  std::size_t* out_n, const Radix& to, Context& ctx);
std::size_t ConvertedLimbsBound(std::size_t n, const Radix& from, const Radix& to);

// Digit bytes in base `from` (n of them) re-expressed in base `to`; out
// needs ConvertedDigitsBound(n, from, to) bytes; *out_n receives the digit
// count without leading zeros. out may not overlap in.
// With keep_powers, the powers that several products of a conversion into
// a binary radix share are transformed once and kept, which is faster and
// takes up to ConvertKeptScratchBytes more scratch; the result is the same.
[[nodiscard]] Status ConvertDigits(const uint8_t* in, std::size_t n, int from, uint8_t* out,
                                   std::size_t* out_n, int to, Context& ctx,
                                   bool keep_powers = false);
std::size_t ConvertedDigitsBound(std::size_t n, int from, int to);
std::size_t ConvertScratchBytes(std::size_t n, int from, int to);
std::size_t ConvertKeptScratchBytes(std::size_t n, int from, int to);

}  // namespace quelbrim::limbs
