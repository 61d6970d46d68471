// The system's clocks and keyboards behind the interfaces of rpn/platform.h.
#include "rpn/platform.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define QB_HAS_TSC 1
#endif

#include "console/text_file.h"
#include "engine/errors.h"

namespace quelbrim {
namespace {

// Backs the machine's clock, keyboard and number style with the operating system, through classes
// that callers see only as references to their interfaces. The objects keep no data between calls.
// Each accessor at the end builds its object on first use and hands out the same one afterwards,
// so callers hold references and own nothing.
timespec Now(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return ts;
}

// The fraction is cut, not rounded: 2 s and 1,999,999 ns give 2001.
uint64_t Millis(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

class SystemClockImpl final : public Clock {
 public:
  uint32_t TickCount() override {
#ifdef CLOCK_BOOTTIME
    timespec ts{};
    // On Linux this clock also counts time spent suspended, which CLOCK_MONOTONIC leaves out. The
    // cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return static_cast<uint32_t>(Millis(ts));
#endif
    return static_cast<uint32_t>(Millis(Now(CLOCK_MONOTONIC)));
  }

  uint32_t UtcMillisOfDay() override {
    timespec ts = Now(CLOCK_REALTIME);
    // Unix time gives each day 86400 seconds, so the remainder is the time since UTC midnight:
    // 90061 leaves 3661.
    uint64_t seconds_of_day = static_cast<uint64_t>(ts.tv_sec) % 86400u;
    return static_cast<uint32_t>(seconds_of_day * 1000u +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
  }

  LocalDateTime Local() override {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
            local.tm_hour,        local.tm_min,     local.tm_sec};
  }

  uint64_t TimeStamp() override {
#ifdef QB_HAS_TSC
    return __rdtsc();
#else
    timespec ts = Now(CLOCK_MONOTONIC);
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000u + static_cast<uint64_t>(ts.tv_nsec);
#endif
  }
};

// Writes the prompt to standard output and reads one line from standard
// input, as every text line is read (console/text_file.h).
class StdioKeyboardImpl final : public Keyboard {
 public:
  std::string ReadLine(std::string_view prompt) override {
    // The flush makes a buffered prompt visible before the read blocks.
    if (std::fwrite(prompt.data(), 1, prompt.size(), stdout) != prompt.size() ||
        std::fflush(stdout) != 0) {
      throw IoError("KEY: writing the prompt failed", errno);
    }
    LineReader reader(stdin);
    std::string line;
    if (reader.Next(line)) return line;
    // End of file sticks to the stream; clearing it lets a later KEY read again.
    std::clearerr(stdin);
    if (reader.Failed()) throw IoError("KEY: reading the keyboard line failed", reader.ErrorNumber());
    throw IoError("KEY: end of the standard input", 0);
  }
};

class NoKeyboardImpl final : public Keyboard {
 public:
  std::string ReadLine(std::string_view) override {
    throw IoError("KEY: no standard input and output streams", EBADF);
  }
};

class GroupedOutputImpl : public OutputStyle {
 public:
  bool PlainNumbers() const override { return false; }
};

}  // namespace

Clock& SystemClock() {
  static SystemClockImpl clock;
  return clock;
}

Keyboard& StdioKeyboard() {
  static StdioKeyboardImpl keyboard;
  return keyboard;
}

Keyboard& NoKeyboard() {
  static NoKeyboardImpl keyboard;
  return keyboard;
}

const OutputStyle& GroupedOutput() {
  static const GroupedOutputImpl style;
  return style;
}

}  // namespace quelbrim
