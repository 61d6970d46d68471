#!/bin/bash
# A fuzzing campaign: each harness in turn runs in libFuzzer's fork mode on
# JOBS processes for SECONDS, growing a working corpus seeded by the committed
# one; what it finds that reaches new code is then merged, minimised, into
# fuzz/corpus/<harness>/ (committed inputs are never removed).
#   fuzz/campaign.sh BUILD SECONDS JOBS [CHECK_BUILD]
# BUILD holds the harnesses (build-fuzz, or build-fuzz-fast without the
# sanitizers). When CHECK_BUILD (the sanitizer build) is given, the merged
# corpus is replayed there afterwards, so that what the fast build ran
# without the sanitizers is checked under them. FUZZ_HARNESSES picks
# harnesses; FUZZ_FLAGS adds libFuzzer flags (-entropic=0 gains throughput
# where the corpus holds many features). Findings (crash-*, timeout-*,
# oom-*, leak-*) land in BUILD/campaign/findings/<harness>/, the logs in
# BUILD/campaign/<harness>.log, a summary in BUILD/campaign/summary.txt.
# Exits non-zero when a harness found something.
set -u
build=$1
seconds=${2:-600}
jobs=${3:-$(nproc)}
check=${4:-}
here=$(cd "$(dirname "$0")" && pwd)
harnesses=${FUZZ_HARNESSES:-"exec_line script number_text engine_gmp interrupt_line fast_plain"}
out=$build/campaign
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
mkdir -p "$out"
: >"$out/summary.txt"
status=0
for h in $harnesses; do
  work=$out/corpus/$h
  findings=$out/findings/$h
  mkdir -p "$work" "$findings"
  # shellcheck disable=SC2086
  "$build/fuzz/fuzz_$h" -dict="$here/rpn.dict" -timeout=25 -rss_limit_mb=2560 -max_len=2048 \
    -fork="$jobs" -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 ${FUZZ_FLAGS:-} \
    -max_total_time="$seconds" -artifact_prefix="$findings/" \
    "$work" "$here/corpus/$h" >"$out/$h.log" 2>&1
  # In fork mode the last status line carries the executions so far.
  execs=$(grep -o '^#[0-9]*' "$out/$h.log" | tail -1 | tr -d '#')
  cov=$(grep -o 'cov: [0-9]*' "$out/$h.log" | tail -1)
  before=$(ls "$here/corpus/$h" | wc -l)
  "$build/fuzz/fuzz_$h" -merge=1 -rss_limit_mb=2560 -timeout=25 \
    "$here/corpus/$h" "$work" >"$out/$h-merge.log" 2>&1 || status=1
  after=$(ls "$here/corpus/$h" | wc -l)
  found=$(find "$findings" -type f | wc -l)
  line="fuzz_$h: ${execs:-?} executions in $seconds s on $jobs processes, $cov, corpus $before -> $after, findings $found"
  echo "$line" | tee -a "$out/summary.txt"
  if [ "$found" -gt 0 ]; then
    status=1
    ls "$findings" | sed 's/^/  /' | tee -a "$out/summary.txt"
  fi
done
if [ -n "$check" ]; then
  "$here/run.sh" replay "$check" | tee -a "$out/summary.txt"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=1
fi
exit $status
