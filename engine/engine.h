// The big-integer engine: the number-base state, the storage routines for
// BigNum records and the arithmetic on them.
//
// Every routine returns a Boolean success and raises nothing: on failure it
// appends one short text to the last line of its TextSink (the Console) (its own complaint, or
// " in " and its name after the text of the routine it called). Routines that
// produce a number follow the output-handle rule: the result is built in a
// fresh record, and only when it is complete is the record the output handle
// held released and replaced, so an operand may be the output handle itself
// (Divide excepted). The engine never changes an operand (Negate excepted).
//
// One Engine is one calculator's engine: a test or a second calculator makes
// its own, with its own base, its own Ten and its own heap.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "engine/bignum.h"
#include "engine/build_flavour.h"
#include "engine/heap.h"
#include "engine/internal/short_adder.h"
#include "engine/limbs/limbs.h"
#include "engine/progress.h"
#include "engine/text_sink.h"
#include "engine/thresholds.h"

namespace quelbrim {

namespace limbs {
class Workers;  // engine/limbs/workers.h
}

struct KeptConversion;  // engine/kept_conversion.h
enum class ConversionForm : uint8_t;

class Engine {
 public:
  // Throws RunTimeError (engine/errors.h) when Ten cannot be made: without
  // it no decimal number can be read.
  explicit Engine(TextSink& sink);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  TextSink& sink() { return sink_; }
  Heap& heap() { return heap_; }

  // Number-base state. SetBase sets the base (2 to 16) and runs SetAlphabet;
  // Ten is remade separately with MakeTen (the base command does both).
  uint8_t Base() const { return base_; }
  void SetBase(uint8_t base);
  void SetAlphabet();
  char AlphabetAt(int i) const { return alphabet_[i]; }
  bool InDigitSet(char c) const { return digit_set_[static_cast<uint8_t>(c)]; }
  // Alphabet[d] if d < Base, otherwise '?'.
  char DigitChar(uint8_t d) const;
  const BigNum* Ten() const { return ten_; }
  // Remakes Ten as LtoA(10) in the current base.
  [[nodiscard]] bool MakeTen();

  // Interruption: RequestInterrupt may be called from a signal handler; the
  // long loops poll Interrupted and fail with kInterruptText.
  static constexpr std::string_view kInterruptText = " Break: interrupted,";
  void RequestInterrupt() { interrupt_.store(true, std::memory_order_relaxed); }
  void ClearInterrupt() { interrupt_.store(false, std::memory_order_relaxed); }
  bool Interrupted() const { return interrupt_.load(std::memory_order_relaxed); }
  // The flag itself, for the limb kernels' long loops.
  std::atomic<bool>& InterruptFlag() { return interrupt_; }

  // How far the running line's work of known size has come; front ends
  // read it from their own threads while the line runs.
  Progress& progress() { return progress_; }

  // The worker threads of the limb kernels: limbs::DefaultThreads() of them
  // unless SetThreads says otherwise. They start on first use; every result
  // is the same for any count.
  limbs::Workers& Workers() { return *workers_; }
  void SetThreads(unsigned threads);
  // The record last made in the workers' shares (a long product by a short
  // factor): a copy of it goes in the same shares, each thread copying what
  // is in its own cache. Any other copy is the calling thread's alone unless
  // it is far longer than the caches.
  void NoteMadeInShares(const BigNum* p) { made_in_shares_ = p; }
  bool MadeInShares(const BigNum* p) const { return p == made_in_shares_; }

  // Appends to the last line of the sink.
  void Say(std::string_view text) { sink_.Append(text); }
  void SayOwned(std::string&& text) { sink_.AppendOwned(std::move(text)); }
  void SayWithSpace(std::string&& form);

  // --- Storage (records and handles) ---
  // Garr and Farr are inline on their success paths: the interpreter makes
  // and drops a few small records at every step.
  [[nodiscard]] bool Garr(BigNum*& h, int32_t n) {
    // A block smaller than the header could not hold a record.
    void* block = n >= Sfix ? heap_.Obtain(static_cast<std::size_t>(n)) : nullptr;
    if (block == nullptr) {
      GarrRefused();
      return false;
    }
    h = static_cast<BigNum*>(block);
    h->Magic = Mrkr;
    h->Bytes = n;
    return true;
  }
  [[nodiscard]] bool Farr(BigNum*& h) {
    if (h == nullptr) return true;
    if (!LiveMagic(h->Magic)) {
      FarrRefused();
      return false;
    }
    h->Magic = kReleasedMagic;
    heap_.Return(h, static_cast<std::size_t>(h->Bytes));
    h = nullptr;
    return true;
  }
  // Carr of a short number is inline: a loop copies one at every step.
  [[nodiscard, gnu::always_inline]] bool Carr(const BigNum* src, BigNum*& out) {
    if (src == nullptr || src->Sz > kShortCopyDigits || out == src) return CarrAny(src, out);
    const int32_t bytes = src->Sz + Sfix;
    if (out == nullptr) {
      BigNum* work = nullptr;
      if (!Garr(work, bytes)) {
        Say(" in Carr,");
        return false;
      }
      CopyShort(src, work);
      out = work;
      return true;
    }
    if (reuse_outputs_ && CopyShortOver(src, out)) return true;
    return CarrAny(src, out);
  }
  // When the output's own block has room for the short number src, the copy
  // overwrites it, and the block then counts as a fresh copy's would.
  [[nodiscard, gnu::always_inline]] bool CopyShortOver(const BigNum* src, BigNum* out) {
    const int32_t bytes = src->Sz + Sfix;
    if (out->Magic != Mrkr || out->Bytes < bytes || out->Bytes > 2 * bytes + 64) return false;
    heap_.Shrunk(static_cast<std::size_t>(out->Bytes - bytes));
    out->Bytes = bytes;
    CopyShort(src, out);
    return true;
  }
  [[nodiscard]] bool NewZero(BigNum*& h);
  static void Trim(BigNum* p);
  [[nodiscard]] bool Check(std::string_view name, const BigNum* p);
  bool BadDigit(const BigNum* p) const;

  // --- Text conversion ---
  [[nodiscard]] bool StoA(std::string_view text, BigNum*& out);
  [[nodiscard]] bool S10toA(std::string_view text, BigNum*& out);
  // StoA or S10toA into a null `out`, or a copy of the record `kept` holds
  // when that cannot be told from the conversion: the base, the alphabet,
  // Ten and the reuse of outputs are as they were, no allocation failure is
  // armed, and the budget has room for everything the conversion would take
  // on its way. The copy counts the conversion's allocations.
  // `records` holds the kept records of the caller's texts.
  [[nodiscard]] bool ConvertKept(ConversionForm form, std::string_view text, KeptConversion& kept,
                                 std::string& records, BigNum*& out);
  std::string LtoS(int32_t n) const;
  [[nodiscard]] bool LtoA(int32_t n, BigNum*& out);
  [[nodiscard]] bool AtoL(const BigNum* a, int32_t& n);
  static char SignChar(int8_t sg);
  // The grouped form ("+1,234", "-12", "0"), the plain form for scripts
  // ("1234", "-12", "0") and the short form ("+1.2e3").
  std::string GroupedForm(const BigNum* p) const;
  std::string PlainForm(const BigNum* p) const;
  // The length of GroupedForm(p), without building it.
  static std::size_t GroupedFormSize(const BigNum* p);
  std::string ShortForm(const BigNum* p) const;
  // Append the form and one blank to the last Console line.
  void WriteNum(const BigNum* p);
  void WritePlain(const BigNum* p);
  void WriteShort(const BigNum* p);

  // --- Addition and subtraction ---
  static int CmpMag(const BigNum* a, const BigNum* b);
  static int CmpNum(const BigNum* a, const BigNum* b);
  static void Negate(BigNum* h);
  [[nodiscard]] bool Sum(const BigNum* a, const BigNum* b, BigNum*& out);
  [[nodiscard]] bool Dif(const BigNum* a, const BigNum* b, BigNum*& out);
  [[nodiscard]] bool Sub(const BigNum* a, const BigNum* b, BigNum*& out);
  [[nodiscard]] bool Minus(const BigNum* a, const BigNum* b, BigNum*& out);
  // The commonest sum of a loop is inline: operands of one sign that fit one
  // block of the short adder, into an output record that has the room
  // (what Sum would leave; valid by construction, so only the builds that
  // check such results check it). The rest is PlusAny.
  [[nodiscard, gnu::always_inline]] bool Plus(const BigNum* a, const BigNum* b, BigNum*& out) {
    if (ShortPlus(a, b, out)) return !kFullCheckOfProvenResults || CheckShortSum(out);
    return PlusAny(a, b, out);
  }
  // Plus's inline road alone: true with the sum made in `out` when the
  // operands and the output record are as that road needs, false with
  // nothing done otherwise.
  [[nodiscard, gnu::always_inline]] bool ShortPlus(const BigNum* a, const BigNum* b,
                                                   BigNum*& out) {
    if (a->Sg != b->Sg || a->Sg == 0 || a->Sz > internal::kShortAddDigits ||
        b->Sz > internal::kShortAddDigits) {
      return false;
    }
    if (b->Sz > a->Sz) std::swap(a, b);
    const int32_t hi = a->Sz;
    const int32_t bytes = hi + 1 + Sfix;
    BigNum* w = out;
    if (!reuse_outputs_ || w == nullptr || w->Magic != Mrkr || w->Bytes < bytes ||
        w->Bytes > 2 * bytes + 64) {
      return false;
    }
    const int8_t sign = a->Sg;
    const int32_t lo = b->Sz;
    // The block counts as a fresh sum's would (as in ReuseAs).
    heap_.Shrunk(static_cast<std::size_t>(w->Bytes - bytes));
    w->Bytes = bytes;
    w->Sg = sign;
    const unsigned carry = internal::AddShortDigits(Digits(a), Digits(b), Digits(w), hi, lo, base_);
    w->Sz = hi + static_cast<int32_t>(carry);
    return true;
  }
  // Carr of a sum that ShortPlus has just made (so short, and made while
  // outputs are reused) into another handle.
  [[nodiscard, gnu::always_inline]] bool CarrShortSum(const BigNum* sum, BigNum*& out) {
    if (out != nullptr && out != sum && CopyShortOver(sum, out)) return true;
    return Carr(sum, out);
  }
  // h := h + 1: what Plus(h, One(), h) leaves, a positive number counted up
  // in its own record when it has the room (a loop's counter).
  [[nodiscard]] bool Increment(BigNum*& h) {
    if (CountsUpInPlace(h) && Ar(h)[1] + 1U < base_) {
      ++Ar(h)[1];
      return true;
    }
    return IncrementCarrying(h);
  }
  // Plus for an operand whose digits need not all be below the base: a
  // loop's counter after the loop's body changed the base. Every position
  // takes the carry rule, and the result gets the full Check, so that a
  // digit the base does not have fails the sum as it does on the road that
  // builds every result from scratch.
  [[nodiscard]] bool PlusUnproven(const BigNum* a, const BigNum* b, BigNum*& out);
  // Whether such a sum is being made: no result is valid by construction.
  bool DigitsUnproven() const { return digits_unproven_; }
  // Whether h is a counter that Increment counts up in place as long as its
  // units digit stays below the base: most passes of a loop only raise that
  // digit of a counter whose block already has the size a fresh sum would
  // have, and nothing else changes.
  [[nodiscard]] bool CountsUpInPlace(const BigNum* h) const {
    return !kFullCheckOfProvenResults && reuse_outputs_ && h != nullptr && h->Magic == Mrkr &&
           h->Sg > 0 && h->Bytes == h->Sz + 1 + Sfix;
  }

  // --- Multiplication, division, root and power ---
  [[nodiscard]] bool Times(const BigNum* a, const BigNum* b, BigNum*& out);

  // --- Packed records (engine/internal/packed_records.h) ---
  // Plus and Times for the loop commands: a long sum of one sign, and a
  // long product by a short factor, stay packed when an operand is packed
  // or when packing pays (inside a loop whose body only keeps packed
  // records); the same result, failures and heap traffic as Plus and Times.
  [[nodiscard]] bool PlusKeepingPacked(const BigNum* a, const BigNum* b, BigNum*& out);
  [[nodiscard]] bool TimesKeepingPacked(const BigNum* a, const BigNum* b, BigNum*& out);
  void SetPackingPays(bool pays) { packing_pays_ = pays; }
  bool PackingPays() const { return packing_pays_; }
  // Whether a packed record may have been made since ForgetPacked.
  bool MayHoldPacked() const { return packed_made_; }
  void ForgetPacked() { packed_made_ = false; }
  // A packed record becomes plain again (its value unchanged, so a record
  // that is read through a const handle may be unpacked too).
  void Unpack(const BigNum* p) {
    if (p != nullptr && p->Magic == kPackedMagic) UnpackRecord(const_cast<BigNum*>(p));
  }
  // The limb radix of the current base.
  const limbs::Radix& LimbRadix();
  [[nodiscard]] bool Divd(const BigNum* a, const BigNum* b, BigNum*& quot,
                          BigNum*& rem);
  [[nodiscard]] bool Divide(const BigNum* a, const BigNum* b, BigNum*& quot,
                            BigNum*& rem);
  [[nodiscard]] bool Root(const BigNum* a, BigNum*& root, BigNum*& rem);
  [[nodiscard]] bool Power(const BigNum* a, int32_t n, BigNum*& out);

  // --- Base change ---
  // The magnitude of n digits in base `from` (least significant first) as a
  // fresh record in the current base, by the subquadratic conversion; false
  // with a failure text when memory runs out, the line is interrupted or the
  // result would have more than imax digits (" Times: OverSize,", as the
  // multiplications of Horner's rule would report).
  // It pays from ConversionPays(n) digits on; shorter numbers convert faster
  // by Horner's rule.
  [[nodiscard]] bool ConvertFrom(const uint8_t* digits, int32_t n, uint8_t from, BigNum*& out);
  bool ConversionPays(int32_t n) const;

  // Reuse of output blocks: when on, a routine whose output handle holds a
  // record with room for the result (Carr, Sum, Dif and the routines built
  // on them) writes the result into that record instead of taking a fresh
  // block and releasing the old one; the record then has the size a fresh
  // one would have. The machine turns it on for its registers, Datums and
  // loop counters; off (the default) every result takes a fresh block.
  void SetReuseOutputs(bool on) {
    reuse_outputs_ = on;
    ++conversion_epoch_;
  }
  bool ReuseOutputs() const { return reuse_outputs_; }

  // The size thresholds in force (engine/thresholds.h).
  const EngineThresholds& Thresholds() const { return thresholds_; }
  void SetThresholds(const EngineThresholds& t) {
    thresholds_ = t;
    ++conversion_epoch_;
  }

  // The longest number CopyShort copies.
  static constexpr int32_t kShortCopyDigits = static_cast<int32_t>(Heap::kTail);
  // Copies Sg, Sz and the digits of a number of at most kShortCopyDigits
  // digits as a fixed 21 bytes (the digits beyond its Sz fall into the spare
  // room or the heap's tail).
  // Both pieces are read before either is written, so the two records may
  // overlap.
  static void CopyShort(const BigNum* src, BigNum* dst) {
    constexpr std::size_t kFixed = 5 + Heap::kTail;
    constexpr std::size_t kLast = kFixed - 8;  // the last eight bytes
    uint8_t head[16];
    uint8_t last[8];
    std::memcpy(head, reinterpret_cast<const uint8_t*>(src) + 6, 16);
    std::memcpy(last, reinterpret_cast<const uint8_t*>(src) + 6 + kLast, 8);
    std::memcpy(reinterpret_cast<uint8_t*>(dst) + 6, head, 16);
    std::memcpy(reinterpret_cast<uint8_t*>(dst) + 6 + kLast, last, 8);
  }

 private:
  // The grouped form, or with `grouped` false the plain form.
  std::string WrittenForm(const BigNum* p, bool grouped) const;

  TextSink& sink_;
  Heap heap_;
  uint8_t base_ = 10;
  char alphabet_[16] = {};
  std::bitset<256> digit_set_;
  BigNum* ten_ = nullptr;
  std::atomic<bool> interrupt_{false};
  Progress progress_;
  EngineThresholds thresholds_;
  std::unique_ptr<limbs::Workers> workers_;
  const BigNum* made_in_shares_ = nullptr;  // compared, never read through
  bool reuse_outputs_ = false;
  bool digits_unproven_ = false;  // DigitsUnproven()
  // Changes with everything a text's conversion depends on.
  uint64_t conversion_epoch_ = 1;

  // The failure texts of Garr and Farr.
  // Carr for every source, output and length.
  bool CarrAny(const BigNum* src, BigNum*& out);
  // Plus for every pair of operands and output.
  [[gnu::noinline]] bool PlusAny(const BigNum* a, const BigNum* b, BigNum*& out);
  // The full check of Plus's inline sum (a failed one is released).
  bool CheckShortSum(BigNum*& out);
  // Increment's road when the units digit carries or the block must change.
  bool IncrementCarrying(BigNum*& h);
  void GarrRefused();
  void FarrRefused();
  bool SumOfOneSign(const BigNum* a, const BigNum* b, BigNum*& out);
  // The packed roads of PlusKeepingPacked and TimesKeepingPacked.
  bool PackedSum(const BigNum* a, const BigNum* b, BigNum*& out);
  bool PackedProduct(const BigNum* a, const BigNum* b, BigNum*& out);
  // A long plain operand of a packed road is packed where it lies.
  void PackOperand(const BigNum* p);
  void UnpackRecord(BigNum* p);
  // The end of a packed road: what HandOver does for a plain result.
  bool HandOverPacked(std::string_view check_name, std::string_view in_text, BigNum*& work,
                      BigNum*& out);

  bool packing_pays_ = false;
  bool packed_made_ = false;
  limbs::Radix radix_ = limbs::Radix::ForBase(10);  // LimbRadix's, for radix_.base
};

}  // namespace quelbrim
