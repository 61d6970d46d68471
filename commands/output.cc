#include "commands/output.h"

#include <cerrno>
#include <cstdio>
#include <string>

#include "engine/errors.h"
#include "rpn/routine_support.h"

namespace quelbrim {
namespace {

// A Datum as the output commands write it, numbers in the form the front
// end has chosen; false when the Console has no room for it.
bool Write(Machine& m, const Datum& d) {
  return m.ShowDatum(d, m.output_style().PlainNumbers() ? &Engine::WritePlain : &Engine::WriteNum);
}

// Closes the file of an earlier OUT; the standard output stream stays open.
void CloseOutFile(Machine& m) {
  std::FILE* closing = m.OutFile();
  if (closing == nullptr) return;
  m.SetOutFile(nullptr);
  if (closing != stdout && std::fclose(closing) != 0) {
    throw IoError("OUT: closing the output file failed", errno);
  }
}

}  // namespace

bool Fwln(Machine& m, DataStack&) {
  m.console().ConsoleNewLine();
  return true;
}

bool Fwrs(Machine& m, DataStack&) {
  m.Say(" ");
  return true;
}

bool Ftab(Machine& m, DataStack&) {
  m.Say("\t");
  return true;
}

bool Fwts(Machine& m, DataStack& stack) {
  if (!Write(m, stack->D)) return Fail(m, " in Fwts,");
  return true;
}

bool Fwrt(Machine& m, DataStack& stack) {
  if (!Write(m, stack->D) || !m.Pop(stack)) return Fail(m, " in Fwrt,");
  return true;
}

bool Fwns(Machine& m, DataStack& stack) {
  int32_t n = 0;
  if (!m.PopLI(n, stack)) return Fail(m, " in Fwns,");
  StackNode* node = NodeAt(stack, n > 0 ? n : 0);
  if (node == nullptr) return Fail(m, " Fwns: data stack underflow,");
  if (!Write(m, node->D)) return Fail(m, " in Fwns,");
  return true;
}

bool FOUT(Machine& m, DataStack& stack) {
  CloseOutFile(m);
  std::string name(stack->D.Txt != nullptr ? stack->D.Txt->View() : "");
  if (!m.Pop(stack)) return Fail(m, " in FOUT,");
  std::FILE* file = std::fopen(name.c_str(), "w");
  if (file == nullptr) {
    int code = errno;
    m.SetOutFile(stdout);
    return Fail(m, " IOResult " + std::to_string(code) + " in FOUT,");
  }
  m.SetOutFile(file);
  return true;
}

}  // namespace quelbrim
