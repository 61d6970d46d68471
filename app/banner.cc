/*
 * Builds the caption and banner strings on each call, ending both dated ones with one shared
 * suffix, and writes the banner lines to a Console.
 */
#include "app/banner.h"

#include <string_view>

namespace quelbrim {
namespace {

constexpr std::string_view kBannerDate = " >= 2000-02-18";

}  // namespace

std::string CaptionText() {
  return std::string("QUELBRIM   Olvek integer RPN calculator    ") + QB_CONTACT +
         std::string(kBannerDate);
}

std::string BannerLine1() {
  return std::string("Uses DORNAX: ") + QB_CONTACT + std::string(kBannerDate);
}

std::string BannerLine2() { return " compiled with Harbek Quintel."; }

bool AddBanner(Console& console) {
  // With the three lines in place, a second call stops here.
  if (console.LineCount() != 0) return false;
  console.AddLine(BannerLine1());
  console.AddLine(BannerLine2());
  console.AddLine("");
  return true;
}

}  // namespace quelbrim
