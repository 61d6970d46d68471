// The base change of one number by the subquadratic conversion of the limb
// layer; the base command uses it for the numbers long enough to pay.
#include <cstring>
#include <vector>

#include "engine/engine.h"
#include "engine/internal/fast_paths.h"

namespace quelbrim {

bool Engine::ConversionPays(int32_t n) const {
  return internal::UseFastConvert(thresholds_.record, n);
}

bool Engine::ConvertFrom(const uint8_t* digits, int32_t n, uint8_t from, BigNum*& out) {
  std::vector<uint8_t> converted;
  switch (internal::FastConvert(*this, digits, n, from, converted)) {
    case internal::FastOutcome::kDone:
      break;
    case internal::FastOutcome::kInterrupted:
      Say(kInterruptText);
      return false;
    default:
      Say(" Heap: in ConvertFrom,");
      return false;
  }
  // The same refusal as the multiplications of a conversion by Horner's rule.
  if (converted.size() > static_cast<std::size_t>(imax)) {
    Say(" Times: OverSize,");
    return false;
  }
  const auto size = static_cast<int32_t>(converted.size());
  BigNum* record = nullptr;
  if (!Garr(record, size + Sfix)) {
    Say(" in ConvertFrom,");
    return false;
  }
  record->Sg = size > 0 ? 1 : 0;
  record->Sz = size;
  std::memcpy(Digits(record), converted.data(), converted.size());
  out = record;
  return true;
}

}  // namespace quelbrim
