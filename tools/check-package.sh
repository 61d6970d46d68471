#!/bin/bash
# Builds the Debian package of a build with CPack into a fresh folder and
# checks it: dependencies declared, the programs and the man page inside,
# and the program unpacked from it runs.
set -euo pipefail
build="$1"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
fail() { echo "check-package: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb="$(ls "$out"/*.deb)"
depends="$(dpkg-deb -f "$deb" Depends)"
grep -q 'libc6' <<<"$depends" || fail "no dependencies declared: '$depends'"
contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/quelbrim ./usr/share/man/man1/quelbrim.1; do
  grep -q " $f\$" <<<"$contents" || fail "$f is not in the package"
done
if [ -x "$build/quelbrim-gui" ]; then
  grep -q 'libqt6widgets6' <<<"$depends" || fail "the window's Qt is not a dependency: '$depends'"
  grep -q ' ./usr/share/metainfo/dev.quelbrim.Quelbrim.metainfo.xml$' <<<"$contents" ||
    fail "no AppStream metadata in the package"
fi
dpkg-deb -x "$deb" "$out/root"
[ "$("$out/root/usr/bin/quelbrim" -e '2 3 add wrt')" = "+5 " ] || fail "the packaged quelbrim"
echo "check-package: $(basename "$deb"), Depends: $depends"
