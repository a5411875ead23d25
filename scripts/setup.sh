#!/bin/sh
# Installs the Debian packages the build, the game and the tests need.
# Does nothing when all of them are there; uses sudo when not root.
# "setup.sh bench" installs instead the optional packages the benchmarks
# compare against (LÖVE for bench_quads); make run and make test never need
# them. "setup.sh memcheck" installs valgrind for make memcheck.
set -e

if [ "$1" = "bench" ]; then
  PACKAGES="
love
"
elif [ "$1" = "memcheck" ]; then
  PACKAGES="
valgrind
"
else

PACKAGES="
build-essential
cmake
pkg-config
clang
libclang-rt-14-dev
clang-format
libsdl2-dev
libx11-dev
libgl-dev
libgl1-mesa-dri
liblua5.1-0-dev
zlib1g-dev
libpng-dev
libjpeg62-turbo-dev
libopenjp2-7-dev
libogg-dev
libvorbis-dev
libsqlite3-dev
nettle-dev
libgtest-dev
libfreetype-dev
libcairo2-dev
librsvg2-dev
fonts-dejavu-core
xvfb
xauth
xdotool
x11-utils
openbox
imagemagick
python3-png
libjpeg-turbo-progs
libopenjp2-tools
"
fi

missing_packages() {
  missing=""
  for p in $PACKAGES; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    case "$status" in
      *"install ok installed"*) ;;
      *) missing="$missing $p" ;;
    esac
  done
}

missing_packages
[ -z "$missing" ] && exit 0

# make run and make test started together both come here on a fresh
# machine: the second waits for the first and then finds what it
# installed. Another program holding the package manager's lock is waited
# for too, up to ten minutes.
exec 9>"${TMPDIR:-/tmp}/corvalo-setup.lock"
flock 9
missing_packages
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
if [ "$(id -u)" -eq 0 ]; then
  SUDO=""
else
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
# apt-get waits for the package database's lock by itself, but not for the
# package lists' or the downloads' lock: a run that finds one of those
# taken tries again each second, for ten minutes at most.
apt_get() {
  err=$(mktemp)
  tries=0
  # shellcheck disable=SC2086
  until $SUDO apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$err"; do
    if grep -q "^E: Could not get lock" "$err" && [ "$tries" -lt 600 ]; then
      [ "$tries" -eq 0 ] && echo "Waiting for another program's package manager to finish"
      tries=$((tries + 1))
      sleep 1
      continue
    fi
    cat "$err" >&2
    rm -f "$err"
    return 1
  done
  cat "$err" >&2
  rm -f "$err"
}
apt_get update -q
# shellcheck disable=SC2086
apt_get install -y -q --no-install-recommends $missing
