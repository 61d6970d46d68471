// A Datum as one line of a view: its Sort letter, a blank, then its content.
// A number and a text (or a Qvar name) are appended by the view's own
// forms, so the window, the terminal's summary and the tests share one
// layout: "a +1,234 ;", "t hello", "q /q3", "b Boolean", and for an empty
// Datum "0 " alone.
#pragma once

#include <string>
#include <string_view>

#include "rpn/datum.h"

namespace quelbrim {

// `number(const BigNum*, std::string&)` appends a number (null: it owns
// none); `text(std::string_view, std::string&)` appends a text or a name.
template <typename NumberForm, typename TextForm>
std::string DatumLine(const Datum& d, NumberForm number, TextForm text) {
  std::string line{d.Sort, ' '};
  switch (d.Sort) {
    case 'a':
      number(d.Num, line);
      break;
    case 't':
      text(d.Txt != nullptr ? d.Txt->View() : std::string_view(), line);
      break;
    case 'q':
      text(d.NameView(), line);
      break;
    case 'b':
      line += "Boolean";
      break;
    default:  // '0': an empty Datum shows nothing more
      break;
  }
  return line;
}

}  // namespace quelbrim
