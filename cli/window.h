// How quelbrim reaches the window. The window is a program of its own,
// quelbrim-gui (built from ui/ when Qt is found), which lies beside quelbrim
// in the build folder and in the installed bin folder: quelbrim replaces
// itself by it, without arguments, when the window is wanted, so that batch
// and terminal runs never load Qt.
#pragma once

#include <string>

namespace quelbrim::cli {

// Whether a display is there for a window (DISPLAY or WAYLAND_DISPLAY set).
bool DisplayAvailable();
// The window program beside this executable, or an empty text when this
// build has none.
std::string WindowProgram();
// Replaces this process by the window program `path`. Returns only when
// that fails, with the reason.
std::string StartWindow(const std::string& path);

}  // namespace quelbrim::cli
