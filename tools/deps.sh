#!/usr/bin/env bash
# Installs what is missing (Debian): with "build", only what building and
# using all that is installed needs (the Python module and pkg-config
# included); without it, also what the tests, the packages' check (lintian),
# the cross builds, the fuzzing and the browser check need.
set -euo pipefail
packages=(g++ cmake make gzip python3 python3-dev python3-numpy pybind11-dev pkgconf)
if [ "${1:-}" != build ]; then
  packages+=(libgtest-dev libbenchmark-dev libmpfr-dev clang libclang-rt-14-dev time
    g++-aarch64-linux-gnu libc6-dev-arm64-cross g++-s390x-linux-gnu libc6-dev-s390x-cross
    g++-riscv64-linux-gnu libc6-dev-riscv64-cross g++-powerpc64le-linux-gnu libc6-dev-ppc64el-cross
    qemu-user g++-mingw-w64-x86-64-posix wine wine64
    python3-pytest python3-mapbox-earcut chromium lintian dpkg-dev
    openssh-server openssh-client parallel rsync assimp-utils blender xvfb xauth)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  $sudo_cmd apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y "${missing[@]}"
fi
