#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for a short, bounded while on a
# copy of its seed corpus. Any finding (crash, failed invariant, leak,
# timeout, memory blow-up) fails the run; the input that caused it is kept
# in the build folder's artifacts/ folder.
#
# SMOKE_SECONDS sets the time per target (default 45); FUZZ_BUILD the build
# folder (default build-fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."
source fuzz/seeds.sh
seconds=${SMOKE_SECONDS:-45}
build=${FUZZ_BUILD:-build-fuzz}
jobs=${JOBS:-$(nproc)}

CXX=clang++ cmake -S . -B "$build" -DZOBRIX_FUZZ=ON -DZOBRIX_TESTS=OFF -DZOBRIX_PYTHON=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j"$jobs" --target fuzz_convert fuzz_triangle fuzz_geometry fuzz_view fuzz_import fuzz_triangulate fuzz_robust

artifacts=$(cd "$build" && pwd)/artifacts
mkdir -p "$artifacts"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for target in fuzz_convert fuzz_triangle fuzz_geometry fuzz_view fuzz_import fuzz_triangulate fuzz_robust; do
  seed_corpus "$target" "$work/$target"
  echo "== $target: ${seconds}s"
  if ! "$build/fuzz/$target" "$work/$target" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$artifacts/$target-" \
      > "$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "$target: finding; input kept in $artifacts" >&2
    exit 1
  fi
  grep -E '^(stat::|#[0-9]+.*DONE)' "$work/$target.log" || true
done
