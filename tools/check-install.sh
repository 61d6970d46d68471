#!/bin/bash
# Installs a build into a fresh prefix and checks what lands there: the
# installed quelbrim runs; the man page is there and lint-clean; with the
# window, quelbrim-gui, the desktop entry, the icon and the AppStream
# metadata (validated when appstreamcli is installed).
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
fail() { echo "check-install: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
out="$("$prefix/bin/quelbrim" -e '2 100 pow wrt')"
[ "$out" = "+1,267,650,600,228,229,401,496,703,205,376 " ] || fail "installed quelbrim wrote '$out'"
"$prefix/bin/quelbrim" --commands add | grep -q '^add  usage: x y add x+y' ||
  fail "installed quelbrim --commands"

man="$prefix/share/man/man1/quelbrim.1"
[ -f "$man" ] || fail "no man page in $prefix/share/man/man1"
if command -v groff >/dev/null; then
  warnings="$(groff -ww -z -man "$man" 2>&1)"
  [ -z "$warnings" ] || fail "the man page has warnings: $warnings"
fi
[ -f "$prefix/share/doc/quelbrim/commands.md" ] || fail "no docs/commands.md in the doc folder"

if [ -x "$build/quelbrim-gui" ]; then
  for f in bin/quelbrim-gui share/applications/quelbrim.desktop \
           share/icons/hicolor/scalable/apps/quelbrim.svg \
           share/metainfo/dev.quelbrim.Quelbrim.metainfo.xml; do
    [ -e "$prefix/$f" ] || fail "$f not installed"
  done
  if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/dev.quelbrim.Quelbrim.metainfo.xml" \
      >/dev/null || fail "the AppStream metadata does not validate"
  fi
fi
echo "check-install: installed into a fresh prefix, and it runs"
