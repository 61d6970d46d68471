#!/bin/sh
# Runs the libFuzzer harnesses built in BUILD/fuzz.
#   fuzz/run.sh replay BUILD           every committed corpus file once
#   fuzz/run.sh run BUILD SECONDS      each harness for SECONDS, in parallel
# A run grows a working corpus in BUILD/fuzz-corpus/<harness> (seeded by
# fuzz/corpus/<harness>) and writes what it finds (crash-*, timeout-*,
# leak-*, oom-*) to BUILD/fuzz-findings/<harness>/; the log of each harness
# is BUILD/fuzz-findings/<harness>.log. Exits non-zero when a harness failed.
# A finding, once fixed, goes into fuzz/corpus/<harness>/ with a telling name.
set -u
mode=$1
build=$2
seconds=${3:-60}
here=$(cd "$(dirname "$0")" && pwd)
harnesses="exec_line script number_text engine_gmp interrupt_line fast_plain"
options="-dict=$here/rpn.dict -timeout=25 -rss_limit_mb=2560 -print_final_stats=1"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

status=0
findings=$build/fuzz-findings
mkdir -p "$findings"
case $mode in
  replay)
    for h in $harnesses; do
      if "$build/fuzz/fuzz_$h" $options -runs=0 "$here/corpus/$h" >"$findings/$h-replay.log" 2>&1; then
        echo "fuzz_$h: replayed $(ls "$here/corpus/$h" | wc -l) corpus files"
      else
        echo "fuzz_$h: FAILED on its corpus, see $findings/$h-replay.log"
        tail -n 30 "$findings/$h-replay.log"
        status=1
      fi
    done
    ;;
  run)
    pids=""
    for h in $harnesses; do
      mkdir -p "$build/fuzz-corpus/$h" "$findings/$h"
      "$build/fuzz/fuzz_$h" $options -max_len=2048 -max_total_time="$seconds" \
        -artifact_prefix="$findings/$h/" "$build/fuzz-corpus/$h" "$here/corpus/$h" \
        >"$findings/$h.log" 2>&1 &
      pids="$pids $!:$h"
    done
    for entry in $pids; do
      pid=${entry%%:*}
      h=${entry#*:}
      if wait "$pid"; then
        runs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$findings/$h.log" | grep -o '[0-9]*$')
        echo "fuzz_$h: ${runs:-?} executions in ${seconds} s, no finding"
      else
        echo "fuzz_$h: FINDING, see $findings/$h.log and $findings/$h/"
        tail -n 40 "$findings/$h.log"
        status=1
      fi
    done
    ;;
  *)
    echo "usage: $0 replay|run BUILD [SECONDS]" >&2
    exit 2
    ;;
esac
exit $status
