// Small helpers that every command routine uses: failing with a text, and
// reading a Datum whose reference was taken (it owns nothing) as zero or as
// the empty text.
#pragma once

#include <string_view>

#include "rpn/machine.h"

namespace quelbrim {

// Appends `text` to the last Console line and yields false, the result of a
// failing routine.
inline bool Fail(Machine& m, std::string_view text) {
  m.Say(text);
  return false;
}

inline const BigNum* NumOf(const Datum& d) { return d.Num != nullptr ? d.Num : Zero(); }
inline const BigNum* NumOf(const BigNum* p) { return p != nullptr ? p : Zero(); }

inline std::string_view TextOf(const Datum& d) {
  return d.Txt != nullptr ? d.Txt->View() : std::string_view();
}

}  // namespace quelbrim
