#include "app/session.h"

#include "commands/command_table.h"
#include "rpn/datum_line.h"

namespace quelbrim {
namespace {

// Numbers of up to this many digits are summarised whole.
constexpr int32_t kWholeNumberDigits = 60;
// A longer number shows this many digits from each end.
constexpr int32_t kEdgeDigits = 20;
// Texts are summarised up to this many characters.
constexpr std::size_t kTextChars = 60;

// 1234567 as "1,234,567".
std::string GroupThousands(std::size_t n) {
  std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Control characters as ^X, so that a summary never moves a terminal's
// cursor or changes its state.
void AppendVisible(std::string& out, std::string_view text) {
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32) {
      out += '^';
      out += static_cast<char>(u + 64);
    } else if (u == 127) {
      out += "^?";
    } else {
      out += c;
    }
  }
}

}  // namespace

Session::Session(Console& console) : console_(console), machine_(console, CommandTable()) {
  machine_.SetOutputStyle(display_);
}

std::vector<std::string> Session::StackSummary(std::size_t max_entries) {
  std::size_t depth = 0;
  for (const StackNode* n = machine_.stack(); n != nullptr; n = n->Next) ++depth;
  std::vector<std::string> lines;
  lines.push_back("Stack " + std::to_string(depth));
  std::size_t shown = 0;
  for (const StackNode* n = machine_.stack(); n != nullptr && shown < max_entries;
       n = n->Next, ++shown) {
    lines.push_back("#" + std::to_string(shown) + " " + CompactDatum(n->D));
  }
  if (shown < depth) lines.push_back("... " + std::to_string(depth - shown) + " more");
  return lines;
}

std::string Session::CompactDatum(const Datum& d) {
  return DatumLine(
      d, [this](const BigNum* p, std::string& out) { out += CompactNumber(p); },
      [](std::string_view text, std::string& out) {
        AppendVisible(out, text.substr(0, kTextChars));
        if (text.size() > kTextChars) {
          out += "... (" + std::to_string(text.size()) + " characters)";
        }
      });
}

std::string Session::CompactNumber(const BigNum* p) {
  Engine& engine = machine_.engine();
  if (p == nullptr) return ";";
  if (p->Sz <= kWholeNumberDigits) return engine.GroupedForm(p) + " ;";
  // Most significant digits first: Ar(p)[Sz] down to Ar(p)[1].
  std::string out(1, Engine::SignChar(p->Sg));
  const uint8_t* ar = Ar(p);
  for (int32_t i = p->Sz; i > p->Sz - kEdgeDigits; --i) out += engine.DigitChar(ar[i]);
  out += "...";
  for (int32_t i = kEdgeDigits; i >= 1; --i) out += engine.DigitChar(ar[i]);
  out += " ; (" + GroupThousands(static_cast<std::size_t>(p->Sz)) + " digits)";
  return out;
}

}  // namespace quelbrim
