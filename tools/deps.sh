#!/usr/bin/env bash
# Installs what building, testing and fuzzing need, when it is missing (Debian).
set -euo pipefail
packages=(g++ cmake make libgtest-dev libbenchmark-dev libmpfr-dev clang libclang-rt-14-dev time
  g++-aarch64-linux-gnu libc6-dev-arm64-cross qemu-user g++-mingw-w64-x86-64-posix wine wine64
  python3 chromium openssh-server openssh-client parallel rsync)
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
