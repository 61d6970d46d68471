// The engine's life cycle and its number-base state: Base, the digit
// alphabet, the accepted characters and the constant Ten.
#include "engine/engine.h"
#include "engine/errors.h"
#include "engine/limbs/workers.h"

namespace quelbrim {

namespace {
constexpr char kDigitCharacters[] = "0123456789ABCDEF";
// Marks the alphabet entries at and above the base: matches no digit character.
constexpr char kUnusedDigit = static_cast<char>(237);
}  // namespace

Engine::Engine(TextSink& sink)
    : sink_(sink), workers_(std::make_unique<limbs::Workers>(limbs::DefaultThreads())) {
  SetAlphabet();
  // Without Ten no decimal number can be read: the calculator cannot start.
  // The trail of the failure is on the sink.
  if (!MakeTen()) throw RunTimeError("cannot make the number ten");
}

Engine::~Engine() { (void)Farr(ten_); }

void Engine::SetThreads(unsigned threads) { workers_->SetThreads(threads); }

void Engine::SetBase(uint8_t base) {
  // The byte arithmetic needs 2 <= Base <= 16; other values are refused.
  if (base < 2 || base > 16) return;
  base_ = base;
  SetAlphabet();
}

void Engine::SetAlphabet() {
  ++conversion_epoch_;
  digit_set_.reset();
  digit_set_.set(static_cast<uint8_t>(','));
  for (int i = 0; i < 16; ++i) alphabet_[i] = kDigitCharacters[i];
  for (int i = 0; i < base_; ++i) digit_set_.set(static_cast<uint8_t>(alphabet_[i]));
  for (int i = base_; i < 16; ++i) alphabet_[i] = kUnusedDigit;
}

char Engine::DigitChar(uint8_t d) const { return d < base_ ? alphabet_[d] : '?'; }

bool Engine::MakeTen() {
  ++conversion_epoch_;
  return LtoA(10, ten_);
}

}  // namespace quelbrim
