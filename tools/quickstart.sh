#!/usr/bin/env bash
# Installs what is missing, builds the commands, converts the example model
# and draws its picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2 --target zobrix zobrix-view zobrix-import
cd examples
../build/zobrix house
echo "Wrote examples/house.pol and examples/house.raw"
../build/zobrix-view house.raw
