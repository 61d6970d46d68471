// What the machine asks of the operating system, behind small interfaces so
// that tests can put fixed clocks and keyboards in place.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelbrim {

struct LocalDateTime {
  int year, month, day, hours, minutes, seconds;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since the system started, as a 32-bit count.
  virtual uint32_t TickCount() = 0;
  // Milliseconds since midnight of the current UTC time of day.
  virtual uint32_t UtcMillisOfDay() = 0;
  // The present local date and time, to the second.
  virtual LocalDateTime Local() = 0;
  // The processor's time-stamp counter (a monotonic nanosecond clock where
  // the processor has none).
  virtual uint64_t TimeStamp() = 0;
};

// The clocks of the running system.
Clock& SystemClock();

// The keyboard of KEY: writes the prompt and reads one line. Throws IoError
// (engine/errors.h) when the streams cannot be used.
class Keyboard {
 public:
  virtual ~Keyboard() = default;
  virtual std::string ReadLine(std::string_view prompt) = 0;
};

// The process's standard output (prompt) and standard input (line).
Keyboard& StdioKeyboard();
// A keyboard for a process without usable standard streams (the window):
// every read is an I/O error.
Keyboard& NoKeyboard();

// How the output commands write numbers: the grouped form of the language
// ("+1,234"), or the plain form for scripts that read the output ("1234").
// The front end owns the setting; the machine only asks.
class OutputStyle {
 public:
  virtual ~OutputStyle() = default;
  virtual bool PlainNumbers() const = 0;
};

// The grouped form, always: the style of a machine whose front end sets none.
const OutputStyle& GroupedOutput();

}  // namespace quelbrim
