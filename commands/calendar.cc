#include "commands/calendar.h"

#include <string_view>

#include "commands/procedure_runner.h"

namespace quelbrim {
namespace {

// The pieces of each procedure, in order. Every blank is part of the code.

// Date to seconds. q1 takes the seconds of the day, q0 the day count of
// the March-based year; the month table turns a month into its offset
// from 1 March.
constexpr std::string_view kPiecesDs[] = {
    "(F_ds.  ) wrt swp 60 mul add  swp 3600 mul add  /q1 fed",
    "(Secs of Day: ) wrt q1 wrt",
    "2 kio  dup 3 cmp (swp dec swp) ifl ",
    " (%% 306 337 000 +31 +61 +92 122 153 184 214 245 275 306 337 999)  swp 4 mul 3 sbs exe  2 oik add",
    "(  Day of ) wrt 1 wns (: ) wrt wts /q0 fed",
    "(  Days in Date: ) wrt",
    "   400 div 146097 mul  q0 add /q0 fed",
    "qr 100 div  36524 mul  q0 add /q0 fed",
    "qr   4 div   1461 mul  q0 add /q0 fed",
    "qr   1 div    365 mul  q0 add /q0 fed",
    "q0 wrt wln",
    "q0 dec 86400 mul q1 add",
    "( Total Secs from Prol Greg Ast 0000/03/01-00:00:00: ) wrt wts wln",
};

// Seconds to date. q3 holds the day of the era and then of the year, q1
// the seconds of the day, q7 the weekday, q2 the running sum of years, q5
// the year and q4 the month index; piece 16 pushes a month-offset function
// twice (its inner text that would write the offset in brackets is pushed
// and popped at once, so it writes nothing).
constexpr std::string_view kPiecesSd[] = {
    "(F_sd.  Secs from Prol Greg Ast 0000/03/01-00:00:00: ) wrt wts wln",
    "( Day of \"Era\" (0..): ) wrt 86400 div wts /q3 fed",
    "( & Secs: ) wrt /q1 qr def  qr wrt",
    "(   DoW Sun=0: ) wrt  q3 3 add 7 mod wts /q7 fed",
    "wln ( Years: { add ) wrt /q2 0 def",
    "q3 146097 div  qr  /q3 fed  400 mul  wts  q2 add /q2 fed",
    "q3  36524 div  3 min  dup 36524 mul  q3 sub neg",
    "                   /q3 fed  100 mul  wts  q2 add /q2 fed",
    "q3   1461 div  qr  /q3 fed    4 mul  wts  q2 add /q2 fed",
    "q3    365 div  3 min  dup   365 mul  q3 sub neg",
    "                   /q3 fed  001 mul  wts  q2 add        ",
    "(} total: ) wrt wts",
    "( Day{0..}= ) wrt q3 wrt /q5 fed",
    "( =>  M':= ) wrt",
    "q3 95 add 32 div wts /q4 fed",
    " ( (%% 306 337 000 +31 +61 +92 122 153 184 214 245 275 306 337 999)  swp 0 sub 4 mul 3 sbs exe (([) wrt wts (]) wrt) pop ) dup",
    "q4 inc swp exe ",
    "q3 cmp 1 cmp (/q4 inc) ifl",
    "q3 inc swp q4 swp exe sub /q3 fed",
    "q4 12 cmp (/q4 q4 12 sub def  /q5 inc) ifg wln",
    "( Year: ) wrt q5 wts",
    "( Month: ) wrt q4 wts",
    "( Day: ) wrt q3 wts",
    "wrs q7 #ws wrt",
    "(  Hrs: ) wrt q1 3600 div wts",
    "( Mins: ) wrt qr 60 div wts",
    "( Secs: ) wrt qr wts wln",
};

// Weekday from seconds: the origin was a Wednesday.
constexpr std::string_view kPiecesDw[] = {
    "86400 div 3 add 7 mod",
};

// Weekday number to its three-letter name.
constexpr std::string_view kPiecesWs[] = {
    "(SunMonTueWedThuFriSat) swp 3 mul inc 3 sbs",
};

// Seconds to Modified Julian Day (MJD 0 lies 58,655,318,400 s after the
// origin); the seconds within the day go to QR.
constexpr std::string_view kPiecesSm[] = {
    "58,655,318,400 sub 86400 div",
};

// Modified Julian Day to seconds.
constexpr std::string_view kPiecesMs[] = {
    "86400 mul 58,655,318,400 add",
};

// The UNIX start date.
constexpr std::string_view kPiecesUs[] = {
    "(F_us.) wrt 1970 1 1 0 0 0",
};

// UNIX seconds to date: the UNIX start in seconds plus the argument.
constexpr std::string_view kPiecesUf[] = {
    "(F_uf:  ) wrt wts (seconds from UNIX base Date: ) wrt",
    "#us (neg 6 add wns) 1 6 for wln",
    "#ds",
    "(   Add ) wrt swp wts (to get ) wrt add wts wln",
    "#sd ( UTC) wrt wln",
};

// Seconds added to the seconds field; #ds counts the overflow on.
constexpr std::string_view kPiecesSa[] = {
    "(F_sa.) wrt add wln #ds wln #sd wln",
};

// Written before the present date and time is pushed.
constexpr std::string_view kPiecesDt[] = {
    "(F_dt.) wrt",
};

// Date difference: date2 converted and negated, tucked under date1.
constexpr std::string_view kPiecesDd[] = {
    "(F_dd.) wrt",
    "wln #ds wln  neg  6 kio  #ds wln  add",
    "dup (Date Difference: ) wrt wrt (seconds.) wrt wln",
};

// Time left until 2000-01-01 00:00:00, read as a date counted from
// 0000-01-01 and written as years, months, days, hours, minutes, seconds.
constexpr std::string_view kPiecesDy[] = {
    "(F_dy.) wrt wln",
    "2000 1 1 0 0 0 #ds   #dt wln #ds sub",
    "( Secs to go to Y2k :) wrt dup wrt wln",
    "0 1 1 0 0 0 #ds add  #sd",
    "( Y/M/D - h:m:s until Year 2000 :  ) wrt",
    "5 oik wrt  (/ ) wrt  4 oik dec wrt  (/ ) wrt  3 oik dec wrt",
    "( - ) wrt",
    "2 oik wrt  (: ) wrt  1 oik  wrt  (: ) wrt  0 oik  wrt",
    "wln",
};

static_assert(PiecesFit(kPiecesDs) && PiecesFit(kPiecesSd) &&
              PiecesFit(kPiecesDw) && PiecesFit(kPiecesWs) &&
              PiecesFit(kPiecesSm) && PiecesFit(kPiecesMs) &&
              PiecesFit(kPiecesUs) && PiecesFit(kPiecesUf) &&
              PiecesFit(kPiecesSa) && PiecesFit(kPiecesDt) &&
              PiecesFit(kPiecesDd) && PiecesFit(kPiecesDy));

}  // namespace

bool F_ds(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesDs); }

bool F_sd(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesSd); }

bool F_dw(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesDw, " in F_dw,");
}

bool F_ws(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesWs, " in F_ws,");
}

bool F_sm(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesSm, " in F_sm,");
}

bool F_ms(Machine& m, DataStack& stack) {
  return RunPieces(m, stack, kPiecesMs, " in F_ms,");
}

bool F_us(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesUs); }

bool F_uf(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesUf); }

bool F_sa(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesSa); }

// Reads the clock, writes its label, then pushes year, month, day, hours,
// minutes and seconds (the milliseconds are dropped).
bool F_dt(Machine& m, DataStack& stack) {
  const LocalDateTime now = m.clock().Local();
  if (!RunPieces(m, stack, kPiecesDt)) return false;
  for (int field : {now.year, now.month, now.day, now.hours, now.minutes,
                    now.seconds}) {
    if (!m.PushLongint(field, stack)) return false;
  }
  return true;
}

bool F_dd(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesDd); }

bool F_dy(Machine& m, DataStack& stack) { return RunPieces(m, stack, kPiecesDy); }

}  // namespace quelbrim
