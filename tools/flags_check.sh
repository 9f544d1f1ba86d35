#!/usr/bin/env bash
# The results do not hang on build flags:
# - with g++ and with clang, every fast-math style flag appended after the
#   project's either is refused at compile time, naming the fix, or changes
#   no bit: the geometry and the number text (tools/flags_probe.cpp, on
#   inputs where the last bits are at stake) give the plain build's answers;
# - the whole command built by clang with the flags it takes silently
#   writes the same files as the plain build;
# - the geometry and its comparison with the x87 rules, built with every
#   multiply-add fused that the compiler may fuse (-ffp-contract=fast) for a
#   processor with fused multiply-add (-march=haswell), where this machine
#   has one;
# - the whole command, built so, writes the same files as the plain build;
# - 32-bit x86 whose doubles stay on the x87 stack (no SSE2 for them, as
#   with -msse -mfpmath=sse) is refused at compile time by both compilers,
#   whatever FLT_EVAL_METHOD tells;
# - clang, asked for no contraction, fuses no multiply-add in the geometry
#   (its precise mode would turn contraction back on), for x86 with FMA and,
#   where their binutils are installed, for POWER, IBM Z and aarch64.
# (The aarch64 cross build in tools/cross.sh is built with contraction on,
# as GCC's default there is, and checked against this machine's files.)
#
#   tools/flags_check.sh [PLAIN_BUILD]   (default build/, the plain release
#                                        build whose command is compared)
set -euo pipefail
cd "$(dirname "$0")/.."
plain_build=${1:-build}
jobs=${JOBS:-$(nproc)}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# The release build's own flags, then the flag tried (after them, where it
# overrides them).
project_flags=(-std=c++20 -O3 -DNDEBUG -Wall -Wextra -ffp-contract=off -fno-fast-math)
# A refused build stops at its first error.
project_flags+=(-Wfatal-errors)
probe_sources=(tools/flags_probe.cpp src/geometry/acos_float.cpp src/geometry/inside_filter.cpp
  src/geometry/triangulate.cpp src/geometry/ear_cut_avx2.cpp src/text/float_text.cpp
  src/text/float_scan.cpp)

# Builds the probe with COMPILER and the flags after the project's into
# folder OUT (OUT/probe); the compilers' messages go to OUT/messages.
build_probe() {
  local out=$1 compiler=$2
  shift 2
  mkdir -p "$out"
  local src objects=() ok=0
  for src in "${probe_sources[@]}"; do
    objects+=("$out/$(basename "$src" .cpp).o")
  done
  printf '%s\n' "${probe_sources[@]}" |
    xargs -P "$jobs" -I{} sh -c '"$@" -Isrc -c {} -o "$0/$(basename {} .cpp).o"' "$out" \
      "$compiler" "${project_flags[@]}" "$@" > "$out/messages" 2>&1 || ok=1
  [ "$ok" -eq 0 ] && "$compiler" -o "$out/probe" "${objects[@]}" >> "$out/messages" 2>&1
}

flags=(-ffast-math -Ofast -fassociative-math -funsafe-math-optimizations -freciprocal-math
  -fno-signed-zeros -ffinite-math-only -fno-trapping-math -fno-math-errno -ffp-contract=fast)
compilers=(g++)
if command -v clang++ > /dev/null; then
  compilers+=(clang++)
else
  echo "clang++ is not installed: the flags are tried with g++ only (skipped)"
fi
build_probe "$work/probe-plain" g++
"$work/probe-plain/probe" > "$work/probe-plain.txt"
for compiler in "${compilers[@]}"; do
  extra=()
  # Flags that only clang knows, and that it takes without a macro.
  # -fno-honor-nans folds a NaN test written as a comparison (x != x) or a
  # call (isnan, isfinite) whatever the pragma says: the geometry tests NaN
  # by its bits, which no flag folds.
  [ "$compiler" = clang++ ] && extra=(-fno-honor-infinities -fno-honor-nans -fapprox-func)
  for flag in "${flags[@]}" "${extra[@]}"; do
    out="$work/probe-$compiler$flag"
    if ! build_probe "$out" "$compiler" "$flag"; then
      if grep -q "build without -ffast-math" "$out/messages"; then
        echo "$compiler $flag: refused"
      else
        echo "$compiler $flag: refused without naming the fix:" >&2
        head -5 "$out/messages" >&2
        status=1
      fi
    elif "$out/probe" | cmp -s - "$work/probe-plain.txt"; then
      echo "$compiler $flag: the same bits"
    else
      echo "$compiler $flag: built, and other bits:" >&2
      "$out/probe" >&2
      cat "$work/probe-plain.txt" >&2
      status=1
    fi
  done
done

# Runs each model in folder FROM through the build's command in build
# folder BUILD, writing into folder LABEL of the work folder, and compares
# the files with the plain release build's (made before this runs).
mkdir -p "$work/models"
bash tools/odd_model.sh 5000 2 > "$work/models/odd.obj"
g++ -O2 -std=c++20 -o "$work/make_model" bench/make_model.cpp
"$work/make_model" "$work/models/mixed.obj" 4000 7 mixed 11 600 > /dev/null
compare_command() {
  local build=$1 label=$2 what=$3 m b
  for m in odd mixed; do
    for b in plain "$label"; do
      mkdir -p "$work/$b"
      cp "$work/models/$m.obj" "$work/$b/"
    done
    (cd "$work/plain" && "$OLDPWD/$plain_build/zobrix" "$m" > "$m.out")
    (cd "$work/$label" && "$OLDPWD/$build/zobrix" "$m" > "$m.out")
    if cmp "$work/plain/$m.raw" "$work/$label/$m.raw" && cmp "$work/plain/$m.pol" "$work/$label/$m.pol" &&
      cmp "$work/plain/$m.out" "$work/$label/$m.out"; then
      echo "$m: the $what command writes the same files"
    else
      echo "$m: the $what command writes other files" >&2
      status=1
    fi
  done
}

# The whole command by clang, the flags it takes silently appended after
# every flag of the project's (a launcher adds them to each compile). Only
# the command is built: no tests, no Python module.
if command -v clang++ > /dev/null; then
  printf '#!/bin/sh\nexec "$@" -funsafe-math-optimizations -fapprox-func -fno-honor-nans -ffp-contract=fast\n' \
    > "$work/append_flags"
  chmod +x "$work/append_flags"
  CXX=clang++ cmake -S . -B build-flags-clang -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=OFF \
    -DZOBRIX_PYTHON=OFF -DCMAKE_CXX_COMPILER_LAUNCHER="$work/append_flags"
  # The launcher is new on every run: build afresh.
  cmake --build build-flags-clang -j"$jobs" --target zobrix --clean-first
  compare_command build-flags-clang clang "clang, fast-math style,"
fi

# 32-bit x86 without SSE2 for doubles: refused before any header is read,
# so the check needs no 32-bit C library.
for compiler in "${compilers[@]}"; do
  for x87 in "-msse -mfpmath=sse" "-mfpmath=387"; do
    # shellcheck disable=SC2086
    if "$compiler" "${project_flags[@]}" -m32 $x87 -Isrc -c src/geometry/inside_filter.cpp \
      -o "$work/x87.o" > "$work/x87.messages" 2>&1; then
      echo "$compiler -m32 $x87: built, where doubles are rounded twice" >&2
      status=1
    elif grep -q "on 32-bit x86 build with -msse2 -mfpmath=sse" "$work/x87.messages"; then
      echo "$compiler -m32 $x87: refused"
    else
      echo "$compiler -m32 $x87: refused without naming the fix:" >&2
      head -5 "$work/x87.messages" >&2
      status=1
    fi
  done
done

# clang asked for no contraction: no fused multiply-add in any geometry
# object, for each processor that has the instruction (the target, the
# objdump that reads it, the pattern of its fused instructions).
fused_instructions() {
  local target=$1 objdump=$2 pattern=$3 src count=0
  shift 3
  for src in src/geometry/*.cpp; do
    clang++ "${project_flags[@]}" "$@" ${target:+--target=$target} -Isrc -c "$src" -o "$work/fused.o"
    count=$((count + $("$objdump" -d "$work/fused.o" | grep -cE "$pattern" || true)))
  done
  echo "$count"
}
# Each target with the objdump that reads it and the pattern of its fused
# instructions: x86 with FMA, POWER, IBM Z, aarch64.
check_fused() {
  local target=$1 objdump=$2 pattern=$3 flag=${4:-} fused
  if ! command -v "$objdump" > /dev/null || { [ -n "$target" ] && [ ! -d "/usr/$target" ]; }; then
    echo "clang for ${target:-this machine}: no $objdump or C library to build with (skipped)"
    return 0
  fi
  fused=$(fused_instructions "$target" "$objdump" "$pattern" ${flag:+"$flag"})
  if [ "$fused" = 0 ]; then
    echo "clang for ${target:-x86-64 with FMA}, no contraction: no fused multiply-add in the geometry"
  else
    echo "clang for ${target:-x86-64 with FMA}, no contraction: $fused fused multiply-adds in the geometry" >&2
    status=1
  fi
}
if command -v clang++ > /dev/null; then
  check_fused "" objdump 'vfn?m(add|sub)' -mfma
  check_fused powerpc64le-linux-gnu powerpc64le-linux-gnu-objdump \
    '\s(fn?m(add|sub)s?|xsn?m(add|sub)[am][ds]p|xvn?m(add|sub)[am][ds]p)\s'
  check_fused s390x-linux-gnu s390x-linux-gnu-objdump '\s(ma[de]br?|ms[de]br?|wfn?m[as][sd]b|vfn?m[as][sd]b)\s'
  check_fused aarch64-linux-gnu aarch64-linux-gnu-objdump '\sf(n?madd|n?msub|mla|mls)\s'
fi

if ! grep -qw fma /proc/cpuinfo; then
  echo "this processor has no fused multiply-add: the contracted build is not run (skipped)"
  exit "$status"
fi
cmake -S . -B build-fma -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=ON -DZOBRIX_FP_CONTRACT=fast \
  -DCMAKE_CXX_FLAGS="-march=haswell"
cmake --build build-fma -j"$jobs" --target zobrix_tests zobrix
ctest --test-dir build-fma --output-on-failure -j"$jobs" \
  -R "PortableAgainstX87|ExtendedArithmetic|InsideFilter|PolyInside|RemoveTriangle|VectorOps|AcosFloat|FilterLanes|FloatEnvironment|WriteFloat|ReadFloat|ArithmeticCheck|NanByItsBits" || status=1

# The whole command, contracted: the same files as the plain release build's.
compare_command build-fma fused contracted
exit "$status"
