// The window's own fixed texts: the caption banner, the first Console lines
// and the help text. The contact address is the build setting QB_CONTACT.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace quelbrim::ui {

inline constexpr std::string_view kContact = QB_CONTACT;

// The caption until the first paint.
inline constexpr std::string_view kDesignCaption = "Form1";

inline std::string CaptionBanner() {
  return std::string("QUELBRIM   Olvek integer RPN calculator    ") +
         std::string(kContact) + " >= 2000-02-18";
}

// The three lines the first paint puts into an empty Console; the last one
// is the line that Console writing extends.
inline std::array<std::string, 3> ConsoleBanner() {
  return {std::string("Uses DORNAX: ") + std::string(kContact) + " >= 2000-02-18",
          " compiled with Harbek Quintel.", ""};
}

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

}  // namespace quelbrim::ui
