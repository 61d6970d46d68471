// Checks on what the window hands to the machine from outside the keyboard's
// plain typing: characters the machine's 8-bit texts cannot hold, and the
// name of a script file put into a SCR line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quelbrim::ui {

// The message for a line holding the character `c` (a Unicode code point
// above 255): names it by number, and by name and a stand-in where it is a
// common look-alike of an ASCII character (the minus sign U+2212, dashes,
// curly quotes, odd blanks).
std::string ForeignCharacterText(char32_t c);

// The line "(<name>) SCR" that runs the script file `path` (8-bit), or
// nothing with `why` set: a name with a parenthesis or a control character
// would end the text early and let the rest run as commands, and a line
// longer than the text limit would be cut. A path too long as it is may be
// given relative to `current_dir`.
std::optional<std::string> ScriptLine(std::string_view path, std::string_view current_dir,
                                      std::string& why);

}  // namespace quelbrim::ui
