// The outside world of a calculator made for a test or a fuzz run: a clock
// that reads what the test sets, and a keyboard that hands out prepared
// lines for KEY.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/errors.h"
#include "rpn/platform.h"

namespace quelbrim::testing {

// Never moves: each reading is the field the test sets. The defaults are a
// leap day at 12:34:56.789.
class FixedClock final : public Clock {
 public:
  FixedClock() = default;
  explicit FixedClock(LocalDateTime now) : local(now) {}
  uint32_t TickCount() override { return ticks; }
  uint32_t UtcMillisOfDay() override { return utc_millis; }
  LocalDateTime Local() override { return local; }
  uint64_t TimeStamp() override { return stamp; }

  uint32_t ticks = 4'321u;
  uint32_t utc_millis = 45'296'789u;  // 12:34:56.789
  LocalDateTime local{2024, 2, 29, 12, 34, 56};
  uint64_t stamp = 0x0123'4567'89AB'CDEFull;
};

// KEY's keyboard: records every prompt, then answers with `read` when set,
// else with the next of `lines`, else with `repeat` when set; with nothing
// left it fails as a closed standard input does (IoError).
class ScriptedKeyboard final : public Keyboard {
 public:
  std::string ReadLine(std::string_view prompt) override {
    prompts.emplace_back(prompt);
    if (read) return read();
    if (!lines.empty()) {
      std::string line = std::move(lines.front());
      lines.pop_front();
      return line;
    }
    if (repeat) return *repeat;
    throw IoError("no more lines", 0);
  }

  std::deque<std::string> lines;
  std::optional<std::string> repeat;
  std::function<std::string()> read;
  std::vector<std::string> prompts;
};

}  // namespace quelbrim::testing
