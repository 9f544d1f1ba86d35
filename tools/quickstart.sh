#!/usr/bin/env bash
# Installs what is missing, builds the command and converts the example model.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j2 --target zobrix
cd examples
../build/zobrix house
echo "Wrote examples/house.pol and examples/house.raw"
