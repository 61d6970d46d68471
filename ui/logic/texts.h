// The window's own fixed texts: the design caption, the help text, the
// design texts of the views, and the texts of a running line and of the
// window's refusals. The banner is the application's (app/banner.h).
#pragma once

#include <array>
#include <string_view>

namespace quelbrim::ui {

// The caption until the first paint.
inline constexpr std::string_view kDesignCaption = "Form1";

inline constexpr std::string_view kHelpText =
    "There is no Help.\r\n\nIf you find a GUI restriction, consider using "
    "DORNAX for DOS.";

// The design texts of the views, shown until the first line is executed.
inline constexpr std::array<std::string_view, 4> kStackDesignLines = {
    "x", "y", "z", "..."};
inline constexpr std::array<std::string_view, 16> kRegMemoDesignLines = {
    "Add", "Subtract", "Multiply", "Divide", "Remainder", "Power",
    "Q0",  "Q1",       "Q2",       "Q3",     "Q4",        "Q5",
    "Q6",  "Q7",       "Q8",       "Q9"};
inline constexpr std::array<std::string_view, 17> kRichEditDesignLines = {
    "a", "s", "m", "d", "r", "p", "0", "1", "2",
    "3", "4", "5", "6", "7", "8", "9", ""};

// The window's sizes: the design size and the size every activation sets.
inline constexpr int kDesignLeft = 255;
inline constexpr int kDesignTop = 111;
inline constexpr int kDesignWidth = 800;
inline constexpr int kDesignHeight = 693;
inline constexpr int kActiveWidth = 800;
inline constexpr int kActiveHeight = 600;

// While a line runs: the captions of the Enter buttons and their hints.
inline constexpr std::string_view kStopCaption = "Stop";
inline constexpr std::string_view kStopHint = "Stop the running line (Esc)";

// Refusals of the window's own (the machine never sees these lines).
inline constexpr std::string_view kBusyText =
    "A line is running. Stop it (Esc) or wait until it has ended, then try again.";
inline constexpr std::string_view kNotRunText = "The line was not run.";

}  // namespace quelbrim::ui
