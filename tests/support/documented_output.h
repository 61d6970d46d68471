// Compares what a documented example writes with what the documentation
// says it writes. The documentation may leave out lines: a line "..." in the
// documented text stands for any number of lines. For examples that read a
// clock, every number (a sign, digits and commas) may differ.
#pragma once

#include <cctype>
#include <string>
#include <vector>

namespace quelbrim::testing {

// Every run of an optional sign followed by digits and commas as "N".
inline std::string NumbersMasked(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t j = i;
    if (text[j] == '+' || text[j] == '-') ++j;
    std::size_t digits = j;
    while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) ||
                               (j > digits && text[j] == ','))) {
      ++j;
    }
    if (j > digits) {
      out += 'N';
      i = j;
    } else {
      out += text[i++];
    }
  }
  return out;
}

// Whether `actual` is what `documented` shows: equal, except that each
// "...\n" line of `documented` matches any run of whole lines.
inline bool MatchesDocumented(const std::string& documented, const std::string& actual) {
  const std::string gap = "...\n";
  std::vector<std::string> pieces;
  std::size_t start = 0, pos = 0;
  while ((pos = documented.find(gap, pos)) != std::string::npos) {
    if (pos == 0 || documented[pos - 1] == '\n') {
      pieces.push_back(documented.substr(start, pos - start));
      start = pos + gap.size();
    }
    pos += gap.size();
  }
  pieces.push_back(documented.substr(start));
  if (pieces.size() == 1) return actual == documented;
  // The first piece starts the output, the last ends it, the others follow
  // in order, each at the start of a line.
  if (actual.compare(0, pieces.front().size(), pieces.front()) != 0) return false;
  std::size_t at = pieces.front().size();
  for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
    std::size_t found = actual.find(pieces[i], at);
    while (found != std::string::npos && found > 0 && actual[found - 1] != '\n') {
      found = actual.find(pieces[i], found + 1);
    }
    if (found == std::string::npos) return false;
    at = found + pieces[i].size();
  }
  const std::string& last = pieces.back();
  if (actual.size() < at + last.size()) return false;
  std::size_t tail = actual.size() - last.size();
  return actual.compare(tail, std::string::npos, last) == 0 &&
         (tail == 0 || actual[tail - 1] == '\n');
}

}  // namespace quelbrim::testing
