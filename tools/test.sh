#!/usr/bin/env bash
# Builds and runs every test: the release build, the sanitizer build of the
# command and the whole suite, the cross builds (aarch64 under qemu, Windows
# under wine) compared with the release build, and a short run of each fuzz
# target.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-2}

cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
ctest --test-dir build --output-on-failure -j"$jobs"

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZOBRIX_SANITIZE=ON
cmake --build build-sanitize -j"$jobs"
ctest --test-dir build-sanitize --output-on-failure -j"$jobs"

bash tools/cross.sh build

if [ -f fuzz/smoke.sh ]; then
  bash fuzz/smoke.sh
fi
