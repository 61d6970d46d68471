// Writes the documents made from the command reference into the source
// tree: docs/commands.md whole, and the command section of docs/quelbrim.1
// between its markers. `make docs` runs it; a test fails while either is
// stale.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "app/reference_text.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool Write(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) std::cerr << "reference_docs: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: reference_docs SOURCE_FOLDER\n";
    return 2;
  }
  const std::string docs = std::string(argv[1]) + "/docs/";
  std::string man = Read(docs + "quelbrim.1");
  std::size_t begin = man.find(quelbrim::kRoffBegin);
  std::size_t end = man.find(quelbrim::kRoffEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    std::cerr << "reference_docs: docs/quelbrim.1 lacks the reference markers\n";
    return 1;
  }
  begin += quelbrim::kRoffBegin.size();
  man.replace(begin, end - begin, quelbrim::ReferenceRoff());
  return Write(docs + "commands.md", quelbrim::ReferenceMarkdown()) &&
                 Write(docs + "quelbrim.1", man)
             ? 0
             : 1;
}
