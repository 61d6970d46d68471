/*
 * Runs one line on the machine and turns the way it ends into a LineOutcome. RunLine readies the
 * machine and hands over to RunBegunLine, whose handlers surround the shared step that cuts and
 * executes the line. ExecLine takes that same step without handlers, so exceptions pass through
 * it.
 */
#include "app/run_line.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "console/text_limit.h"
#include "engine/errors.h"

namespace quelbrim {
namespace {

std::string_view WithoutLeadingBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return s;
}

LineOutcome Abandoned(std::string_view prefix, const std::exception& e) {
  // For " Break" after "run-time error: ", error holds "run-time error: Break", with one blank,
  // while message keeps its leading blank.
  return {LineOutcome::kAbandoned, std::string(prefix) + std::string(WithoutLeadingBlanks(e.what())),
          e.what()};
}

[[noreturn]] void EndProgram(const ProgramStop& stop) {
  std::fflush(stdout);  // what the Console wrote gets out before the end
  std::fprintf(stderr, "%s\n", stop.what());
  std::fflush(stderr);
  std::abort();
}

bool ExecBegunLine(Machine& machine, std::string_view line) {
  if (line.size() > kTextLimit) line = line.substr(0, kTextLimit);
  return machine.ExecRPN(line, machine.stack());
}

}  // namespace

bool ExecLine(Machine& machine, std::string_view line) {
  machine.BeginLine();
  return ExecBegunLine(machine, line);
}

LineOutcome RunLine(Machine& machine, std::string_view line) {
  machine.BeginLine();
  return RunBegunLine(machine, line);
}

LineOutcome RunBegunLine(Machine& machine, std::string_view line) {
  try {
    bool ok = ExecBegunLine(machine, line);
    return {ok ? LineOutcome::kDone : LineOutcome::kFailed, {}, {}};
  } catch (const HaltRequest&) {
    return {LineOutcome::kHalted, {}, {}};
  } catch (const IoError& e) {
    // IoError and RunTimeError are both std::exceptions, so the general handler must stay last or
    // it would label them internal errors.
    return Abandoned("I/O error " + std::to_string(e.Code()) + ": ", e);
  } catch (const RunTimeError& e) {
    return Abandoned("run-time error: ", e);
  } catch (const ProgramStop& stop) {
    EndProgram(stop);
  } catch (const std::exception& e) {
    // Nothing below is meant to throw anything else; should it, the line is
    // abandoned like any other instead of ending the program.
    return Abandoned("internal error: ", e);
  }
}

}  // namespace quelbrim
