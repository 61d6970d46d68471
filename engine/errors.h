// Run-time errors: the conditions that abandon the line being executed
// rather than becoming a failure text (guarded machine-integer overflow and
// I/O errors that no command reports), and the programming errors that stop
// the program.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace quelbrim {

// Abandons the line being executed; the front end shows the message (the
// window in its error box, the terminal and batch modes on standard error).
class RunTimeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An I/O error of the run time, carrying the operating system's error number.
class IoError : public RunTimeError {
 public:
  IoError(const std::string& what, int code) : RunTimeError(what), code_(code) {}
  int Code() const { return code_; }

 private:
  int code_;
};

// A programming error that the engine names by number (222 for Sum given
// operands of different signs, 223 for Dif): the program cannot go on. Its
// message is "Runtime error 222 in Sum"; the application reports it and ends
// the program (the engine never ends the process itself).
class ProgramStop : public std::logic_error {
 public:
  ProgramStop(int code, std::string_view routine);
};

// Throws ProgramStop.
[[noreturn]] void StopProgram(int code, std::string_view routine);

}  // namespace quelbrim
