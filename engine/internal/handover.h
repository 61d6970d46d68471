// Helpers the engine routines share for finishing and abandoning working
// records, and for the failure texts they have in common.
//
// A working record is a fresh record a routine builds its result in. It ends
// either handed over to an output handle (HandOver) or released (Discard);
// both leave the working handle null, so a failing routine leaks nothing.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/bignum.h"
#include "engine/build_flavour.h"
#include "engine/engine.h"

namespace quelbrim::internal {

// The output-handle rule for a result built from scratch: releases the record
// `out` held, normalises `work`, checks it under `check_name` and stores it in
// `out`. When the old record cannot be released, `in_text` is appended and
// `out` keeps it; when the check fails, `out` is left null. Either way the
// working record is released.
// When `digits_built`, the routine's carry logic has made every digit below
// the base (from operands whose digits are): a release build then checks
// only the header fields, as for a result built in place (FinishInPlace).
[[nodiscard]] bool HandOver(Engine& e, std::string_view check_name,
                            std::string_view in_text, BigNum*& work, BigNum*& out,
                            bool digits_built = false);

// Whether the engine reuses output blocks and the record `out` holds can
// take a result of `bytes` bytes in place: a live record whose block has the
// room and is not much larger than the result needs (a reused block never
// holds on to far more memory than a fresh one would take).
// A packed record has the room its block has: whatever is written into it
// becomes plain (ReuseAs) unless the writer packs it.
inline bool RoomFor(const Engine& e, const BigNum* out, int64_t bytes) {
  return e.ReuseOutputs() && out != nullptr && LiveMagic(out->Magic) && out->Bytes >= bytes &&
         out->Bytes <= 2 * bytes + 64;
}

// Finishes a result built in place in the record `out` holds: normalises it
// and checks it under `check_name`. The digits of such a result are below
// the base by construction (the carry logic of the routine that built it,
// from operands whose digits are), so a release build checks only the header
// fields; debug, sanitizer and fuzz builds, and every result made under
// Engine::PlusUnproven, run the full Check. A failed check releases the
// record (`out` is then null, as after a failed HandOver).
inline constexpr bool kFullCheckInPlace = kFullCheckOfProvenResults;

// The invariants other than "every digit below the base".
inline bool HeaderSound(const BigNum* p) {
  return p->Sg >= -1 && p->Sg <= 1 && p->Sz >= 0 && p->Sz <= imax &&
         int64_t{Sfix} + p->Sz <= p->Bytes && (p->Sz == 0) == (p->Sg == 0) &&
         (p->Sz == 0 || Ar(p)[p->Sz] != 0);
}

// The full Check of a result built in place; releases it when it fails.
[[nodiscard]] bool CheckInPlace(Engine& e, std::string_view check_name, BigNum*& out);

[[nodiscard]] inline bool FinishInPlace(Engine& e, std::string_view check_name, BigNum*& out) {
  Engine::Trim(out);
  if (!kFullCheckInPlace && !e.DigitsUnproven() && HeaderSound(out)) return true;
  return CheckInPlace(e, check_name, out);
}

// Makes the record `out` holds (RoomFor it) a record of exactly `bytes`
// bytes, the size a fresh result would have, so that what a record shows
// and what the heap counts do not depend on the record being reused.
inline void ReuseAs(Engine& e, BigNum* out, int32_t bytes) {
  e.heap().Shrunk(static_cast<std::size_t>(out->Bytes - bytes));
  out->Bytes = bytes;
  out->Magic = Mrkr;
}

// Releases a working record (null is fine); appends `in_text` if that fails.
void Discard(Engine& e, BigNum*& work, std::string_view in_text);

// Appends the interruption text followed by " in <routine>,".
void SayInterrupted(Engine& e, std::string_view routine);

// Carr with " in <routine>," appended on failure (the common step of giving
// an output a copy of Zero or of an operand).
[[nodiscard]] bool CopyInto(Engine& e, const BigNum* src, BigNum*& out,
                            std::string_view in_text);

// x div Base and x mod Base for every byte value x, for each base up to 16:
// a digit product plus a digit plus a carry always fits in one byte, and a
// table look-up is much cheaper than a division by a run-time base.
struct DigitSplit {
  std::array<uint8_t, 256> quot;
  std::array<uint8_t, 256> rem;
};

constexpr std::array<DigitSplit, 17> MakeDigitSplits() {
  std::array<DigitSplit, 17> tables{};
  for (int base = 2; base <= 16; ++base) {
    for (int x = 0; x < 256; ++x) {
      tables[base].quot[x] = static_cast<uint8_t>(x / base);
      tables[base].rem[x] = static_cast<uint8_t>(x % base);
    }
  }
  return tables;
}

inline constexpr std::array<DigitSplit, 17> kDigitSplits = MakeDigitSplits();

}  // namespace quelbrim::internal
