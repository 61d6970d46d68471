/*
 * Holds the reference text of the built-in commands as constant data and hands it out in read-only
 * form. Each row ties a name to a family, an explanation, an example and the output of that
 * example. A reader can take the families in order, ask for the heading of each, and pick the rows
 * that carry that family, or go straight to one row by its name. Nothing is built or changed at
 * run time, so no call has to come before another, and the spans, headings and row pointers stay
 * valid for the whole run.
 */
#include "commands/command_reference.h"

#include <array>

#include "commands/command_table.h"

namespace quelbrim {
namespace {

using F = Family;

// The order here is the order in which Families hands the groups out, and it does not depend on
// the order of the rows in kReference. The array takes its length from this list, so a new family
// needs no count to be changed. It does need an entry here and a case in FamilyName: a family left
// out here would still compile, but its rows would not turn up for a reader who walks the table
// family by family.
constexpr std::array kFamilies = {F::kStack,        F::kArithmetic, F::kControl,
                                  F::kTexts,        F::kOutput,     F::kBase,
                                  F::kRandomClocks, F::kCalendar,   F::kNumberTheory,
                                  F::kScripts};

// TLA, family, explanation, example, output [, varies, keyboard, file].
constexpr CommandReference kReference[] = {
    {"nop", F::kStack,
     "Does nothing and succeeds: a place holder, for instance as the text of a branch that is "
     "to do nothing.",
     "1 nop wrt", "+1 \n"},
    {"tix", F::kRandomClocks,
     "Pushes the system's millisecond tick count divided by 55: the 55-millisecond ticks of "
     "the first PC clocks.",
     "tix wrt", "+12,345 \n", true},
    {"mls", F::kRandomClocks,
     "Pushes the milliseconds since the system started, as a signed 32-bit count (negative "
     "after about 24.9 days). Two readings around some work time it: mls ... mls swp sub.",
     "mls wrt", "+123,456,789 \n", true},
    {"cpu", F::kRandomClocks,
     "Pushes the processor's time-stamp counter, a cycle count that grows with every call. "
     "QA and QM are left as they were.",
     "cpu wrt", "+1,234,567,890,123 \n", true},
    {"err", F::kStack,
     "Does nothing and fails, so the line stops there with its trail: the way to abandon a "
     "run from inside code, for instance in a conditional.",
     "1 wrt err 2 wrt", "+1  Ferr!, fail in\n** '1 wrt err 2 wrt' **\n**           ^ \n"},
    {"all", F::kStack,
     "Lists the Q-variables q0 to q9, the result registers qa qs qm qd qr qp and the stack, "
     "numbers in the short form (the letters a, t, q of the window's views are the Sorts: "
     "number, text, Qvar name).",
     "/q1 (hi) def 12345 all",
     " q[0..9] : 0 hi 0 0 0 0 0 0 0 0 \r\n q asmdrp: 0 0 0 0 0 0 \n Stack: top +1.2e4 end\n"},
    {"stk", F::kStack,
     "Lists the stack from the top down. Numbers stand in the short form: sign, first digit, "
     "the second digit after a point, e and the count of further digits; each text is "
     "followed by one blank.",
     "12345 (abc) /q1 stk", " Stack: top /q1 abc +1.2e4 end\n"},
    {"var", F::kStack,
     "Lists q0 to q9, then on a line of its own the result registers qa qs qm qd qr qp, in "
     "the short form.",
     "/q3 42 def 7 2 div var",
     " q[0..9] : 0 0 0 +4.2e1 0 0 0 0 0 0 \r\n q asmdrp: 0 0 0 +3 +1 0 \n"},
    {"cls", F::kStack, "Empties the stack.", "1 2 3 cls stk", " Stack: top  <empty> end\n"},
    {"clq", F::kStack, "Sets every Q-variable and every result register to zero.",
     "/q1 5 def 2 3 add clq q1 wrt qa wrt", "0 0 \n"},
    {"wln", F::kOutput, "Ends the Console line: what is written next starts a new one.",
     "1 wrt wln 2 wrt", "+1 \n+2 \n"},
    {"wrs", F::kOutput, "Writes one blank.", "1 wts wrs 2 wrt", "+1  +2 \n"},
    {"tab", F::kOutput, "Writes one tab character.", "(a) wrt tab (b) wrt", "a\tb\n"},
    {"rdd", F::kRandomClocks,
     "Replaces n (0 to 65535) by a random number of at most n-2 digits in the current base, "
     "of either sign; its length is drawn twice, so short numbers come far more often than "
     "long ones. A fresh calculator draws the same sequence every time until rze.",
     "40 rdd wrt", "0 \n"},
    {"rze", F::kRandomClocks,
     "Seeds the random generator from the time of day (the milliseconds since midnight UTC), "
     "so that rnd and rdd draw another sequence in every run.",
     "rze 60000 rnd wrt", "+12,345 \n", true},
    {"rnd", F::kRandomClocks,
     "Replaces n (0 to 65535) by a random number from 0 to n-1, from a linear congruential "
     "generator. Without rze a fresh calculator draws the same sequence every time.",
     "10 rnd wrt 10 rnd wrt 10 rnd wrt", "0 0 +8 \n"},
    {"val", F::kTexts,
     "Replaces a text by the number it spells in the current base: digits (letters in either "
     "case), commas anywhere, a sign first.",
     "(-1,234) val 1 add wrt", "-1,233 \n"},
    {"str", F::kTexts,
     "Replaces a number by its grouped form as a text: sign, digits, a comma between groups "
     "of three. Numbers of more than 191 digits do not fit in the 255 characters of a text.",
     "1234567 str (!) cat wrt", "+1,234,567!\n"},
    {"neg", F::kArithmetic, "Changes the sign of the number on top.", "5 neg wrt", "-5 \n"},
    {"abs", F::kArithmetic, "Makes the number on top non-negative.", "-5 abs wrt", "+5 \n"},
    {"inc", F::kStack,
     "Adds one to the number on top; given a Qvar name instead, adds one to the number in "
     "that Q-variable and pops the name (nothing is pushed).",
     "/q1 41 def /q1 inc q1 wrt 9 inc wrt", "+42 +10 \n"},
    {"dec", F::kStack,
     "Takes one from the number on top, or from the number in the Q-variable a Qvar name "
     "names (the name is popped).",
     "0 dec wrt", "-1 \n"},
    {"pop", F::kStack, "Removes the top of the stack.", "1 2 pop wrt", "+1 \n"},
    {"dup", F::kStack, "Pushes a copy of the top of the stack.", "7 dup mul wrt", "+49 \n"},
    {"fac", F::kNumberTheory,
     "Replaces x by its factorial x! (1 for every x below 2), computed in RPN as 1 (mul) 1 "
     "3 oik for; QM holds it too.",
     "30 fac wrt", "+265,252,859,812,191,058,636,308,480,000,000 \n"},
    {"srt", F::kArithmetic,
     "Replaces x (not negative) by its integer square root, the largest number whose square "
     "does not exceed x; QD gets the root, QR the remainder x - root*root.",
     "10 srt wrt qr wrt", "+3 +1 \n"},
    {"len", F::kTexts, "Replaces a text by its length (0 to 255).", "(hello) len wrt",
     "+5 \n"},
    {"wrt", F::kOutput,
     "Writes the top of the stack and pops it: a number in the grouped form and one blank, a "
     "text as it is (no blank), a Qvar name and one blank.",
     "12345 wrt (abc) wrt", "+12,345 abc\n"},
    {"wts", F::kOutput, "Writes the top of the stack as wrt does and leaves it there.",
     "7 wts 1 add wrt", "+7 +8 \n"},
    {"wns", F::kOutput,
     "Pops n, then writes the Datum at depth n (the top is #0) as wrt does; the stack keeps "
     "it.",
     "5 6 7 2 wns", "+5 \n"},
    {"shl", F::kArithmetic,
     "Shifts x left by n digits of the current base: x times base to the power n.",
     "123 2 shl wrt", "+12,300 \n"},
    {"shr", F::kArithmetic,
     "Drops the n lowest digits of x: x divided by base to the power n, truncated toward "
     "zero (where div takes the floor).",
     "-17 1 shr wrt", "-1 \n"},
    {"min", F::kArithmetic, "Leaves the smaller of two numbers.", "3 5 min wrt", "+3 \n"},
    {"max", F::kArithmetic, "Leaves the larger of two numbers.", "3 5 max wrt", "+5 \n"},
    {"cmp", F::kArithmetic,
     "Compares two numbers (by value) or two texts (character codes from the left, a "
     "prefix before the longer text) and leaves -1, 0 or +1 for below, equal, above. A "
     "number and a text do not compare.",
     "(abc) (abd) cmp wrt 3 3 cmp wrt", "-1 0 \n"},
    {"mag", F::kArithmetic,
     "Compares the magnitudes of two numbers, signs ignored: -1, 0 or +1.", "-5 3 mag wrt",
     "+1 \n"},
    {"add", F::kArithmetic, "Adds the two numbers on top; the sum goes to QA too.",
     "2 3 add wrt qa wrt", "+5 +5 \n"},
    {"sub", F::kArithmetic, "x y sub leaves x-y; the difference goes to QS too.",
     "2 3 sub wrt", "-1 \n"},
    {"mul", F::kArithmetic, "Multiplies the two numbers on top; the product goes to QM too.",
     "-4 25 mul wrt", "-100 \n"},
    {"div", F::kArithmetic,
     "Floored division: x y div leaves the quotient (x/y rounded down) and puts it in QD; "
     "the remainder, zero or of the sign of y, goes to QR, so that x = qd*y + qr.",
     "7 -2 div wrt qr wrt", "-4 -1 \n"},
    {"mod", F::kArithmetic,
     "The same division as div, leaving the remainder (QR) instead of the quotient (QD).",
     "-7 2 mod wrt qd wrt", "+1 -4 \n"},
    {"pow", F::kArithmetic,
     "x n pow leaves x to the power n (n not negative, 0 pow 0 is 1); QP holds it too.",
     "2 100 pow wrt", "+1,267,650,600,228,229,401,496,703,205,376 \n"},
    {"swp", F::kStack, "Exchanges the two Datums on top.", "1 2 swp wrt wrt", "+1 +2 \n"},
    {"oik", F::kStack,
     "Pops n, then moves the Datum at depth n (the top is #0) up to the top: 1 oik is swp.",
     "(a) (b) (c) 2 oik stk", " Stack: top a c b end\n"},
    {"dig", F::kStack,
     "Replaces n on top by a copy of the Datum at depth n below it: 0 dig is dup.",
     "(a) (b) (c) 2 dig stk", " Stack: top a c b a end\n"},
    {"kio", F::kStack,
     "Pops n, then moves the top down to depth n, the inverse of oik: 1 kio is swp.",
     "(a) (b) (c) 2 kio stk", " Stack: top b a c end\n"},
    {"def", F::kStack,
     "Stores the top Datum, of any Sort, in the Q-variable named below it and pops both: "
     "/q1 42 def. q1 then pushes a copy.",
     "/q1 42 def q1 q1 mul wrt", "+1,764 \n"},
    {"fed", F::kStack, "def with the two arguments the other way round: 42 /q1 fed.",
     "42 /q1 fed q1 wrt", "+42 \n"},
    {"cat", F::kTexts,
     "Joins the top text to the end of the text below it; a joined text of more than 255 "
     "characters fails.",
     "(foot) (ball) cat wrt", "football\n"},
    {"sbs", F::kTexts,
     "t x y sbs leaves y characters of t from position x on (counted from 1), fewer where t "
     "ends sooner.",
     "(abcdef) 2 3 sbs wrt", "bcd\n"},
    {"exe", F::kControl,
     "Pops a text and runs it as code on the same stack: the subroutine call of the "
     "language.",
     "21 (2 mul) exe wrt", "+42 \n"},
    {"for", F::kControl,
     "t x y for runs t once for every z from x to y (both included, both fixed at the "
     "start), pushing z before each pass.",
     "0 (add) 1 100 for wrt", "+5,050 \n"},
    {"if0", F::kControl, "a t if0 pops both and runs t when a is zero.",
     "0 ((zero) wrt) if0", "zero\n"},
    {"no0", F::kControl, "a t no0 pops both and runs t when a is not zero.",
     "5 ((not zero) wrt) no0", "not zero\n"},
    {"ifl", F::kControl, "a t ifl pops both and runs t when a is less than zero.",
     "-3 ((negative) wrt) ifl", "negative\n"},
    {"nol", F::kControl, "a t nol pops both and runs t when a is not less than zero.",
     "0 ((not negative) wrt) nol", "not negative\n"},
    {"ifg", F::kControl, "a t ifg pops both and runs t when a is greater than zero.",
     "4 ((positive) wrt) ifg", "positive\n"},
    {"nog", F::kControl, "a t nog pops both and runs t when a is not greater than zero.",
     "0 ((not positive) wrt) nog", "not positive\n"},
    {"whl", F::kControl,
     "a t whl pops t, then runs it again and again while the number on top is not zero; t "
     "must leave a number on top each time. The zero that ends the loop stays.",
     "5 (dup wrt dec) whl wrt", "+5 +4 +3 +2 +1 0 \n"},
    {"ncr", F::kNumberTheory,
     "n r ncr leaves the number of ways to choose r things out of n, n!/(r!(n-r)!).",
     "10 3 ncr wrt", "+120 \n"},
    {"hcf", F::kNumberTheory,
     "Leaves the highest common factor of two numbers, by Euclid's algorithm in RPN.",
     "12 18 hcf wrt", "+6 \n"},
    {"#f9", F::kNumberTheory,
     "Computes the ninth Fermat number 2^512+1, checks it against its three prime factors "
     "by multiplying and dividing, and takes its square root nine times, writing every step; "
     "each check writes 0 when the arithmetic is right. Uses q0, q2, q4 to q9.",
     "#f9",
     "F_f9. Store constants: factors N4 N5 N6, N7=F9: \n"
     "Calculate the Ninth Fermat Number, F9, as 2^(2^9)+1\n"
     "...\n"
     "Check Ans=2 - discrepancy is 0 \n"},
    {"#fn", F::kNumberTheory,
     "n #fn leaves the Fibonacci numbers F(n-1) and F(n) (F(1) = F(2) = 1).",
     "10 #fn wrt wrt", "+55 +34 \n"},
    {"#pi", F::kNumberTheory,
     "n s #pi sums the terms 0 to n of the Bailey-Borwein-Plouffe series for pi times s, "
     "writing each running sum on a line; each term adds about 1.2 digits. The sum stays in "
     "q1, the stack keeps nothing.",
     "3 1000000 #pi",
     "F_pi. \n+3,133,334 \n+3,141,423 \n+3,141,587 \n+3,141,592 \n"},
    {"#sd", F::kCalendar,
     "Turns seconds from 0000-03-01 00:00:00 (the proleptic Gregorian calendar, year 0 "
     "before year 1) into a date y m d h m s, writing the steps and the weekday.",
     "63,108,720,000 #sd",
     "F_sd.  Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,108,720,000 \n"
     "...\n"
     " Year: +2,000  Month: +1  Day: +1  Sat  Hrs: 0  Mins: 0  Secs: 0 \n"},
    {"#ds", F::kCalendar,
     "Turns a date y m d h m s into seconds from 0000-03-01 00:00:00, writing the steps. "
     "Days, hours, minutes and seconds out of their range count on (day 32 of January is 1 "
     "February).",
     "2000 1 1 0 0 0 #ds pop",
     "F_ds.  Secs of Day: 0   Day of +1,999 : +307   Days in Date: +730,426 \n"
     " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,108,720,000 \n"},
    {"#sm", F::kCalendar,
     "Turns seconds from 0000-03-01 into the Modified Julian Day (day 0 is 1858-11-17).",
     "58,655,404,800 #sm wrt", "+1 \n"},
    {"#ms", F::kCalendar, "Turns a Modified Julian Day into seconds from 0000-03-01.",
     "0 #ms wrt", "+58,655,318,400 \n"},
    {"#dw", F::kCalendar,
     "Turns seconds from 0000-03-01 into the day of the week, Sunday 0 to Saturday 6.",
     "0 #dw wrt", "+3 \n"},
    {"#ws", F::kCalendar, "Turns a day of the week (Sunday 0) into its name.",
     "6 #ws wrt", "Sat\n"},
    {"#uf", F::kCalendar,
     "Turns UNIX seconds (from 1970-01-01 00:00:00 UTC) into a date y m d h m s, writing the "
     "steps.",
     "2147483647 #uf",
     "F_uf:  +2,147,483,647 seconds from UNIX base Date: F_us.+1,970 +1 +1 0 0 0 \n"
     "...\n"
     " Year: +2,038  Month: +1  Day: +19  Tue  Hrs: +3  Mins: +14  Secs: +7 \n"
     " UTC\n"},
    {"#sa", F::kCalendar,
     "Adds seconds to a date: y m d h m s n #sa leaves the date n seconds later, writing the "
     "steps.",
     "2000 2 28 23 59 50 20 #sa",
     "F_sa.\n"
     "...\n"
     " Year: +2,000  Month: +2  Day: +29  Tue  Hrs: 0  Mins: 0  Secs: +10 \n\n"},
    {"#dt", F::kCalendar, "Pushes the present local date and time, y m d h m s.",
     "#dt wrt wrt wrt wrt wrt wrt", "F_dt.+28 +27 +16 +24 +12 +2,026 \n", true},
    {"#us", F::kCalendar, "Pushes the start of UNIX time, 1970 1 1 0 0 0.", "#us stk",
     "F_us. Stack: top 0 0 0 +1 +1 +1.9e3 end\n"},
    {"#dd", F::kCalendar,
     "Takes two dates (12 numbers) and leaves the seconds from the second to the first, "
     "writing the steps.",
     "2000 3 1 0 0 0 2000 2 28 0 0 0 #dd pop",
     "F_dd.\n"
     "...\n"
     "Date Difference: +172,800 seconds.\n"},
    {"#dy", F::kCalendar,
     "Writes the time from now to the year 2000, as years, months, days and h:m:s (negative "
     "since that date has passed).",
     "#dy",
     "F_dy.\n"
     "...\n"
     " Y/M/D - h:m:s until Year 2000 :  -27 / 0 / +6  - +7 : +33 : +33 \n", true},
    {"#ge", F::kNumberTheory,
     "Leaves the day and, on top, the month of Easter Sunday in the Gregorian year y "
     "(Tondering's formula).",
     "2024 #ge wrt wrt", "+3 +31 \n"},
    {"#eg", F::kNumberTheory,
     "The date of Gregorian Easter by E. G. Richards' formula: day below, month on top.",
     "2025 #eg wrt wrt", "+4 +20 \n"},
    {"ctu", F::kControl,
     "Ends the text being run at once, with success; the text that ran it goes on.",
     "(1 wrt ctu 2 wrt) exe 3 wrt", "+1 +3 \n"},
    {"INS", F::kScripts,
     "Makes a user word from five texts: name (up to 3 characters), RPN code, signature "
     "(the Sort letters a, t, q or * that the arguments must have, top first), description "
     "and usage. From then on the name runs the code like a built-in command and hides an "
     "older command of that name.",
     "(sqr) (dup mul) (a) (SQuaRe) (x sqr x) INS 7 sqr wrt", "+49 \n"},
    {"OUT", F::kOutput,
     "Creates (or empties) the file the text names, as the output file, closing the one of "
     "an earlier OUT; the output commands still write to the Console. A name that cannot be "
     "created fails with the system's error number.",
     "(no/such/folder/out.txt) OUT",
     " IOResult 2 in FOUT, fail in\n** '(no/such/folder/out.txt) OUT' **\n**"
     "                              ^ \n"},
    {"KEY", F::kScripts,
     "Writes the prompt \" ? \", reads one line from standard input (the keyboard) and runs "
     "it.",
     "KEY", " ? +9 \n", false, "4 5 add wrt\n"},
    {"SCR", F::kScripts,
     "Runs the script file the text names, line by line, on the same stack; a failing line "
     "stops it, a Ctrl-Z character ends the file. Only the first 255 characters of a line "
     "run.",
     "7 (square.rpn) SCR wrt", "square.rpn found\n SCR done\n+49 \n", false, {}, "square.rpn",
     "dup mul\n"},
    {"bas", F::kBase,
     "Makes n (2 to 16) the number base and converts every number held, on the stack, in "
     "the Q-variables and the registers. Decimal literals stay decimal; a literal with a "
     "leading 0 is read in the current base.",
     "255 16 bas wrt 0FF 1 add wrt", "+FF +100 \n"},
    {"try", F::kControl, "Runs an empty text and succeeds; kept for testing.", "try 1 wrt",
     "+1 \n"},
    {"pip", F::kOutput, "Writes the bell character, Ctrl-G, which a terminal sounds.",
     "(ding) wrt pip", "ding\a\n"},
    {"hlt", F::kStack,
     "Ends the program at once, from any depth, after writing a line that says so.",
     "1 wrt hlt 2 wrt", "+1 \nRPN hlt executed - HALT.\n"},
};
// Stops the build when a command is added or removed without its row here. Only the number of rows
// is compared, not the names: a row entered twice in place of another would keep the count right,
// so the TLA of a new row has to be checked by eye against the command it describes.
static_assert(std::size(kReference) == kCommandCount);

}  // namespace

// The span views the constant array directly, so nothing is copied and the caller may keep it. Use
// it for the sequence of sections and CommandReferenceTable for what goes into them.
std::span<const Family> Families() { return kFamilies; }

// Gives the heading for a group of rows. The views point at string literals, so they outlive any
// caller and need no copy. The headings are display text only: rows are tied to their group by the
// Family value, so a heading can be reworded without touching kReference.
std::string_view FamilyName(Family f) {
  // There is no default label, so a compiler with switch warnings turned on can point at this
  // place when Family gains an enumerator that has no heading yet.
  switch (f) {
    // "The run" covers rows that do not handle data at all, such as nop, err and hlt. The listings
    // all, stk and var belong here too, although they write to the Console, and so do inc and dec,
    // which accept a Qvar name as well as a number.
    case F::kStack: return "Stack, Q-variables and the run";
    // Comparison is part of this group because cmp, mag, min and max are filed with the
    // operations. That holds for cmp even though it also takes two texts.
    case F::kArithmetic: return "Arithmetic and comparison";
    // Besides the conditionals and loops this takes in exe, which runs a text, ctu, which ends one
    // early, and try.
    case F::kControl: return "Control flow";
    // Conversion means the pair val and str, between a text and the number it spells. Changing the
    // number base is not meant here; that has its own group.
    case F::kTexts: return "Texts and conversion";
    // OUT is filed here, not with the scripts, because it names a file to be written; SCR, which
    // names a file to be read, is under kScripts.
    case F::kOutput: return "Output";
    // A group of a single row, bas. It still needs its place in kFamilies like the larger ones.
    case F::kBase: return "Number base";
    // Most rows here are marked as varying, because their example gives another result on each
    // run. rnd and rdd are not: without rze a fresh calculator draws the same sequence, so 10 rnd
    // three times shows 0 0 +8 every time.
    case F::kRandomClocks: return "Random numbers and clocks";
    // Covers the commands that work on seconds, days and dates. #dt and #dy are marked as varying
    // since their output follows the present time; the others depend on their arguments alone or,
    // like #us, on nothing. The two Easter procedures are not in this group.
    case F::kCalendar: return "Calendar procedures";
    // Apart from factorials, binomials, common factors and the like, this group holds the Easter
    // formulas #ge and #eg, so a search for dates has to look here as well as under kCalendar.
    case F::kNumberTheory: return "Number-theory procedures";
    // The examples of this group are the ones that may need input from outside the line. KEY
    // supplies the text to be typed, and SCR supplies a file name with its contents: with 7 on the
    // stack, the file's line dup mul leaves 49. INS needs neither, as its five texts stand in the
    // line itself.
    case F::kScripts: return "Scripts, keyboard and user words";
  }
  // Reached only when the value matches no case above, which an enum allows through a cast; it
  // also gives every path a return value.
  return "";
}

// The rows are neither sorted by name nor grouped: nop is a kStack row, the next three are
// kRandomClocks, and err is kStack again. A caller that wants sections must filter by family.
// Fields at the end of a row may be left out, but they are filled by position, so a row that sets
// a later one must spell out those before it, as SCR does with false and {} ahead of its file
// name. In long example outputs a line of three dots stands for steps left out, so such an output
// is not the complete text the command writes.
std::span<const CommandReference> CommandReferenceTable() { return kReference; }

// Looks through the rows in order and returns the address of the first match. The row belongs to
// the constant table, so the caller must not free it and may keep the pointer. A linear scan is
// enough for a table of this size and leaves the rows free to stand in any order.
const CommandReference* FindReference(std::string_view name) {
  // The loop variable has to be a reference: with a copy, the address returned below would point
  // at a local that is gone once the function returns.
  for (const CommandReference& r : kReference) {
    // The whole name must match, including case and any leading #: "INS" finds its row, while
    // "ins" does not, and "sd" does not find "#sd".
    if (r.TLA == name) return &r;
  }
  // Callers must test for null before using the result. User words made with INS end here too,
  // unless they share a built-in's name, because the table is fixed when the program is compiled.
  // In that case the row found describes the built-in command and not the user word that hides it.
  return nullptr;
}

}  // namespace quelbrim
