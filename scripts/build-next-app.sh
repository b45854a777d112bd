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

# Each step runs again only when what it reads has changed since it last succeeded, as its stamp
# records: npm ci when the lock file (or Node.js) changed, next build when the sample's sources
# did, the layout when the build or the Node.js runtime did.
stamp_matches() { [ -f "$1" ] && [ "$(cat "$1")" = "$2" ]; }

node_version=$(node --version)
npm_stamp="$app/node_modules/.varnek-npm-ci.stamp"
npm_inputs="$node_version $(sha256sum <"$app/package-lock.json")"
if stamp_matches "$npm_stamp" "$npm_inputs"; then
  echo "build-next-app: npm ci: node_modules is up to date" >&2
else
  echo "build-next-app: npm ci" >&2
  (cd "$app" && npm ci --no-audit --no-fund --loglevel=error >&2)
  echo "$npm_inputs" >"$npm_stamp"
fi

standalone="$app/.next/standalone"
build_stamp="$app/.next/.varnek-build.stamp"
# The sources: every file of the sample but what npm ci, next build and this script write there.
build_inputs=$(cd "$app" &&
  find . \( -path ./node_modules -o -path ./.next \) -prune -o -type f \
    ! -name .build.lock ! -name next-env.d.ts -print0 |
  LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum)
build_inputs="$npm_inputs $build_inputs"
if stamp_matches "$build_stamp" "$build_inputs" && [ -f "$standalone/server.js" ]; then
  echo "build-next-app: next build: .next is up to date" >&2
else
  echo "build-next-app: next build" >&2
  rm -f "$build_stamp"
  (cd "$app" && npx --no-install next build >&2)
  if [ ! -f "$standalone/server.js" ]; then
    echo "build-next-app: next build left no $standalone/server.js" >&2
    exit 1
  fi
  echo "$build_inputs" >"$build_stamp"
fi

node_real=$(readlink -f "$node_bin")
layout_stamp="$dest/.resources.stamp"
layout_inputs="$build_inputs $node_real $(stat -c '%s %Y' "$node_real")"
if stamp_matches "$layout_stamp" "$layout_inputs" && [ -f "$dest/resources/server.js" ]; then
  echo "build-next-app: $dest/resources is up to date" >&2
else
  # Lay out into a fresh folder beside DEST, then swap it in, so that DEST is never half-written.
  mkdir -p "$dest"
  rm -f "$layout_stamp"
  stage=$(mktemp -d "$dest/.resources.XXXXXX")
  chmod 755 "$stage"
  trap 'rm -rf "$stage"' EXIT
  cp -a "$standalone/." "$stage/"
  mkdir -p "$stage/.next"
  cp -a "$app/.next/static" "$stage/.next/static"
  cp -a "$app/public" "$stage/public"
  mkdir -p "$stage/node-portable"
  cp "$node_real" "$stage/node-portable/node.exe"
  chmod 755 "$stage/node-portable/node.exe"

  rm -rf "$dest/resources"
  mv "$stage" "$dest/resources"
  trap - EXIT
  echo "$layout_inputs" >"$layout_stamp"
fi

if [ -n "$varnek" ]; then
  cp "$varnek" "$dest/varnek.tmp"
  mv "$dest/varnek.tmp" "$dest/varnek"
fi

echo "build-next-app: laid out in $dest" >&2
