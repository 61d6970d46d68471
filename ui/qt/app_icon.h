// The window's icon, drawn by the program itself (the desktop file names an
// SVG icon too, which not every desktop reads for a running window).
#pragma once

#include <QIcon>

namespace quelbrim::ui {

// The icon at 16 to 128 pixels.
QIcon AppIcon();

}  // namespace quelbrim::ui
