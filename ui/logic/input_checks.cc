/*
 * Words the refusal of a character that is not Latin-1, with advice when a small table knows it as
 * a look-alike, and turns a script's path into the line that runs it. ScriptLine looks at the
 * path's characters first, then tries a shorter relative name, and tests the length last.
 */
#include "ui/logic/input_checks.h"

#include <array>
#include <cstdio>
#include <filesystem>

#include "console/text_limit.h"
#include "ui/logic/texts.h"

namespace quelbrim::ui {
namespace {

struct LookAlike {
  char32_t code;
  std::string_view name;
  std::string_view stand_in;
};

constexpr std::array<LookAlike, 12> kLookAlikes = {{
    {0x2212, "MINUS SIGN", "-"},
    {0x2010, "HYPHEN", "-"},
    {0x2011, "NON-BREAKING HYPHEN", "-"},
    {0x2013, "EN DASH", "-"},
    {0x2014, "EM DASH", "-"},
    {0x2018, "LEFT SINGLE QUOTATION MARK", "'"},
    {0x2019, "RIGHT SINGLE QUOTATION MARK", "'"},
    {0x201C, "LEFT DOUBLE QUOTATION MARK", "\""},
    {0x201D, "RIGHT DOUBLE QUOTATION MARK", "\""},
    {0x2009, "THIN SPACE", "a blank"},
    {0x202F, "NARROW NO-BREAK SPACE", "a blank"},
    {0x200B, "ZERO WIDTH SPACE", "nothing"},
}};

std::string CodePoint(char32_t c) {
  // "U+", at most eight hex digits and the closing zero take 11 of the 16 bytes.
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(c));
  return text;
}

bool EndsTextEarly(unsigned char c) { return c == '(' || c == ')' || c < 32 || c == 127; }

}  // namespace

std::string ForeignCharacterText(char32_t c) {
  std::string text = "The line holds the character " + CodePoint(c);
  std::string hint;
  for (const LookAlike& a : kLookAlikes) {
    if (a.code != c) continue;
    text += " (" + std::string(a.name) + ")";
    hint = " Type " + std::string(a.stand_in) + " in its place.";
  }
  text += ", which is not a Latin-1 character: the calculator's texts hold Latin-1 only. ";
  text += kNotRunText;
  text += hint;
  return text;
}

std::optional<std::string> ScriptLine(std::string_view path, std::string_view current_dir,
                                      std::string& why) {
  for (char c : path) {
    if (EndsTextEarly(static_cast<unsigned char>(c))) {
      why = "The script's name holds a parenthesis or a control character, which SCR cannot "
            "be given: " + std::string(path);
      return std::nullopt;
    }
  }
  constexpr std::string_view kCall = ") SCR";
  // The opening parenthesis and the five characters of kCall count against the limit too, so the
  // name gets kTextLimit - 6.
  const std::size_t room = kTextLimit - 1 - kCall.size();
  std::string name(path);
  if (name.size() > room && !current_dir.empty()) {
    std::filesystem::path relative =
        std::filesystem::path(name).lexically_relative(std::filesystem::path(current_dir));
    // The relative form is empty when the two paths have no common root; the name then stays long
    // and is refused below. It is made of parts of the path, dots and separators, so the character
    // check above covers it too.
    if (!relative.empty() && relative.string().size() < name.size()) name = relative.string();
  }
  if (name.empty() || name.size() > room) {
    why = "The script's name is longer than the " + std::to_string(room) +
          " characters SCR can be given: " + std::string(path);
    return std::nullopt;
  }
  return "(" + name + std::string(kCall);
}

}  // namespace quelbrim::ui
