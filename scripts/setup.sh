#!/usr/bin/env bash
# Installs what the build, the tests and the benchmarks need, and only what is missing, so that on
# a machine already set up it changes nothing and needs no root:
# - the Debian packages below (apt-get, with sudo when not run as root);
# - Debian's source list for the main archive (a deb-src entry under /etc/apt/sources.list.d),
#   from which scripts/test-windows.sh fetches Brotli's source: Debian has no mingw build of
#   Brotli, so the Windows build compiles its decoder from that source;
# - Node.js 20.9 or later, which the sample's Next.js needs: the machine's own when it has one,
#   else Debian's when that is recent enough; otherwise it stops and says so.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config clang-format clang libclang-rt-dev
  libgtest-dev libgmock-dev
  libgtk-3-dev libx11-dev libwebkit2gtk-4.1-dev nlohmann-json3-dev libbrotli-dev libpng-dev
  xvfb x11-utils xdotool imagemagick iproute2
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64
  python3 python3-pefile python3-pil unicode-data
  valgrind
)
node_needed=20.9

if [ "$(id -u)" -ne 0 ]; then
  sudo=sudo
else
  sudo=
fi
export DEBIAN_FRONTEND=noninteractive

# The packages of the list that dpkg does not report installed.
missing_packages() {
  local -A installed=()
  local status package
  while read -r status package; do
    if [ "$status" = ii ]; then installed[$package]=1; fi
  done < <(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' "$@" 2>/dev/null)
  for package in "$@"; do
    if [ -z "${installed[$package]:-}" ]; then echo "$package"; fi
  done
}

apt_updated=
apt_update() {
  if [ -z "$apt_updated" ]; then
    $sudo apt-get update -qq
    apt_updated=1
  fi
}

mapfile -t missing < <(missing_packages "${packages[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}" >&2
  apt_update
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Brotli's source, for the Windows build: a deb-src entry for the release's main archive.
if ! apt-cache showsrc brotli >/dev/null 2>&1; then
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "setup: adding /etc/apt/sources.list.d/varnek-deb-src.sources ($codename main sources)" >&2
    $sudo tee /etc/apt/sources.list.d/varnek-deb-src.sources >/dev/null <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
    apt_updated=
  fi
  apt_update
  if ! apt-cache showsrc brotli >/dev/null 2>&1; then
    echo "setup: warning: apt finds no source of brotli; the Windows build will refuse every" \
      "Brotli stream" >&2
  fi
fi

# Node.js with npm: Debian's only when the machine has none and Debian's is recent enough.
if ! command -v node >/dev/null 2>&1; then
  apt_update
  candidate=$(apt-cache policy nodejs | awk '$1 == "Candidate:" { print $2 }')
  if [ -z "$candidate" ] || [ "$candidate" = "(none)" ] ||
    ! dpkg --compare-versions "$candidate" ge "$node_needed"; then
    echo "setup: Node.js is not installed, and Debian's nodejs is ${candidate:-not available};" \
      "the sample application needs Node.js $node_needed or later: install it first" >&2
    exit 1
  fi
  $sudo apt-get install -y -qq --no-install-recommends nodejs npm >/dev/null
fi
node_found=$(node --version)
node_found=${node_found#v}
if ! dpkg --compare-versions "$node_found" ge "$node_needed"; then
  echo "setup: Node.js $node_found found at $(command -v node);" \
    "the sample application needs Node.js $node_needed or later" >&2
  exit 1
fi
if ! command -v npm >/dev/null 2>&1; then
  echo "setup: Node.js $node_found has no npm beside it; the sample application's build needs it" >&2
  exit 1
fi
