#!/usr/bin/env bash
# Builds the sample Next.js application and lays it out as the launcher expects:
#   DEST/varnek                               (when a built varnek is given)
#   DEST/resources/server.js                  the standalone server, with .next/static and public/
#   DEST/resources/node-portable/node.exe     the machine's Node.js
# Usage: scripts/build-next-app.sh DEST [VARNEK_BINARY]
set -euo pipefail

if [ $# -lt 1 ] || [ $# -gt 2 ]; then
  echo "usage: $0 DEST [VARNEK_BINARY]" >&2
  exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
app="$root/examples/next-app"
dest=$1
varnek=${2:-}

node_bin=$(command -v node || true)
if [ -z "$node_bin" ]; then
  echo "build-next-app: Node.js is not installed (run scripts/setup.sh)" >&2
  exit 1
fi
if [ -n "$varnek" ] && [ ! -x "$varnek" ]; then
  echo "build-next-app: no executable varnek at $varnek" >&2
  exit 1
fi

export NEXT_TELEMETRY_DISABLED=1

# One build at a time in the shared source folder.
exec 9>"$app/.build.lock"
flock 9

echo "build-next-app: npm ci" >&2
(cd "$app" && npm ci --no-audit --no-fund --loglevel=error >&2)
echo "build-next-app: next build" >&2
(cd "$app" && npx --no-install next build >&2)

standalone="$app/.next/standalone"
if [ ! -f "$standalone/server.js" ]; then
  echo "build-next-app: next build left no $standalone/server.js" >&2
  exit 1
fi

# Lay out into a fresh folder beside DEST, then swap it in, so that DEST is never half-written.
mkdir -p "$dest"
stage=$(mktemp -d "$dest/.resources.XXXXXX")
chmod 755 "$stage"
trap 'rm -rf "$stage"' EXIT
cp -a "$standalone/." "$stage/"
mkdir -p "$stage/.next"
cp -a "$app/.next/static" "$stage/.next/static"
cp -a "$app/public" "$stage/public"
mkdir -p "$stage/node-portable"
cp "$(readlink -f "$node_bin")" "$stage/node-portable/node.exe"
chmod 755 "$stage/node-portable/node.exe"

rm -rf "$dest/resources"
mv "$stage" "$dest/resources"
trap - EXIT

if [ -n "$varnek" ]; then
  cp "$varnek" "$dest/varnek.tmp"
  mv "$dest/varnek.tmp" "$dest/varnek"
fi

echo "build-next-app: laid out in $dest" >&2
