// The calendar procedures against calendar facts worked out here by plain
// year-by-year counting, and their Console commentary line by line.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "rpn/platform.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/fakes.h"

namespace quelbrim::testing {
namespace {

// --- A reference calendar, counted year by year ----------------------------

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Months run from 1 to 12 and index the table as m - 1, with no range check, so callers must pass
// a real month. February asks IsLeap first: 1900 divides by 100 but not by 400 and gives 28, while
// 2000 gives 29.
int64_t MonthLength(int64_t y, int64_t m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// Days from 0000-01-01 to the first of January of year y.
int64_t DaysBeforeYear(int64_t y) {
  // At most one of the two loops runs, and for year 0 neither does. Year 0 counts as leap, so year
  // 1 gives 366, while year -1 gives -365. IsLeap also holds for negative years, because a
  // remainder of zero does not depend on the sign. The work grows with the distance from year 0.
  int64_t days = 0;
  for (int64_t k = 0; k < y; ++k) days += IsLeap(k) ? 366 : 365;
  for (int64_t k = y; k < 0; ++k) days -= IsLeap(k) ? 366 : 365;
  return days;
}

// Seconds from 0000-03-01 00:00:00 (day 60 of the leap year 0) of a valid date.
int64_t Seconds(int64_t y, int64_t m, int64_t d, int64_t h, int64_t mi, int64_t s) {
  // Day 1 adds nothing, hence d - 1; the 60 is January's 31 plus February's 29 days of year 0,
  // which moves the origin to 1 March. For 0000-03-01 that makes 0 + 0 - 60 + 31 + 29 = 0, and for
  // 0000-01-01 it makes -60 days, or -5,184,000 seconds.
  int64_t days = DaysBeforeYear(y) + d - 1 - 60;
  // Adds the whole months before m, so January adds none. The month lengths are those of year y
  // itself, which puts a leap day into dates from March on.
  for (int64_t k = 1; k < m; ++k) days += MonthLength(y, k);
  return days * 86400 + h * 3600 + mi * 60 + s;
}

// The fields stand in the order in which the commands take them, so the brace lists in the tables
// read like the input lines. They are 64-bit because the tests go to years beyond 49 billion.
struct Date {
  int64_t y, m, d, h, mi, s;
};

// Builds the number text the tests expect from the machine: a sign on every value but zero, and a
// comma before each full group of three digits counted from the right. For -5184000 there are
// seven digits, so commas go in at i = 1 and i = 4, giving "-5,184,000".
std::string Grouped(int64_t v) {
  std::string digits = std::to_string(v < 0 ? -v : v);
  if (v == 0) return "0";
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return (v < 0 ? "-" : "+") + out;
}

// Stack entries are compared as text with a leading mark: "a " before a number, "t " before a
// string such as a weekday name.
std::string Num(int64_t v) { return "a " + Grouped(v); }

// Input for the machine, so the numbers carry no commas and no plus sign, unlike those from
// Grouped. The seconds come last and therefore end on top of the stack.
std::string Line(const Date& t) {
  return std::to_string(t.y) + " " + std::to_string(t.m) + " " + std::to_string(t.d) +
         " " + std::to_string(t.h) + " " + std::to_string(t.mi) + " " +
         std::to_string(t.s);
}

// The six fields as the DataStack should hold them, top (seconds) first.
std::vector<std::string> FieldsTopFirst(const Date& t) {
  return {Num(t.s), Num(t.mi), Num(t.h), Num(t.d), Num(t.m), Num(t.y)};
}

// Both helpers clear the stack before they run the line, so checks in one test can follow each
// other without leftover operands. The state after the run stays in place, so a test may go on to
// read Stack() or a register.
class CalendarTest : public MachineTest {
 protected:
  // Runs `line` on an empty DataStack and returns the DataStack, top first.
  std::vector<std::string> StackAfter(const std::string& line) {
    MustRun("cls");
    MustRun(line);
    return Stack();
  }
  // Runs `line` on a fresh Console and returns its lines.
  std::vector<std::string> LinesAfter(const std::string& line) {
    MustRun("cls");
    // Cleared after "cls" and before the line itself, so that the result can hold nothing written
    // earlier.
    ClearConsole();
    MustRun(line);
    return {Lines().begin(), Lines().end()};
  }
};

// --- Dates and seconds ---------------------------------------------------

// Dates that stress the cycles: before the origin and negative years, leap
// days, the last day of 4-, 100- and 400-year cycles, the fixed points.
const Date kDates[] = {
    {0, 3, 1, 0, 0, 0},        {0, 2, 29, 23, 59, 59},   {0, 1, 1, 12, 0, 0},
    {-1, 12, 31, 0, 0, 0},     {-1, 3, 1, 0, 0, 1},      {-1, 2, 28, 6, 7, 8},
    {-4, 2, 29, 10, 20, 30},   {-100, 2, 28, 0, 0, 0},   {-100, 3, 1, 0, 0, 0},
    {-400, 2, 29, 23, 0, 0},   {-2001, 7, 15, 6, 7, 8},  {1, 1, 1, 0, 0, 0},
    {1582, 10, 15, 0, 0, 0},   {1600, 2, 29, 12, 0, 0},  {1858, 11, 17, 0, 0, 0},
    {1900, 2, 28, 23, 59, 59}, {1900, 3, 1, 0, 0, 0},    {1970, 1, 1, 0, 0, 0},
    {1996, 2, 29, 0, 0, 0},    {1999, 12, 31, 23, 59, 59}, {2000, 1, 1, 0, 0, 0},
    {2000, 2, 29, 23, 59, 59}, {2000, 3, 1, 0, 0, 0},    {2038, 1, 19, 3, 14, 7},
    {2100, 2, 28, 0, 0, 0},    {2400, 2, 29, 0, 0, 0},   {9999, 12, 31, 23, 59, 59},
};

// Both directions are checked against the same reference count. #sd gets the reference number and
// not the result of #ds, so two errors that cancel out in a round trip would still show.
TEST_F(CalendarTest, DateToSecondsAndBackForCycleEdges) {
  for (const Date& t : kDates) {
    SCOPED_TRACE(Line(t));
    const int64_t x = Seconds(t.y, t.m, t.d, t.h, t.mi, t.s);
    EXPECT_EQ(StackAfter(Line(t) + " #ds"), std::vector<std::string>{Num(x)});
    EXPECT_EQ(StackAfter(std::to_string(x) + " #sd"), FieldsTopFirst(t));
  }
}

TEST_F(CalendarTest, DateToSecondsAndBackForRandomDates) {
  // The fixed seed repeats the same dates on each run with a given standard library; the
  // distribution's mapping is left to the library, so another one may draw other dates.
  std::mt19937_64 gen(20240229);
  auto uniform = [&gen](int64_t lo, int64_t hi) {
    return std::uniform_int_distribution<int64_t>(lo, hi)(gen);
  };
  for (int i = 0; i < 150; ++i) {
    // The day starts as 1 and is drawn below, once year and month are known, since its upper limit
    // depends on both. The brace list evaluates from left to right, which keeps the order of the
    // draws fixed.
    Date t{uniform(-6000, 6000), uniform(1, 12), 1, uniform(0, 23), uniform(0, 59),
           uniform(0, 59)};
    t.d = uniform(1, MonthLength(t.y, t.m));
    SCOPED_TRACE(Line(t));
    const int64_t x = Seconds(t.y, t.m, t.d, t.h, t.mi, t.s);
    EXPECT_EQ(StackAfter(Line(t) + " #ds"), std::vector<std::string>{Num(x)});
    EXPECT_EQ(StackAfter(std::to_string(x) + " #sd"), FieldsTopFirst(t));
  }
}

// Far from the origin: every 400 years hold exactly 146097 days.
TEST_F(CalendarTest, DistantYearsKeepTheFourHundredYearCycle) {
  // 400 years of 365 days make 146,000, and 97 leap days come on top: 100 fourth years, less 4
  // centuries, plus 1. The LL matters, as the product 12,622,780,800 does not fit into 32 bits.
  const int64_t cycle = 146097LL * 86400;
  // Counted once near the origin and then shifted by whole cycles, because Seconds walks year by
  // year and would need billions of steps for the years below. A shift by a multiple of 400 years
  // keeps 29 February a valid date.
  const int64_t base = Seconds(2000, 2, 29, 1, 2, 3);
  for (int64_t k : {10'000'000LL, -10'000'000LL, 123'456'789LL}) {
    Date t{2000 + 400 * k, 2, 29, 1, 2, 3};
    SCOPED_TRACE(Line(t));
    EXPECT_EQ(StackAfter(Line(t) + " #ds"), std::vector<std::string>{Num(base + k * cycle)});
    EXPECT_EQ(StackAfter(std::to_string(base + k * cycle) + " #sd"), FieldsTopFirst(t));
  }
}

// Fields out of their usual range are counted on linearly.
TEST_F(CalendarTest, FieldsOutOfRangeCountOn) {
  // The expected value comes from the equivalent ordinary date, since the reference calendar takes
  // valid dates and its month table ends at 12.
  struct Case {
    const char* line;
    Date same_as;
  };
  // In the third case 25 hours, 61 minutes and -1 second make 90,000 + 3,660 - 1 = 93,659 seconds,
  // which is one day and 7,259 seconds: 02:00:59 on the next day. Month 14 of 1999 is February
  // 2000, and day 0 of March is the last day of February.
  const Case cases[] = {
      {"2000 1 32 0 0 0", {2000, 2, 1, 0, 0, 0}},
      {"2000 1 1 0 0 86400", {2000, 1, 2, 0, 0, 0}},
      {"2000 1 1 25 61 -1", {2000, 1, 2, 2, 0, 59}},
      {"1999 13 1 0 0 0", {2000, 1, 1, 0, 0, 0}},
      {"1999 14 29 0 0 0", {2000, 2, 29, 0, 0, 0}},
      {"2001 3 0 0 0 0", {2001, 2, 28, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const Date& t = c.same_as;
    EXPECT_EQ(StackAfter(std::string(c.line) + " #ds"),
              std::vector<std::string>{Num(Seconds(t.y, t.m, t.d, t.h, t.mi, t.s))});
  }
}

TEST_F(CalendarTest, ModifiedJulianDayFixedPoints) {
  // 678,881 days of 86,400 seconds lie between the origin and 17 November 1858, the day numbered
  // 0.
  EXPECT_EQ(StackAfter("1858 11 17 0 0 0 #ds"), std::vector<std::string>{"a +58,655,318,400"});
  EXPECT_EQ(StackAfter("1858 11 17 0 0 0 #ds #sm"), std::vector<std::string>{"a 0"});
  EXPECT_EQ(StackAfter("0 #ms #sd"), FieldsTopFirst({1858, 11, 17, 0, 0, 0}));
  // MJD 51544 is 2000-01-01, MJD 40587 the UNIX start; the seconds within
  // the day are dropped into QR.
  EXPECT_EQ(StackAfter("2000 1 1 12 0 1 #ds #sm"), std::vector<std::string>{"a +51,544"});
  // 12 hours and 1 second are 43,201 seconds. The register must be read before the next line runs,
  // as it belongs to the #sm just done.
  EXPECT_EQ(Reg(QR), "+43,201");
  EXPECT_EQ(StackAfter("40587 #ms"), std::vector<std::string>{Num(Seconds(1970, 1, 1, 0, 0, 0))});
  EXPECT_EQ(StackAfter("-1 #ms #sd"), FieldsTopFirst({1858, 11, 16, 0, 0, 0}));
  // The day number rounds down, not towards zero: one second before day 0 already lies in day -1.
  EXPECT_EQ(StackAfter("1858 11 16 23 59 59 #ds #sm"), std::vector<std::string>{"a -1"});
}

TEST_F(CalendarTest, UnixSecondsToDate) {
  struct Case {
    int64_t unix_seconds;
    Date date;
  };
  // 951,782,400 seconds are 11,016 days: 10,957 up to 1 January 2000 and 59 more to 29 February.
  // 2,147,483,647 is the largest signed 32-bit value, and the negative cases lie before the UNIX
  // start.
  const Case cases[] = {
      {0, {1970, 1, 1, 0, 0, 0}},
      {-1, {1969, 12, 31, 23, 59, 59}},
      {951782400, {2000, 2, 29, 0, 0, 0}},
      {2147483647, {2038, 1, 19, 3, 14, 7}},
      {-2208988800, {1900, 1, 1, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unix_seconds);
    EXPECT_EQ(StackAfter(std::to_string(c.unix_seconds) + " #uf"), FieldsTopFirst(c.date));
  }
  EXPECT_EQ(StackAfter("#us"), FieldsTopFirst({1970, 1, 1, 0, 0, 0}));
}

// The seconds to add lie on top of the six date fields. The same 20 seconds lead to 29 February in
// 2000 but to 1 March in 1900, which has no leap day.
TEST_F(CalendarTest, SecondsAddedAcrossLeapDays) {
  struct Case {
    const char* line;
    Date result;
  };
  const Case cases[] = {
      {"2000 2 28 23 59 50 20 #sa", {2000, 2, 29, 0, 0, 10}},
      {"2000 2 29 23 59 59 1 #sa", {2000, 3, 1, 0, 0, 0}},
      {"1900 2 28 23 59 50 20 #sa", {1900, 3, 1, 0, 0, 10}},
      {"2004 3 1 0 0 0 -1 #sa", {2004, 2, 29, 23, 59, 59}},
      {"1999 12 31 0 0 0 5270400 #sa", {2000, 3, 1, 0, 0, 0}},  // 61 days
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(StackAfter(c.line), FieldsTopFirst(c.result));
  }
}

// The date entered first is the one subtracted from, so an earlier first date gives a negative
// result, as in the last case. The first two differ by one day because 2000 has a 29 February and
// 1900 has not.
TEST_F(CalendarTest, DateDifferenceIsFirstMinusSecond) {
  EXPECT_EQ(StackAfter("2000 3 1 0 0 0 2000 2 28 0 0 0 #dd"),
            std::vector<std::string>{"a +172,800"});
  EXPECT_EQ(StackAfter("1900 3 1 0 0 0 1900 2 28 0 0 0 #dd"),
            std::vector<std::string>{"a +86,400"});
  EXPECT_EQ(StackAfter("-5 6 7 8 9 10 2024 2 29 12 0 0 #dd"),
            std::vector<std::string>{
                Num(Seconds(-5, 6, 7, 8, 9, 10) - Seconds(2024, 2, 29, 12, 0, 0))});
}

// The origin is a Wednesday, so day n falls on weekday (n + 3) mod 7. For 1 January 1970, n is
// 719,468, which leaves 1 when divided by 7, and 1 + 3 = 4 is Thursday.
TEST_F(CalendarTest, WeekdaysOfKnownDates) {
  struct Case {
    Date date;
    int weekday;  // Sunday = 0
    const char* name;
  };
  const Case cases[] = {
      {{0, 3, 1, 0, 0, 0}, 3, "Wed"},       {{0, 2, 29, 0, 0, 0}, 2, "Tue"},
      {{1582, 10, 15, 0, 0, 0}, 5, "Fri"},  {{1858, 11, 17, 0, 0, 0}, 3, "Wed"},
      {{1900, 1, 1, 0, 0, 0}, 1, "Mon"},    {{1970, 1, 1, 0, 0, 0}, 4, "Thu"},
      {{2000, 1, 1, 23, 59, 59}, 6, "Sat"}, {{2000, 2, 29, 0, 0, 0}, 2, "Tue"},
      {{2024, 2, 29, 0, 0, 0}, 4, "Thu"},   {{2024, 3, 3, 0, 0, 0}, 0, "Sun"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Line(c.date));
    EXPECT_EQ(StackAfter(Line(c.date) + " #ds #dw"), std::vector<std::string>{Num(c.weekday)});
    EXPECT_EQ(StackAfter(Line(c.date) + " #ds #dw #ws"),
              std::vector<std::string>{std::string("t ") + c.name});
  }
  EXPECT_EQ(StackAfter("0 #dw"), std::vector<std::string>{"a +3"});
  EXPECT_EQ(StackAfter("-86400 #dw"), std::vector<std::string>{"a +2"});
  // The second before the origin belongs to Tuesday; rounding towards zero would put it into day 0
  // and give 3.
  EXPECT_EQ(StackAfter("-1 #dw"), std::vector<std::string>{"a +2"});
}

// Numbers outside 0 to 6 do not fail: 7 gives an empty string, and -1 gives the first name.
TEST_F(CalendarTest, WeekdayNames) {
  const char* names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat", ""};
  for (int n = 0; n <= 7; ++n) {
    EXPECT_EQ(StackAfter(std::to_string(n) + " #ws"),
              std::vector<std::string>{std::string("t ") + names[n]});
  }
  EXPECT_EQ(StackAfter("-1 #ws"), std::vector<std::string>{"t Sun"});
}

TEST_F(CalendarTest, PresentDateComesFromTheClock) {
  // A fixed time makes the expected fields independent of the day on which the test runs.
  FixedClock clock({1998, 11, 15, 10, 30, 0});
  m_.SetClock(clock);
  EXPECT_EQ(LinesAfter("#dt"), (std::vector<std::string>{"F_dt."}));
  EXPECT_EQ(Stack(), FieldsTopFirst({1998, 11, 15, 10, 30, 0}));
}

TEST_F(CalendarTest, ScratchQvariablesHoldIntermediateValues) {
  // 10 hours, 20 minutes and 30 seconds are 36,000 + 1,200 + 30 = 37,230 seconds. The total stays
  // on the stack and is the operand of the #sd below, so the two lines must run in this order.
  MustRun("2000 1 1 10 20 30 #ds");
  EXPECT_EQ(Q(0), "a +730,426");  // day count from 1 March of year 0, from 1
  EXPECT_EQ(Q(1), "a +37,230");   // seconds of the day
  MustRun("#sd");
  EXPECT_EQ(Q(1), "a +37,230");
  EXPECT_EQ(Q(3), "a +1");  // day of the month
  EXPECT_EQ(Q(4), "a +1");
  EXPECT_EQ(Q(5), "a +2,000");
  EXPECT_EQ(Q(7), "a +6");  // Saturday
}

// --- Failures ------------------------------------------------------------

// A command that a piece uses, hidden by a user word that fails, makes the
// piece fail; the procedure then adds its own text after the piece's trail.
struct OwnFailureCase {
  const char* hidden;
  const char* line;
  // Compared with whole Console lines, so the leading space counts.
  const char* trail_end;
};

class OwnFailureTextTest : public CalendarTest,
                           public ::testing::WithParamInterface<OwnFailureCase> {};

TEST_P(OwnFailureTextTest, FollowsTheTrailOfTheFailingPiece) {
  const OwnFailureCase& c = GetParam();
  MustRun(std::string("(") + c.hidden + ") (err) () () () INS");
  // Drops whatever the definition wrote, so a match can come from the failing line alone.
  ClearConsole();
  EXPECT_FALSE(Run(c.line));
  const std::vector<std::string> lines(Lines().begin(), Lines().end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), c.trail_end), lines.end()) << ConsoleText();
}

// The operand 0 is valid for each of the four procedures, as other tests here show, so the failure
// is due to the hidden command.
INSTANTIATE_TEST_SUITE_P(Calendar, OwnFailureTextTest,
                         ::testing::Values(OwnFailureCase{"div", "0 #dw", " in F_dw, fail in"},
                                           OwnFailureCase{"sbs", "0 #ws", " in F_ws, fail in"},
                                           OwnFailureCase{"sub", "0 #sm", " in F_sm, fail in"},
                                           OwnFailureCase{"mul", "0 #ms", " in F_ms, fail in"}));

TEST_F(CalendarTest, FailingPieceStopsTheProcedureSilently) {
  // Month 0 picks the table's first field, "%%", which is no command.
  ClearConsole();
  EXPECT_FALSE(Run("2000 0 1 0 0 0 #ds"));
  const std::string text = ConsoleText();
  EXPECT_NE(text.find(" Operate: \"%%\" unknown, fail in"), std::string::npos) << text;
  // The total is the second line of the commentary of #ds; its absence shows that the procedure
  // stopped before that point.
  EXPECT_EQ(text.find("Total Secs"), std::string::npos) << text;
  // No text of its own: the line after the piece's trail holds only the
  // outer trail.
  const std::vector<std::string> lines(Lines().begin(), Lines().end());
  // The search wants the whole line to be " fail in". A text of the procedure's own would stand
  // before these words, as " in F_dw," does in the cases above.
  EXPECT_NE(std::find(lines.begin(), lines.end(), " fail in"), lines.end()) << text;
  EXPECT_NE(std::find(lines.begin(), lines.end(), "** '2000 0 1 0 0 0 #ds' **"), lines.end());
}

// --- Commentary ----------------------------------------------------------

const std::string kDs2000Line1 =
    "F_ds.  Secs of Day: 0   Day of +1,999 : +307   Days in Date: +730,426 ";
// Days in Date counts from 1, so the total is 730,425 * 86,400 = 63,108,720,000. The day of the
// year counts from 1 March: March to December hold 306 days, which makes 1 January day 307 of the
// year begun in 1999.
const std::string kDs2000Line2 =
    " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,108,720,000 ";

// Each procedure's commentary, line by line, and the stack it leaves where
// that is the point.
struct CommentaryCase {
  // Becomes part of the GoogleTest test name, so it must be unique in the list and hold letters
  // and digits without spaces.
  const char* name;
  const char* line;
  // A final empty string stands for a line break at the end of the text; "F_us." has none, so #uf
  // continues on the same line. A list of one empty string expects no visible text.
  std::vector<std::string> lines;
  std::vector<std::string> stack = {};  // checked when not empty
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. Without it, a failure would show the parameter as raw bytes.
void PrintTo(const CommentaryCase& c, std::ostream* os) { *os << c.line; }

class CommentaryTest : public CalendarTest, public ::testing::WithParamInterface<CommentaryCase> {};

TEST_P(CommentaryTest, WritesItsLines) {
  const CommentaryCase& c = GetParam();
  EXPECT_EQ(LinesAfter(c.line), c.lines);
  // An empty list means "not checked", so a case cannot demand an empty stack this way;
  // DurationToYear2000 checks that itself.
  if (!c.stack.empty()) {
    EXPECT_EQ(Stack(), c.stack);
  }
}

// In SecondsAdd the 20 seconds join the seconds field before the conversion, so Secs of Day
// reaches 86,390 + 20 = 86,410 while the day count stays at 28 February; the carry into the next
// day happens in the total. In DateDifference the second date lies on top and is converted first,
// so its lines come before those of 1 March.
INSTANTIATE_TEST_SUITE_P(
    Procedures, CommentaryTest,
    ::testing::Values(
        CommentaryCase{"DateToSeconds", "2000 1 1 0 0 0 #ds", {kDs2000Line1, kDs2000Line2, ""}},
        CommentaryCase{
            "SecondsToDate",
            "63108720000 #sd",
            {"F_sd.  Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,108,720,000 ",
             " Day of \"Era\" (0..): +730,425  & Secs: 0    DoW Sun=0: +6 ",
             " Years: { add +1,600 +300 +96 +3 } total: +1,999  Day{0..}= +306  =>  M':= +12 ",
             " Year: +2,000  Month: +1  Day: +1  Sat  Hrs: 0  Mins: 0  Secs: 0 ", ""},
            FieldsTopFirst({2000, 1, 1, 0, 0, 0})},
        CommentaryCase{
            "SecondsAdd",
            "2000 2 28 23 59 50 20 #sa",
            {"F_sa.",
             "F_ds.  Secs of Day: +86,410   Day of +1,999 : +365   Days in Date: +730,484 ",
             " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,113,817,610 ", "",
             "F_sd.  Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,113,817,610 ",
             " Day of \"Era\" (0..): +730,484  & Secs: +10    DoW Sun=0: +2 ",
             " Years: { add +1,600 +300 +96 +3 } total: +1,999  Day{0..}= +365  =>  M':= +14 ",
             " Year: +2,000  Month: +2  Day: +29  Tue  Hrs: 0  Mins: 0  Secs: +10 ", "", ""}},
        CommentaryCase{
            "UnixSeconds",
            "0 #uf",
            {"F_uf:  0 seconds from UNIX base Date: F_us.+1,970 +1 +1 0 0 0 ",
             "F_ds.  Secs of Day: 0   Day of +1,969 : +307   Days in Date: +719,469 ",
             " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +62,162,035,200 ",
             "   Add 0 to get +62,162,035,200 ",
             "F_sd.  Secs from Prol Greg Ast 0000/03/01-00:00:00: +62,162,035,200 ",
             " Day of \"Era\" (0..): +719,468  & Secs: 0    DoW Sun=0: +4 ",
             " Years: { add +1,600 +300 +68 +1 } total: +1,969  Day{0..}= +306  =>  M':= +12 ",
             " Year: +1,970  Month: +1  Day: +1  Thu  Hrs: 0  Mins: 0  Secs: 0 ", " UTC", ""}},
        CommentaryCase{
            "DateDifference",
            "2000 3 1 0 0 0 2000 2 28 0 0 0 #dd",
            {"F_dd.",
             "F_ds.  Secs of Day: 0   Day of +1,999 : +365   Days in Date: +730,484 ",
             " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,113,731,200 ", "",
             "F_ds.  Secs of Day: 0   Day of +2,000 : +1   Days in Date: +730,486 ",
             " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,113,904,000 ", "",
             "Date Difference: +172,800 seconds.", ""}},
        CommentaryCase{"UnixStart", "#us", {"F_us."}},
        CommentaryCase{"Weekday", "86400 #dw", {""}},
        CommentaryCase{"WeekdayName", "3 #ws", {""}},
        CommentaryCase{"SecondsToMinutes", "0 #sm", {""}},
        CommentaryCase{"MinutesToSeconds", "0 #ms", {""}}),
    [](const ::testing::TestParamInfo<CommentaryCase>& param_info) {
      return std::string(param_info.param.name);
    });

// The remaining 63,108,720,000 - 63,073,161,000 = 35,559,000 seconds are turned into a date by
// adding the -5,184,000 of 1 January of year 0. The sum 30,375,000 reads as 15 February of year 1,
// 13:30. Months and days start at 1, so one is taken from each, leaving 1 year, 1 month and 14
// days. Year 0 is leap, so that year counts 366 days.
TEST_F(CalendarTest, DurationToYear2000) {
  FixedClock clock({1998, 11, 15, 10, 30, 0});
  m_.SetClock(clock);
  EXPECT_EQ(LinesAfter("#dy"),
            (std::vector<std::string>{
                "F_dy.",
                kDs2000Line1,
                kDs2000Line2,
                "F_dt.",
                "F_ds.  Secs of Day: +37,800   Day of +1,998 : +260   Days in Date: +730,014 ",
                " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: +63,073,161,000 ",
                " Secs to go to Y2k :+35,559,000 ",
                "F_ds.  Secs of Day: 0   Day of -1 : +307   Days in Date: -59 ",
                " Total Secs from Prol Greg Ast 0000/03/01-00:00:00: -5,184,000 ",
                "F_sd.  Secs from Prol Greg Ast 0000/03/01-00:00:00: +30,375,000 ",
                " Day of \"Era\" (0..): +351  & Secs: +48,600    DoW Sun=0: +4 ",
                " Years: { add 0 0 0 0 } total: 0  Day{0..}= +351  =>  M':= +13 ",
                " Year: +1  Month: +2  Day: +15  Thu  Hrs: +13  Mins: +30  Secs: 0 ",
                " Y/M/D - h:m:s until Year 2000 :  +1 / +1 / +14  - +13 : +30 : 0 ",
                ""}));
  // The duration is given as Console text alone; neither the operands nor the intermediate dates
  // may stay behind.
  EXPECT_TRUE(Stack().empty());
}

}  // namespace
}  // namespace quelbrim::testing
