#!/usr/bin/env bash
# The results do not hang on build flags:
# - the geometry and its comparison with the x87 rules, built with every
#   multiply-add fused that the compiler may fuse (-ffp-contract=fast) for a
#   processor with fused multiply-add (-march=haswell), where this machine
#   has one;
# - the whole command, built so, writes the same files as the plain build;
# - -ffast-math and its parts are refused at compile time, naming the fix.
# (The aarch64 cross build in tools/cross.sh is built with contraction on,
# as GCC's default there is, and checked against this machine's files.)
#
#   tools/flags_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}

status=0
for flag in -ffast-math -ffinite-math-only -funsafe-math-optimizations; do
  if out=$(g++ -std=c++20 "$flag" -Isrc -fsyntax-only -x c++ src/geometry/ieee_rules.h 2>&1); then
    echo "$flag: not refused" >&2
    status=1
  elif ! grep -q "build without -ffast-math" <<< "$out"; then
    echo "$flag: refused without naming the fix: $out" >&2
    status=1
  else
    echo "$flag: refused"
  fi
done

if ! grep -qw fma /proc/cpuinfo; then
  echo "this processor has no fused multiply-add: the contracted build is not run (skipped)"
  exit "$status"
fi
cmake -S . -B build-fma -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=ON -DZOBRIX_FP_CONTRACT=fast \
  -DCMAKE_CXX_FLAGS="-march=haswell"
cmake --build build-fma -j"$jobs" --target zobrix_tests zobrix
ctest --test-dir build-fma --output-on-failure -j"$jobs" \
  -R "PortableAgainstX87|ExtendedArithmetic|InsideFilter|PolyInside|RemoveTriangle|VectorOps|AcosFloat|FilterLanes|FloatEnvironment|WriteFloat|ReadFloat" || status=1

# The whole command, contracted, on a degenerate model and a mixed one: the
# same files as the plain release build's (build/, made before this runs).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/plain" "$work/fused"
bash tools/odd_model.sh 5000 2 > "$work/odd.obj"
g++ -O2 -std=c++20 -o "$work/make_model" bench/make_model.cpp
"$work/make_model" "$work/mixed.obj" 4000 7 mixed 11 600 > /dev/null
for m in odd mixed; do
  for b in plain fused; do
    cp "$work/$m.obj" "$work/$b/"
  done
  (cd "$work/plain" && "$OLDPWD/build/zobrix" "$m" > "$m.out")
  (cd "$work/fused" && "$OLDPWD/build-fma/zobrix" "$m" > "$m.out")
  if cmp "$work/plain/$m.raw" "$work/fused/$m.raw" && cmp "$work/plain/$m.pol" "$work/fused/$m.pol" &&
    cmp "$work/plain/$m.out" "$work/fused/$m.out"; then
    echo "$m: the contracted command writes the same files"
  else
    echo "$m: the contracted command writes other files" >&2
    status=1
  fi
done
exit "$status"
