#!/usr/bin/env bash
# Runs the differential tests' long sizes, by hand or from fuzz/run_long.sh:
# the tests named DISABLED_..., which the suite leaves out because they take
# seconds each and the faults tried on them were caught by the smaller sizes
# too (see docs/tests.md). Release build with the tests, in LONG_BUILD
# (default build-long); a test that fails keeps its message in the log.
#
#   fuzz/long_sizes.sh [gtest filter]
#
# The filter defaults to every long size ('*.DISABLED_*'). ZOBRIX_SEED
# replays a seed, as in the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${LONG_BUILD:-build-long}
filter=${1:-'*.DISABLED_*'}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=ON > /dev/null
cmake --build "$build" -j"${JOBS:-2}" --target zobrix_tests > /dev/null

mkdir -p "$build/fuzz-logs"
log=$(cd "$build" && pwd)/fuzz-logs/long_sizes.log
echo "== long sizes ($filter); log in $log"
status=0
"$build/tests/zobrix_tests" --gtest_also_run_disabled_tests --gtest_filter="$filter" > "$log" 2>&1 || status=$?
grep -E '^\[ +(OK|FAILED|PASSED) +\]' "$log" || true
if [ "$status" -ne 0 ]; then
  tail -n 40 "$log"
  echo "long sizes: a test failed" >&2
fi
exit $status
