// Finishing and abandoning working records; see handover.h.
#include "engine/internal/handover.h"

#include <string>

namespace quelbrim::internal {

bool HandOver(Engine& e, std::string_view check_name, std::string_view in_text,
              BigNum*& work, BigNum*& out, bool digits_built) {
  if (!e.Farr(out)) {
    e.Say(in_text);
    Discard(e, work, in_text);
    return false;
  }
  // HeaderSound refuses a non-zero size whose top digit is zero, so the record is normalised
  // before either check looks at it.
  Engine::Trim(work);
  // An unsound header does not fail the hand-over by itself: it only makes this false, and the
  // full Check then decides.
  const bool proven =
      digits_built && !kFullCheckInPlace && !e.DigitsUnproven() && HeaderSound(work);
  if (!proven && !e.Check(check_name, work)) {
    Discard(e, work, in_text);
    return false;
  }
  out = work;
  // Ownership has moved to out; a later Discard of work must not release the same record.
  work = nullptr;
  return true;
}

bool CheckInPlace(Engine& e, std::string_view check_name, BigNum*& out) {
  if (e.Check(check_name, out)) return true;
  (void)e.Farr(out);
  // The release's own result is dropped, so false reports only the failed check.
  return false;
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
