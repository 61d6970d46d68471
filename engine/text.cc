// Conversion between text and numbers: StoA (text in the current base),
// S10toA (decimal text), the machine-integer routines LtoS, LtoA and AtoL,
// and the grouped and short forms in which numbers leave the engine.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/internal/digit_text.h"
#include "engine/internal/handover.h"
#include "engine/kept_conversion.h"

namespace quelbrim {

using internal::Discard;
using internal::HandOver;

namespace {

// StoA's working record has room for 65,535 digits whatever the text. The
// product's texts hold at most 255 characters; a longer text from inside the
// engine gets room for every character, up to imax digits, so that the scan
// can never write past the record.
int32_t StoARecordBytes(std::size_t length) {
  constexpr std::size_t kRoom = 65'535;
  if (length <= kRoom) return static_cast<int32_t>(kRoom) + Sfix;
  return static_cast<int32_t>(std::min<std::size_t>(length, imax)) + Sfix;
}

char UpperCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The alphabet index of an accepted digit character ('0'..'9', 'A'..'F').
uint8_t DigitValue(char c) {
  return static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
}

// More than a conversion's blocks ever add up to on its way: two of StoA's
// working records at once (the digit S10toA makes while it still holds the
// last one) and a few records of the result's size.
std::size_t ConversionRoom(std::size_t length, int32_t result_bytes) {
  return 2 * static_cast<std::size_t>(StoARecordBytes(length)) +
         4 * static_cast<std::size_t>(result_bytes) + 1024;
}

}  // namespace

bool Engine::ConvertKept(ConversionForm form, std::string_view text, KeptConversion& kept,
                         std::string& records, BigNum*& out) {
  if (out == nullptr && kept.epoch == conversion_epoch_ && !heap_.FailureArmed() &&
      !Interrupted()) {
    const char* record = records.data() + kept.offset;
    BigNum header;
    std::memcpy(&header, record, Sfix);
    if (heap_.Affordable(ConversionRoom(text.size(), header.Bytes))) {
      void* block = heap_.Obtain(static_cast<std::size_t>(header.Bytes));
      if (block != nullptr) {
        std::memcpy(block, record, Sfix + static_cast<std::size_t>(header.Sz));
        heap_.CountStoodFor(kept.allocations - 1);
        out = static_cast<BigNum*>(block);
        return true;
      }
    }
  }
  const bool armed = heap_.FailureArmed();
  const int64_t before = heap_.Allocations();
  const bool ok = form == ConversionForm::kDecimal ? S10toA(text, out) : StoA(text, out);
  if (!ok || armed || out == nullptr) return ok;
  const auto size = static_cast<uint32_t>(Sfix + out->Sz);
  if (kept.epoch == 0 || size > kept.room) {
    kept.offset = static_cast<uint32_t>(records.size());
    kept.room = size;
    records.resize(records.size() + size);
  }
  std::memcpy(records.data() + kept.offset, out, size);
  kept.allocations = heap_.Allocations() - before;
  kept.epoch = conversion_epoch_;
  return true;
}

bool Engine::StoA(std::string_view text, BigNum*& out) {
  BigNum* work = nullptr;
  if (!Garr(work, StoARecordBytes(text.size()))) {
    Say(" in StoA,");
    return false;
  }
  work->Sz = 0;
  work->Sg = 1;
  uint8_t* digits = Ar(work);
  for (std::size_t p = text.size(); p >= 1; --p) {
    char c = UpperCase(text[p - 1]);
    if (p == 1 && (c == '+' || c == '-')) {
      work->Sg = c == '+' ? 1 : -1;
      break;
    }
    if (!InDigitSet(c)) {
      std::string complaint = " StoA: bad char \"";
      complaint.push_back(text[p - 1]);
      complaint.append("\" at ").append(std::to_string(p)).push_back(',');
      Say(complaint);
      Discard(*this, work, " in StoA,");
      return false;
    }
    if (c == ',') continue;
    if (work->Sz == imax) {
      Say(" StoA: more than " + std::to_string(imax) + " digits,");
      Discard(*this, work, " in StoA,");
      return false;
    }
    work->Sz = work->Sz + 1;
    digits[work->Sz] = DigitValue(c);
  }
  return HandOver(*this, "StoA", " in StoA,", work, out);
}

bool Engine::S10toA(std::string_view text, BigNum*& out) {
  constexpr std::string_view kInText = " in S10toA, ";
  BigNum* acc = nullptr;
  if (!Carr(Zero(), acc)) {
    Say(kInText);
    return false;
  }
  BigNum* d = nullptr;
  char code = 0;
  int8_t sign = 1;
  // Horner's rule in the current base, one decimal digit at a time.
  for (std::size_t p = 1; p <= text.size() && code == 0; ++p) {
    char c = text[p - 1];
    if (p == 1 && (c == '+' || c == '-')) {
      sign = c == '+' ? 1 : -1;
    } else if (c == ',') {
      continue;
    } else if (!Times(acc, ten_, acc)) {
      code = '*';
    } else if (c < '0' || c > '9') {
      code = '?';
    } else if (!LtoA(c - '0', d)) {
      code = '#';
    } else if (!Plus(acc, d, acc)) {
      code = '+';
    }
  }
  if (acc != nullptr) acc->Sg = sign;  // Trim gives a zero value sign 0
  if (!Farr(d)) {
    Say(kInText);
    Discard(*this, acc, kInText);
    return false;
  }
  if (code != 0) {
    Say(std::string(" S10toA ") + code + ":");
    Discard(*this, acc, kInText);
    return false;
  }
  return HandOver(*this, "S10toA", kInText, acc, out);
}

std::string Engine::LtoS(int32_t n) const {
  if (n == 0) return "0";
  uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
  std::array<char, 32> digits{};  // 2^31 in base 2 has 32 digits
  std::size_t first = digits.size();
  while (magnitude != 0) {
    digits[--first] = alphabet_[magnitude % base_];
    magnitude /= base_;
  }
  std::string text = n < 0 ? "-" : "";
  text.append(digits.data() + first, digits.size() - first);
  return text;
}

bool Engine::LtoA(int32_t n, BigNum*& out) { return StoA(LtoS(n), out); }

bool Engine::AtoL(const BigNum* a, int32_t& n) {
  Unpack(a);  // a loop command's count may be a packed number
  if (a->Sg == 0) {
    n = 0;
    return true;
  }
  // Horner's rule from the top digit; past 2^31 no 32-bit value can result.
  constexpr uint64_t kLimit = uint64_t{1} << 31;
  uint64_t magnitude = 0;
  const uint8_t* digits = Ar(a);
  for (int32_t i = a->Sz; i >= 1 && magnitude <= kLimit; --i) {
    magnitude = magnitude * base_ + digits[i];
  }
  if (magnitude > kLimit || (a->Sg > 0 && magnitude == kLimit)) {
    Say(" AtoL: Overflow,");
    return false;
  }
  n = a->Sg > 0 ? static_cast<int32_t>(magnitude)
                : static_cast<int32_t>(-static_cast<int64_t>(magnitude));
  return true;
}

char Engine::SignChar(int8_t sg) {
  switch (sg) {
    case -1: return '-';
    case 0: return '=';
    case 1: return '+';
    default: return static_cast<char>(241);
  }
}

std::size_t Engine::GroupedFormSize(const BigNum* p) {
  if (p->Sg == 0) return 1;
  if (p->Sz <= 0) return 2;
  const auto sz = static_cast<std::size_t>(p->Sz);
  return 1 + sz + (sz - 1) / 3;
}

std::string Engine::GroupedForm(const BigNum* p) const { return WrittenForm(p, true); }

std::string Engine::PlainForm(const BigNum* p) const { return WrittenForm(p, false); }

std::string Engine::WrittenForm(const BigNum* p, bool grouped) const {
  if (p->Sg == 0) return "0";
  std::string form;
  if (grouped || p->Sg < 0) form.push_back(SignChar(p->Sg));
  if (p->Sz <= 0) return form + 'o';
  internal::Glyphs glyphs;
  for (int d = 0; d < 16; ++d) glyphs[static_cast<std::size_t>(d)] = DigitChar(static_cast<uint8_t>(d));
  const auto sz = static_cast<std::size_t>(p->Sz);
  const std::size_t lead = form.size();
  const uint8_t* digits = Digits(p);
  const std::size_t length = lead + sz + (grouped ? (sz - 1) / 3 : 0);
  // Room for the space that a writer puts after the form.
  form.reserve(length + 1);
  form.resize(length);
  if (!grouped) {
    internal::SpellPlain(digits, sz, glyphs, form.data() + lead, workers_.get());
    return form;
  }
  // Grouped: the leading group of one to three digits, then a comma and
  // three digits for every group below it.
  const std::size_t first = (sz - 1) % 3 + 1;
  const std::size_t groups = (sz - first) / 3;
  internal::SpellPlain(digits + 3 * groups, first, glyphs, form.data() + lead, nullptr);
  internal::SpellGroups(digits, groups, glyphs, form.data() + lead + first, workers_.get());
  return form;
}

std::string Engine::ShortForm(const BigNum* p) const {
  if (p->Sg == 0) return "0";
  std::string form(1, SignChar(p->Sg));
  if (p->Sz <= 0) return form + 'o';
  const uint8_t* digits = Ar(p);
  form.push_back(DigitChar(digits[p->Sz]));
  if (p->Sz > 1) {
    form.push_back('.');
    form.push_back(DigitChar(digits[p->Sz - 1]));
    form.push_back('e');
    form.append(std::to_string(p->Sz - 1));
  }
  return form;
}

// The form and the space after it in one text, handed over without a copy
// (the form has room for the space).
void Engine::SayWithSpace(std::string&& form) {
  form.push_back(' ');
  SayOwned(std::move(form));
}

void Engine::WriteNum(const BigNum* p) {
  SayWithSpace(GroupedForm(p));
}

void Engine::WritePlain(const BigNum* p) {
  SayWithSpace(PlainForm(p));
}

void Engine::WriteShort(const BigNum* p) {
  Say(ShortForm(p));
  Say(" ");
}

}  // namespace quelbrim
