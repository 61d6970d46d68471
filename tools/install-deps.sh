#!/bin/sh
# Installs the Debian packages that building and testing Quelbrim need,
# when any of them is missing. Does nothing when all are there.
set -eu

PACKAGES="g++ cmake ninja-build make pkg-config
libgtest-dev libgmock-dev libbenchmark-dev libgmp-dev libedit-dev
qt6-base-dev clang libclang-rt-14-dev valgrind
groff-base appstream dpkg-dev file"
case "${1:-}" in
  --gui-tests) PACKAGES="$PACKAGES xvfb xauth" ;;
  --bench) PACKAGES="$PACKAGES hyperfine pari-gp bc dc python3" ;;
esac

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing="$missing $p"
  fi
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update
# shellcheck disable=SC2086
$SUDO apt-get install -y --no-install-recommends $missing
