// The engine's life cycle and its number-base state: Base, the digit
// alphabet, the accepted characters and the constant Ten.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/engine.h"

namespace quelbrim {

namespace {
constexpr char kDigitCharacters[] = "0123456789ABCDEF";
// Marks the alphabet entries at and above the base: matches no digit character.
constexpr char kUnusedDigit = static_cast<char>(237);
}  // namespace

Engine::Engine(Console& console) : console_(console) {
  SetAlphabet();
  if (!MakeTen()) {
    // Without Ten no decimal number can be read: the calculator cannot start.
    std::string trail(console_.LastLine());
    std::fprintf(stderr, "quelbrim: cannot make the number ten:%s\n", trail.c_str());
    std::exit(EXIT_FAILURE);
  }
}

Engine::~Engine() { (void)Farr(ten_); }

void Engine::SetBase(uint8_t base) {
  // The byte arithmetic needs 2 <= Base <= 16; other values are refused.
  if (base < 2 || base > 16) return;
  base_ = base;
  SetAlphabet();
}

void Engine::SetAlphabet() {
  digit_set_.reset();
  digit_set_.set(static_cast<uint8_t>(','));
  for (int i = 0; i < 16; ++i) alphabet_[i] = kDigitCharacters[i];
  for (int i = 0; i < base_; ++i) digit_set_.set(static_cast<uint8_t>(alphabet_[i]));
  for (int i = base_; i < 16; ++i) alphabet_[i] = kUnusedDigit;
}

char Engine::DigitChar(uint8_t d) const { return d < base_ ? alphabet_[d] : '?'; }

bool Engine::MakeTen() { return LtoA(10, ten_); }

}  // namespace quelbrim
