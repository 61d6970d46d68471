#!/bin/bash
# Fails when a file includes a project header of a layer above its own.
# The layers, lowest first: engine, console, rpn (the machine), commands,
# app; the front ends cli and ui sit on app, and the engine's tests see only
# the engine and their own support.
set -euo pipefail
root="${1:-$(dirname "$0")/..}"
cd "$root"

declare -A allowed=(
  [engine]="engine"
  [console]="console engine"
  [rpn]="rpn console engine"
  [commands]="commands rpn console engine"
  [app]="app commands rpn console engine"
  [cli]="cli app commands rpn console engine"
  [ui]="ui app commands rpn console engine"
  [tests/engine]="engine tests/engine tests/support/engine"
  [tests/support/engine]="engine tests/support/engine"
)

status=0
for folder in "${!allowed[@]}"; do
  [ -d "$folder" ] || continue
  while IFS= read -r hit; do
    file="${hit%%:*}"
    header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${hit#*:}")"
    ok=0
    for layer in ${allowed[$folder]}; do
      if [[ "$header" == "$layer"/* ]]; then ok=1; break; fi
    done
    # Headers beside the file (moc output, generated files) are its own.
    [[ "$header" != */* ]] && ok=1
    if [ "$ok" -eq 0 ]; then
      echo "$file includes $header, a layer above $folder" >&2
      status=1
    fi
  done < <(grep -rn --include='*.h' --include='*.cc' '^#include "' "$folder" | cut -d: -f1,3-)
done
[ "$status" -eq 0 ] && echo "layers: every include points down"
exit "$status"
