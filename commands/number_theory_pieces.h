// The pieces of the procedures that are also computed natively
// (commands/native_procedures.h): the texts the routines run when they run
// their pieces, and the texts that the failure trails of the native routines
// show. Every blank is part of the code.
#pragma once

#include <string_view>

namespace quelbrim {

// x! by a for loop over 1..x (1 for every x below 2).
inline constexpr std::string_view kPiecesFac[] = {
    "1 (mul) 1 3 oik for",
};

// n! div (r! (n-r)!), floored: the remainder goes to QR.
inline constexpr std::string_view kPiecesNcr[] = {
    "swp dup fac  2 oik dup fac  3 oik 2 oik sub fac  mul div",
};

// The smaller value on top, then Euclid's algorithm with floored mod.
inline constexpr std::string_view kPiecesHcf[] = {
    "dup 2 oik dup 3 oik sub (swp) nol (dup 2 kio mod) whl pop",
};

// F(a-1) and F(a), from the pair 0 1 by a loop over 2..a.
inline constexpr std::string_view kPiecesFn[] = {
    "0 1 (pop dup 2 oik add) 2 4 oik for",
};

// The texts of the loops' passes, as the loops run them.
inline constexpr std::string_view kFacPass = "mul";
inline constexpr std::string_view kFnPass = "pop dup 2 oik add";
static_assert(kPiecesFac[0].find("(mul)") != std::string_view::npos);
static_assert(kPiecesFn[0].find("(pop dup 2 oik add)") != std::string_view::npos);

}  // namespace quelbrim
