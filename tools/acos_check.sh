#!/usr/bin/env bash
# Builds and runs the exhaustive arc cosine check (tools/acos_check.cpp) in
# build-acos-check/, installing MPFR's development package when it is missing
# (Debian). Arguments go to the check: none for every float in (-1, 1),
# FIRST LAST for a slice of bit patterns, --careful, --all-mpfr, --threads N.
#
#   bash tools/acos_check.sh                          # all of them, minutes
#   bash tools/acos_check.sh 0x3f000000 0x3f0fffff    # a slice, a second
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}

if ! dpkg -s libmpfr-dev >/dev/null 2>&1; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y libmpfr-dev
fi

cmake -S . -B build-acos-check -DCMAKE_BUILD_TYPE=Release -DZOBRIX_ACOS_CHECK=ON -DZOBRIX_TESTS=OFF >/dev/null
cmake --build build-acos-check -j"$jobs" --target acos_check >/dev/null
exec build-acos-check/tools/acos_check "$@"
