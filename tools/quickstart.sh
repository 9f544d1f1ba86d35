#!/usr/bin/env bash
# Installs what building needs when it is missing (g++, cmake, make, and
# for the Python module and pkg-config users pybind11, Python's headers,
# numpy and pkgconf), builds everything that cmake --install installs (the
# commands, the library shared and static, the manual pages and the Python
# module) without the tests, converts the example model and draws its
# picture.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=OFF
cmake --build build -j"$(nproc)"
cd examples
../build/zobrix house
echo "Wrote examples/house.pol and examples/house.raw"
../build/zobrix-view house.raw
