# Sourced by the test scripts: what a step needs of the machine. Where every step has to run
# (CI=true, or VARNEK_REQUIRE_ALL=1 as scripts/test.sh sets) a missing one ends the run with a
# failure that names it; run by hand, the caller goes on without it and says so.

# missing_prerequisite WHAT WITHOUT: exits with status 1 naming WHAT, or says WITHOUT (what the
# caller does instead) and returns.
missing_prerequisite() {
  if [ "${CI:-}" = true ] || [ "${VARNEK_REQUIRE_ALL:-}" = 1 ]; then
    echo "error: missing prerequisite: $1" >&2
    exit 1
  fi
  echo "$1 not found; $2" >&2
}
