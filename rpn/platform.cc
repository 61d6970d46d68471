// The system's clocks and keyboards behind the interfaces of rpn/platform.h.
#include "rpn/platform.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#define QB_HAS_TSC 1
#endif

#include "engine/errors.h"

namespace quelbrim {
namespace {

constexpr std::size_t kLineLimit = 255;

timespec Now(clockid_t id) {
  timespec ts{};
  clock_gettime(id, &ts);
  return ts;
}

uint64_t Millis(const timespec& ts) {
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

class SystemClockImpl final : public Clock {
 public:
  uint32_t TickCount() override {
#ifdef CLOCK_BOOTTIME
    timespec ts{};
    if (clock_gettime(CLOCK_BOOTTIME, &ts) == 0) return static_cast<uint32_t>(Millis(ts));
#endif
    return static_cast<uint32_t>(Millis(Now(CLOCK_MONOTONIC)));
  }

  uint32_t UtcMillisOfDay() override {
    timespec ts = Now(CLOCK_REALTIME);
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
// input: at most 255 characters are kept, the rest of the line is skipped,
// and the line end (LF, with a CR before it) is dropped.
class StdioKeyboardImpl final : public Keyboard {
 public:
  std::string ReadLine(std::string_view prompt) override {
    if (std::fwrite(prompt.data(), 1, prompt.size(), stdout) != prompt.size() ||
        std::fflush(stdout) != 0) {
      throw IoError("KEY: writing the prompt failed", errno);
    }
    std::string line;
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF && c != '\n') {
      any = true;
      if (line.size() < kLineLimit + 1) line += static_cast<char>(c);
    }
    if (c == EOF && std::ferror(stdin) != 0) {
      int code = errno;
      std::clearerr(stdin);
      throw IoError("KEY: reading the keyboard line failed", code);
    }
    if (c == EOF && !any) {
      std::clearerr(stdin);
      throw IoError("KEY: end of the standard input", 0);
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kLineLimit) line.resize(kLineLimit);
    return line;
  }
};

class NoKeyboardImpl final : public Keyboard {
 public:
  std::string ReadLine(std::string_view) override {
    throw IoError("KEY: no standard input and output streams", EBADF);
  }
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

}  // namespace quelbrim
