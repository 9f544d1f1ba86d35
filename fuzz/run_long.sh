#!/usr/bin/env bash
# Runs the fuzz targets for longer, by hand: each for the given time and/or
# number of executions, whichever ends first, one after the other.
#
#   fuzz/run_long.sh [-t seconds] [-n executions] [-c folder] [target...]
#
# -t defaults to 1200 seconds; -n to no limit. -c keeps each target's grown
# corpus in folder/<target> (reused and added to on the next run); without
# it the corpus lives in a temporary folder. Targets default to all of them.
# The build is the one fuzz/smoke.sh makes (FUZZ_BUILD, default build-fuzz).
# Without targets named, the differential tests' long sizes run after the
# targets (fuzz/long_sizes.sh, in a release build of their own).
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/seeds.sh
seconds=1200
runs=-1
keep=""
while getopts "t:n:c:" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    n) runs=$OPTARG ;;
    c) keep=$OPTARG ;;
    *) echo "usage: $0 [-t seconds] [-n executions] [-c folder] [target...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
targets=("$@")
long_sizes=0
[ ${#targets[@]} -gt 0 ] || long_sizes=1
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_convert fuzz_triangle fuzz_geometry fuzz_view fuzz_import fuzz_triangulate)
build=${FUZZ_BUILD:-build-fuzz}

CXX=clang++ cmake -S . -B "$build" -DZOBRIX_FUZZ=ON -DZOBRIX_TESTS=OFF -DZOBRIX_PYTHON=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
cmake --build "$build" -j"${JOBS:-2}" --target "${targets[@]}" > /dev/null

artifacts=$(cd "$build" && pwd)/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

logs=$(cd "$build" && pwd)/fuzz-logs
mkdir -p "$logs"
status=0
for target in "${targets[@]}"; do
  corpus=$work/$target
  [ -z "$keep" ] || corpus=$keep/$target
  seed_corpus "$target" "$corpus"
  log=$logs/$target.log
  echo "== $target: up to ${seconds}s, runs ${runs}; log in $log"
  rc=0
  "$build/fuzz/$target" "$corpus" -max_total_time="$seconds" -runs="$runs" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
    > "$log" 2>&1 || rc=$?
  grep -E '^#[0-9]+.*DONE|^stat::' "$log" || true
  echo "$target: corpus $(ls "$corpus" | wc -l) files"
  if [ "$rc" -ne 0 ]; then
    tail -n 60 "$log"
    echo "$target: finding; input kept in $artifacts" >&2
    status=1
  fi
done
if [ "$long_sizes" = 1 ]; then
  bash fuzz/long_sizes.sh || status=1
fi
exit $status
