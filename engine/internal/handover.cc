// Finishing and abandoning working records; see handover.h.
#include "engine/internal/handover.h"

#include <string>

namespace quelbrim::internal {

bool HandOver(Engine& e, std::string_view check_name, std::string_view in_text,
              BigNum*& work, BigNum*& out) {
  if (!e.Farr(out)) {
    e.Say(in_text);
    Discard(e, work, in_text);
    return false;
  }
  Engine::Trim(work);
  if (!e.Check(check_name, work)) {
    Discard(e, work, in_text);
    return false;
  }
  out = work;
  work = nullptr;
  return true;
}

namespace {

#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__)
constexpr bool kFullCheckInPlace = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
constexpr bool kFullCheckInPlace = true;
#else
constexpr bool kFullCheckInPlace = false;
#endif
#else
constexpr bool kFullCheckInPlace = false;
#endif

// The invariants other than "every digit below the base".
bool HeaderSound(const BigNum* p) {
  return p->Sg >= -1 && p->Sg <= 1 && p->Sz >= 0 && p->Sz <= imax &&
         int64_t{Sfix} + p->Sz <= p->Bytes && (p->Sz == 0) == (p->Sg == 0) &&
         (p->Sz == 0 || Ar(p)[p->Sz] != 0);
}

}  // namespace

bool FinishInPlace(Engine& e, std::string_view check_name, BigNum*& out) {
  Engine::Trim(out);
  if (!kFullCheckInPlace && HeaderSound(out)) return true;
  if (e.Check(check_name, out)) return true;
  (void)e.Farr(out);
  return false;
}

void ReuseAs(Engine& e, BigNum* out, int32_t bytes) {
  e.heap().Shrunk(static_cast<std::size_t>(out->Bytes - bytes));
  out->Bytes = bytes;
}

void Discard(Engine& e, BigNum*& work, std::string_view in_text) {
  if (!e.Farr(work)) e.Say(in_text);
}

void SayInterrupted(Engine& e, std::string_view routine) {
  std::string text(Engine::kInterruptText);
  text += " in ";
  text += routine;
  text += ',';
  e.Say(text);
}

bool CopyInto(Engine& e, const BigNum* src, BigNum*& out, std::string_view in_text) {
  if (e.Carr(src, out)) return true;
  e.Say(in_text);
  return false;
}

}  // namespace quelbrim::internal
