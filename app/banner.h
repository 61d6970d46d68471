// The calculator's banner: the window caption (also the terminal's first
// line) and the two lines that open an empty Console. The contact address is
// the build setting QB_CONTACT.
#pragma once

#include <string>

#include "console/console.h"

namespace quelbrim {

std::string CaptionText();
std::string BannerLine1();
std::string BannerLine2();
// Puts the two banner lines and an empty last line (the one Console writing
// extends) into an empty Console; a Console that has lines is left alone.
// True when it added them.
bool AddBanner(Console& console);

}  // namespace quelbrim
