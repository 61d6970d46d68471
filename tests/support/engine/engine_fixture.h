// A fresh engine for a test, with helpers to make numbers from text, to build
// raw (possibly invalid) records, and to read back the lines it wrote.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/text_sink.h"

namespace quelbrim::testing {

// A handle owned by a test: its record is released through the engine when
// the Num goes out of scope.
class Num {
 public:
  explicit Num(Engine& e, BigNum* p = nullptr) : engine_(&e), p_(p) {}
  ~Num() { Reset(); }
  Num(Num&& other) noexcept : engine_(other.engine_), p_(other.p_) { other.p_ = nullptr; }
  Num& operator=(Num&& other) noexcept;
  Num(const Num&) = delete;
  Num& operator=(const Num&) = delete;

  BigNum*& h() { return p_; }
  BigNum* get() const { return p_; }
  operator const BigNum*() const { return p_; }  // NOLINT: reads like a record
  void Reset();

 private:
  Engine* engine_;
  BigNum* p_;
};

// The lines an engine wrote, as the Console would hold them (a test writes
// far fewer than the Console's cap).
class RecordedLines final : public TextSink {
 public:
  void Append(std::string_view text) override;
  void NewLine() override { lines_.emplace_back(); }
  const std::vector<std::string>& Lines() const { return lines_; }
  void Clear() { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

class EngineTest : public ::testing::Test {
 protected:
  // Sets the base and remakes Ten, as the base command does.
  void UseBase(int base);
  // A number from text in the current base (StoA) or in decimal (S10toA).
  Num N(std::string_view text);
  Num D(std::string_view decimal);
  // An empty handle owned by the test.
  Num Empty() { return Num(engine_); }
  // A record with the given fields, digits given most significant first;
  // `bytes` defaults to Sfix + the number of digits, and only the digits the
  // block has room for are stored.
  Num Raw(int8_t sg, int32_t sz, const std::vector<uint8_t>& digits_msd_first,
          int32_t bytes = -1);
  std::string G(const BigNum* p) const { return engine_.GroupedForm(p); }

  // The Console's lines joined with '\n'; and a clean Console.
  std::string ConsoleText() const;
  void ClearConsole() { console_.Clear(); }

  RecordedLines console_;
  Engine engine_{console_};
};

}  // namespace quelbrim::testing
