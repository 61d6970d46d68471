#include "commands/random_clocks.h"
#include "rpn/routine_support.h"

#include <string>
#include <string_view>

namespace quelbrim {
namespace {

constexpr int32_t kLargestRange = 65535;

// The top number as a range for rnd and rdd: false with `conversion_failure`
// when it is no 32-bit integer, with `range_failure` when outside 0..65535.
bool TopRange(Machine& m, const DataStack& stack, std::string_view conversion_failure,
              std::string_view range_failure, uint32_t& n) {
  int32_t value = 0;
  if (!m.engine().AtoL(NumOf(stack->D.Num), value)) return Fail(m, conversion_failure);
  if (value < 0 || value > kLargestRange) return Fail(m, range_failure);
  n = static_cast<uint32_t>(value);
  return true;
}

// The generator's next value below n; advances the machine's seed.
uint32_t NextRandom(Machine& m, uint32_t n) {
  uint32_t seed = m.Seed();
  uint32_t value = RandomBelow(seed, n);
  m.SetSeed(seed);
  return value;
}

// Fills a fresh record with room for `room` digits: a random sign, a random
// digit count below `room`, then the digits from the least significant up,
// each below the current base.
void RandomDigits(Machine& m, BigNum* record, uint32_t room) {
  record->Sg = static_cast<int8_t>(2 * static_cast<int>(NextRandom(m, 2)) - 1);
  record->Sz = static_cast<int32_t>(NextRandom(m, room));
  uint8_t* digit = Ar(record);
  for (int32_t i = 1; i <= record->Sz; ++i) {
    digit[i] = static_cast<uint8_t>(NextRandom(m, m.engine().Base()));
  }
  Engine::Trim(record);
}

// Pushes an unsigned 32-bit value, which may exceed the signed range.
bool PushUnsigned(Machine& m, DataStack& stack, uint32_t value) {
  return m.PushNumber(stack, [&](BigNum*& out) {
    return m.engine().S10toA(std::to_string(value), out);
  });
}

// Holds a register's record aside while code that overwrites the register
// runs, and puts it back however the code ends.
class RegisterAside {
 public:
  RegisterAside(Machine& m, Qreg slot) : m_(m), slot_(slot), saved_(m.TakeRegister(slot)) {}
  ~RegisterAside() { m_.PutRegister(slot_, saved_); }
  RegisterAside(const RegisterAside&) = delete;
  RegisterAside& operator=(const RegisterAside&) = delete;

 private:
  Machine& m_;
  Qreg slot_;
  BigNum* saved_;
};

}  // namespace

uint32_t RandomBelow(uint32_t& seed, uint32_t n) {
  seed = seed * 134775813u + 1u;
  return static_cast<uint32_t>((static_cast<uint64_t>(seed) * n) >> 32);
}

bool Frze(Machine& m, DataStack&) {
  m.SetSeed(m.clock().UtcMillisOfDay());
  return true;
}

bool Frnd(Machine& m, DataStack& stack) {
  uint32_t n = 0;
  if (!TopRange(m, stack, " in Frnd,", " rnd: arg error,", n)) return false;
  auto r = static_cast<int32_t>(NextRandom(m, n));
  if (!m.engine().LtoA(r, stack->D.Num)) return Fail(m, " in Frnd,");
  return true;
}

bool Frdd(Machine& m, DataStack& stack) {
  uint32_t n = 0;
  if (!TopRange(m, stack, " in Frdd,", " rdd: arg error,", n)) return false;
  uint32_t room = NextRandom(m, n);
  OwnedNum record(m.engine());
  if (!m.engine().Garr(record.handle(), static_cast<int32_t>(room) + Sfix)) {
    return Fail(m, " in Frdd,");
  }
  RandomDigits(m, record.get(), room);
  if (!m.engine().Farr(stack->D.Num)) return Fail(m, " in Frdd,");
  stack->D.Num = record.Release();
  return true;
}

bool Fmls(Machine& m, DataStack& stack) {
  auto ticks = static_cast<int32_t>(m.clock().TickCount());
  if (!m.PushLongint(ticks, stack)) return Fail(m, " in Fmls,");
  return true;
}

bool Ftix(Machine& m, DataStack& stack) {
  auto ticks = static_cast<int32_t>(m.clock().TickCount());
  if (!m.PushLongint(ticks / 55, stack)) return Fail(m, " in Ftix,");
  return true;
}

bool Fcpu(Machine& m, DataStack& stack) {
  uint64_t counter = m.clock().TimeStamp();
  RegisterAside sum(m, QA);
  RegisterAside product(m, QM);
  if (!PushUnsigned(m, stack, static_cast<uint32_t>(counter)) ||
      !PushUnsigned(m, stack, static_cast<uint32_t>(counter >> 32)) ||
      !m.ExecRPN("4294967296 mul add", stack)) {
    return Fail(m, " in Fcpu2,");
  }
  return true;
}

}  // namespace quelbrim
