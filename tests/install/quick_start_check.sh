#!/usr/bin/env bash
# The quick start without a graphical session: the demo generator draws its
# show offscreen, and ./scripts/run says that the program needs a graphical
# session before it builds anything, and the scripts refuse a JOBS that is
# not a number of jobs.
# Usage: quick_start_check.sh <source folder> <lumaro-demo executable>
set -uo pipefail

source_dir=$1
demo=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }

if headless "$demo" "$work/demo" >"$work/demo.log" 2>&1; then
    pass "the demo generator runs without a display"
else
    fail "the demo generator failed without a display:"; sed 's/^/    /' "$work/demo.log" >&2
fi
pictures=$(grep -cv '^\[\|^$\|=' "$work/demo/lumaro.dst" 2>/dev/null)
missing=$(cd "$work/demo" 2>/dev/null && grep -v '^\[\|^$\|=' lumaro.dst | while read -r name; do
    [ -s "$name" ] || echo "$name"; done)
[ "${pictures:-0}" -gt 0 ] && [ -z "$missing" ] && pass "its lumaro.dst names $pictures pictures it made" \
    || fail "the demo show is incomplete (missing: ${missing:-its list})"

# A copy of the tree's scripts alone: were it to go past its check, it would
# find nothing to build there and fail differently.
mkdir -p "$work/tree/scripts"
cp "$source_dir/scripts/run" "$source_dir/scripts/deps.sh" "$work/tree/scripts/"
headless "$work/tree/scripts/run" >"$work/run.out" 2>"$work/run.err"
status=$?
[ "$status" -eq 1 ] && pass "./scripts/run without a session ends with status 1" || fail "./scripts/run exited $status"
grep -q 'needs a graphical session' "$work/run.err" && pass "and says it needs a graphical session" \
    || fail "./scripts/run said: $(cat "$work/run.err")"
[ ! -e "$work/tree/build" ] && pass "before building anything" || fail "./scripts/run made a build folder"

# JOBS that is not a number of jobs stops a script before it builds.
cp "$source_dir/scripts/package" "$work/tree/scripts/"
for jobs in 0 many -4; do
    JOBS=$jobs "$work/tree/scripts/package" >"$work/jobs.out" 2>"$work/jobs.err"
    status=$?
    if [ "$status" -eq 2 ] && grep -q "JOBS must be a whole number" "$work/jobs.err" && [ ! -e "$work/tree/build" ]; then
        pass "JOBS=$jobs is refused before anything is built"
    else
        fail "JOBS=$jobs: status $status, said: $(cat "$work/jobs.err")"
    fi
done

echo "$failures failed"
[ "$failures" -eq 0 ]
