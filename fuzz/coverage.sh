#!/bin/bash
# Source-based coverage of the engine, the machine and the commands reached
# by the committed corpus: every corpus file replayed once through each
# harness built with clang's -fprofile-instr-generate -fcoverage-mapping.
#   fuzz/coverage.sh COVERAGE_BUILD
# Writes COVERAGE_BUILD/coverage/summary.txt (llvm-cov report: lines, regions,
# branches per file) and COVERAGE_BUILD/coverage/unreached.txt (every line of
# those folders that no input reaches, as file:line: source).
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
src=$(cd "$here/.." && pwd)
# fuzz_fast_plain runs inputs of the exec_line kind on the same code, so it
# adds nothing here.
harnesses="exec_line script number_text engine_gmp interrupt_line"
out=$build/coverage
tool() {  # llvm-profdata / llvm-cov, versioned where only that is installed
  command -v "$1" >/dev/null 2>&1 && { echo "$1"; return; }
  ls /usr/bin/"$1"-* 2>/dev/null | sort -V | tail -1
}
profdata=$(tool llvm-profdata)
cov=$(tool llvm-cov)
rm -rf "$out"
mkdir -p "$out/raw"
objects=()
for h in $harnesses; do
  exe=$build/tests/corpus_$h
  [ -x "$exe" ] || continue
  LLVM_PROFILE_FILE="$out/raw/$h-%p.profraw" "$exe" "$here/corpus/$h" >/dev/null
  objects+=(-object "$exe")
done
"$profdata" merge -sparse "$out"/raw/*.profraw -o "$out/corpus.profdata"
dirs=()
for d in engine rpn commands; do [ -d "$src/$d" ] && dirs+=("$src/$d"); done
"$cov" report -instr-profile="$out/corpus.profdata" "${objects[@]:1}" "${dirs[@]}" \
  -show-branch-summary >"$out/summary.txt"
"$cov" show -instr-profile="$out/corpus.profdata" "${objects[@]:1}" "${dirs[@]}" \
  -show-line-counts -use-color=false >"$out/lines.txt"
# "file.cc:" heads each file; "  12|      0|source" is a line never run.
awk -v root="$src/" '
  /^\/.*:$/ { file = substr($0, 1, length($0) - 1); sub(root, "", file); next }
  match($0, /^ *[0-9]+\| *0\|/) {
    split($0, part, "|"); n = part[1] + 0
    text = substr($0, index($0, "|") + 1); text = substr(text, index(text, "|") + 1)
    print file ":" n ": " text
  }' "$out/lines.txt" >"$out/unreached.txt"
tail -n 1 "$out/summary.txt" | sed 's/^/coverage TOTAL /'
echo "unreached lines: $(wc -l <"$out/unreached.txt") (see $out/unreached.txt)"
