#!/usr/bin/env bash
# Builds and runs every test: installs what is missing, then the release build
# (its tests include the Blender add-on's, in Debian's Blender) with the arc
# cosine check's slices and the check of the documented recipe
# across machines (tools/ssh_recipe_check.sh), the sanitizer build of the
# command and the whole suite, a ThreadSanitizer build and the threaded
# tests, the geometry built with fused multiply-adds and with fast-math
# style flags (g++ and clang), the install into a prefix given at install
# time and the Debian packages (lintian, installed, used from a program and
# Python, removed), the cross builds (aarch64, s390x, riscv64 and ppc64el
# under qemu, Windows under wine) compared with the release build, and a
# short run of each fuzz target.
#
# Every step runs even when an earlier one failed (but a build's tests not
# after that build failed), and the last line sums them all up: each test a
# ctest run counts, and each other build or run, as "N passed, N failed,
# N skipped" (a skipped test is not a passed one). The status is 1 when
# anything failed.
set -uo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
passed=0
failed=0
skipped=0

# Runs one step, its output shown and kept; adds the tests of every ctest
# summary in it, or the step itself when it has none. ctest counts a skipped
# test among those that did not fail and lists it as "(Skipped)".
step() {
  local log status counted=0 fails_seen=0 skips
  log=$(mktemp)
  "$@" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  skips=$(grep -cE '^[[:space:]]*[0-9]+ - .* \(Skipped\)$' "$log" || true)
  while read -r fails total; do
    passed=$((passed + total - fails))
    failed=$((failed + fails))
    fails_seen=$((fails_seen + fails))
    counted=1
  done < <(sed -nE 's/^[0-9]+% tests passed, ([0-9]+) tests? failed out of ([0-9]+).*/\1 \2/p' "$log")
  passed=$((passed - skips))
  skipped=$((skipped + skips))
  if [ "$counted" = 0 ]; then
    if [ "$status" = 0 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
  elif [ "$status" != 0 ] && [ "$fails_seen" = 0 ]; then
    # Its tests passed but something else in it failed.
    failed=$((failed + 1))
  fi
  rm -f "$log"
  return "$status"
}

step bash tools/deps.sh

if step cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=ON -DZOBRIX_ACOS_CHECK=ON \
     -DPython_EXECUTABLE=/usr/bin/python3 &&
   step cmake --build build -j"$jobs"; then
  step ctest --test-dir build --output-on-failure -j"$jobs"
  # The documented recipe across machines, against an ssh server of its own.
  step bash tools/ssh_recipe_check.sh build
fi

if step cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOBRIX_TESTS=ON -DZOBRIX_SANITIZE=ON -DZOBRIX_PYTHON=OFF &&
   step cmake --build build-sanitize -j"$jobs"; then
  step ctest --test-dir build-sanitize --output-on-failure -j"$jobs"
fi

# The threaded runs under ThreadSanitizer: the command itself is built with
# it, and the tests that run it on several threads.
if step cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOBRIX_TESTS=ON -DZOBRIX_TSAN=ON -DZOBRIX_PYTHON=OFF &&
   step cmake --build build-tsan -j"$jobs"; then
  step ctest --test-dir build-tsan --output-on-failure -j"$jobs" -R "Pipeline|StageHandover|TriangleStage|TriangulateCommand.Big|Library.TheCallers"
fi

step bash tools/flags_check.sh

step bash tools/package_check.sh

step bash tools/cross.sh build

if [ -f fuzz/smoke.sh ]; then
  step bash fuzz/smoke.sh
fi

echo "$passed passed, $failed failed, $skipped skipped"
[ "$failed" = 0 ]
