/*
 * Binds each built-in name to the routine that carries it out, together with its signature,
 * description and usage text, as constant data fixed at compile time. Signatures read from the top
 * of the DataStack downward, while usage texts read from the bottom up: if0 has "ta" but is typed
 * "a t if0", and its routine takes the text first and then the number. The routines of if0 and for
 * read their operands without testing their kind, so a row's signature has to agree with the order
 * in which its routine pops. Rows are found by name, and names are matched to routines here alone,
 * as with ifl and FifL.
 */
#include "commands/command_table.h"

#include "commands/arithmetic.h"
#include "commands/calendar.h"
#include "commands/control_flow.h"
#include "commands/number_base.h"
#include "commands/number_theory.h"
#include "commands/random_clocks.h"
#include "commands/texts.h"
#include "commands/output.h"
#include "commands/scripts.h"
#include "commands/stack_registers.h"
#include "commands/user_words.h"

namespace quelbrim {
namespace {

// TLA, routine, code, Native, Paracheck, Words, IO. ctu has no routine:
// ExecRPN acts on that name itself and never hands it to Operate.
constexpr CommandEntry kTable[kCommandCount] = {
    {"nop", Fnop, {}, 1, "", "NoOP - do nothing", "nop"},
    {"tix", Ftix, {}, 1, "", "push : P: TIX from $40:$6C; D: mls/55", "tix x"},
    {"mls", Fmls, {}, 1, "", "push MiLliSecs, P:tix*55 D:gettickcount", "mls x"},
    {"cpu", Fcpu, {}, 1, "", "rdtsc - CPU clock cycles", "cpu x"},
    {"err", Ferr, {}, 1, "", "ERRor - do nothing, and fail", "err"},
    {"all", Fall, {}, 1, "", "show ALL q-variables and stack", "all"},
    {"stk", Fstk, {}, 1, "", "show all STacK", "stk"},
    {"var", Fvar, {}, 1, "", "show all q-VARiables", "var"},
    {"cls", Fcls, {}, 1, "", "CLear Stack", "*** cls"},
    {"clq", Fclq, {}, 1, "", "CLear all Q-variables", "clq"},
    {"wln", Fwln, {}, 1, "", "Write LiNe", "wln"},
    {"wrs", Fwrs, {}, 1, "", "WRite Space", "wrs"},
    {"tab", Ftab, {}, 1, "", "write TAB", "tab"},
    {"rdd", Frdd, {}, 1, "a", "RanDom number of n Digits (~ log dist)", "x rdd X"},
    {"rze", Frze, {}, 1, "", "RandomiZE (as Merovan)", "rze"},
    {"rnd", Frnd, {}, 1, "a", "Random Number (as Merovan)", "x rnd x"},
    {"val", Fval, {}, 1, "t", "convert numerical string to VALue", "t val x"},
    {"str", Fstr, {}, 1, "a", "convert numerical value to STRing", "x str s"},
    {"neg", Fneg, {}, 1, "a", "NEGate top of stack", "x neg x"},
    {"abs", Fabs, {}, 1, "a", "ABSolute value of top of stack", "x abs x"},
    {"inc", Finc, {}, 1, "*", "INCrement top of stack or q#-reg", "x inc x"},
    {"dec", Fdec, {}, 1, "*", "DECrement top of stack or q#-reg", "x dec x"},
    {"pop", Fpop, {}, 1, "*", "POP top of stack off", "x pop", true},
    {"dup", Fdup, {}, 1, "*", "DUPlicate top of stack", "x dup x x", true},
    {"fac", Ffac, {}, 1, "a", "push FACtorial", "x fac x"},
    {"srt", Fsrt, {}, 1, "a", "Square RooT, also sets qd,qr", "x srt x"},
    {"len", Flen, {}, 1, "t", "push LENgth of string", "t len n"},
    {"wrt", Fwrt, {}, 1, "*", "WRite Top of stack and pop it", "* wrt"},
    {"wts", Fwts, {}, 1, "*", "Write Top element of Stack", "* wts *"},
    {"wns", Fwns, {}, 1, "a*", "Write N'th of Stack (top=#0)", "* ... n wns * ..."},
    {"shl", Fshl, {}, 1, "aa", "SHift Left, digitwise", "x n shl x"},
    {"shr", Fshr, {}, 1, "aa", "SHift Right, digitwise", "x n shr x"},
    {"min", Fmin, {}, 1, "aa", "MINimum to ToS", "x y min x|y"},
    {"max", Fmax, {}, 1, "aa", "MAXimum to ToS", "x y max x|y"},
    {"cmp", Fcmp, {}, 1, "**", "CoMPare - result in [-1, 0, +1]", "x y cmp x=y"},
    {"mag", Fmag, {}, 1, "aa", "MAGnitude (unsigned) number compare", "x y mag |x|=|y|"},
    {"add", Fadd, {}, 1, "aa", "ADD, sum to ToS & qa", "x y add x+y", true},
    {"sub", Fsub, {}, 1, "aa", "SUBtract, diff to ToS & qs", "x y sub x-y"},
    {"mul", Fmul, {}, 1, "aa", "MULtiply - product to ToS & qm", "x y mul x*y", true},
    {"div", Fdiv, {}, 1, "aa", "DIVide - quot to ToS & qd, rem to qr", "x y div x/y"},
    {"mod", Fmod, {}, 1, "aa", "MODulus - rem to ToS & qr, quot to qd", "x y mod x|y"},
    {"pow", Fpow, {}, 1, "aa", "number to non-negative integer POWer", "x n pow x^n"},
    {"swp", Fswp, {}, 1, "**", "SWaP top two elements of stack", "x y swp y x", true},
    {"oik", Foik, {}, 1, "a*", "roll +n : move n'th of stack to top", "* ... n oik  ... *"},
    {"dig", Fdig, {}, 1, "a*", "push +n : copy n'th of stack to top", "* ... n dig  ... *", true},
    {"kio", Fkio, {}, 1, "a*", "roll -n : move top to n'th of stack", "* ... n kio  ... *"},
    {"def", Fdef, {}, 1, "*q", "DEFine : pop ToS data & /Q#-addr, store", "/Qn * def"},
    {"fed", Ffed, {}, 1, "q*", "reverse DEF : equivalent to swp def", "* /Qn fed"},
    {"cat", Fcat, {}, 1, "tt", "conCATenate two strings", "t t cat t"},
    {"sbs", Fsbs, {}, 1, "aat", "SuBString y chars, starting at x, of t", "t x y sbs t"},
    {"exe", Fexe, {}, 1, "t", "EXEcute a string - subroutine call", "t exe ..."},
    {"for", Ffor, {}, 1, "aat", "FOR z := x to y do (push z, execute t)", "t x y for ..."},
    {"if0", Fif0, {}, 1, "ta", "IF a is 0, execute t", "a t if0 ..."},
    {"no0", Fno0, {}, 1, "ta", "if a NOt 0, execute t", "a t no0 ..."},
    {"ifl", FifL, {}, 1, "ta", "IF a is Less than 0, execute t", "a t ifL ..."},
    {"nol", FnoL, {}, 1, "ta", "if a NOt Less than 0, execute t", "a t noL ..."},
    {"ifg", FifG, {}, 1, "ta", "IF a is Greater than 0, execute t", "a t ifG ..."},
    {"nog", FnoG, {}, 1, "ta", "if a NOt Greater than 0, execute t", "a t noG ..."},
    {"whl", Fwhl, {}, 1, "ta", "WHiLe - pop & execute while ToS<>0", "a t whl"},
    {"ncr", Fncr, {}, 1, "aa", "nCr - combinations of r objects from n", "a a ncr a"},
    {"hcf", Fhcf, {}, 1, "aa", "Highest Common Factor", "a a hcf a"},
    {"#f9", F_f9, {}, 1, "", "Fermat number factorisation tests - F9", "#f9"},
    {"#fn", F_fn, {}, 1, "a", "Fibonacci Number a - 1 1 2 3 5 8 13 ..", "a #fn"},
    {"#pi", F_pi, {}, 1, "aa", "PI by Bailey-Borwein-Plouffe algorithm", "a #pi"},
    {"#sd", F_sd, {}, 1, "a", "Seconds from 0000/03/01 0s to Date", "x #sd y m d h m s"},
    {"#ds", F_ds, {}, 1, "aaaaaa", "Date to Seconds from 0000/03/01 0s", "y m d h m s #ds x"},
    {"#sm", F_sm, {}, 1, "a", "Seconds from 0000/03/01 0s to MJD", "x #sm d"},
    {"#ms", F_ms, {}, 1, "a", "MJD to Seconds from 0000/03/01 0s", "d #ms x"},
    {"#dw", F_dw, {}, 1, "a", "Day of Week (Sun=0), from seconds", "s #dw n"},
    {"#ws", F_ws, {}, 1, "a", "Day of Week (Sun=0) to string", "n #ws t"},
    {"#uf", F_uf, {}, 1, "a", "Unix Fail, seconds from 1970/01/01 0s", "x #uf y m d h m s"},
    {"#sa", F_sa, {}, 1, "aaaaaaa", "Seconds Add, to date", "y m d h m s s #sa y m d h m s"},
    {"#dt", F_dt, {}, 1, "", "push present Date/Time", "#dt y m d h m s"},
    {"#us", F_us, {}, 1, "", "push Unix Start date/time", "#us 1970 1 1 0 0 0"},
    {"#dd", F_dd, {}, 1, "aaaaaaaaaaaa", "Date Difference, in seconds", "y m d h m s y m d h m s #dd"},
    {"#dy", F_dy, {}, 1, "", "Duration to Year2000", "#dy"},
    {"#ge", F_ge, {}, 1, "a", "Gregorian Easter (Claus Tondering)", "y #ge m d"},
    {"#eg", F_eg, {}, 1, "a", "EG Richards' Gregorian Easter", "y #eg m d"},
    {"ctu", nullptr, {}, 1, "", "ConTinUe - skip rest of current RPN", "ctu"},
    {"INS", FINS, {}, 1, "ttttt", "TLA RPN-code Paracheck Words I/O INS", "t t t t t INS"},
    {"OUT", FOUT, {}, 1, "t", "file/device name for RPN OUTput", "t OUT"},
    {"KEY", FKEY, {}, 1, "", "KEY - read rpn line from keyboard", "KEY ..."},
    {"SCR", FSCR, {}, 1, "t", "SCRipt - read rpn file named at ToS", "t SCR ..."},
    {"bas", Fbas, {}, 1, "a", "change number BASe (incl. stk,regs)", "x bas"},
    {"try", Ftry, {}, 1, "", "used for testing", "? try ?"},
    {"pip", Fpip, {}, 1, "", "just PIP the speaker - ^G", "pip"},
    {"hlt", Fhlt, {}, 1, "", "HaLT - kill the Merovan/Quintel program", "hlt"},
};

}  // namespace

// The span views the constant array itself, so nothing is copied, the call cannot fail and
// pointers to rows stay valid for the whole run. Its length comes from the array's bound, not from
// the rows written: with a bound of 87, an 88th row would not compile, whereas 86 rows would still
// give a span of 87 whose last entry has no row behind it. Adding or removing a command therefore
// means changing kCommandCount too, and keeping the command reference in step, since its entries
// follow this order. The self-organising CommandList changes its own order as commands run, but
// the order here stays as written.
std::span<const CommandEntry> CommandTable() { return kTable; }

}  // namespace quelbrim
