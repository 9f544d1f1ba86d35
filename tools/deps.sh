#!/usr/bin/env bash
# Installs what is missing (Debian): with "build", only what building and
# using all that is installed needs (the Python module and pkg-config
# included); without it, also what the tests, the packages' check (lintian),
# the cross builds, the fuzzing and the browser checks (with their npm
# packages) need.
set -euo pipefail
packages=(g++ cmake make gzip python3 python3-dev python3-numpy pybind11-dev pkgconf)
if [ "${1:-}" != build ]; then
  packages+=(libgtest-dev libbenchmark-dev libmpfr-dev clang libclang-rt-14-dev time
    g++-aarch64-linux-gnu libc6-dev-arm64-cross g++-s390x-linux-gnu libc6-dev-s390x-cross
    g++-riscv64-linux-gnu libc6-dev-riscv64-cross g++-powerpc64le-linux-gnu libc6-dev-ppc64el-cross
    qemu-user g++-mingw-w64-x86-64-posix wine wine64
    python3-pytest python3-mapbox-earcut chromium lintian dpkg-dev
    openssh-server openssh-client parallel rsync assimp-utils blender xvfb xauth nodejs)
  # Debian's npm is a package of its own; other builds of nodejs (NodeSource's)
  # bring npm with them and conflict with Debian's.
  command -v npm > /dev/null || packages+=(npm)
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
if [ "${1:-}" != build ]; then
  # The glTF tests' npm packages as the lock pins them, again only when the
  # lock has changed since (npm ci starts node_modules anew).
  gltf_dir=$(cd "$(dirname "$0")/../tests/gltf" && pwd)
  lock_sum=$(cat "$gltf_dir/package.json" "$gltf_dir/package-lock.json" | sha256sum | cut -d' ' -f1)
  if [ "$(cat "$gltf_dir/node_modules/.lock-sum" 2>/dev/null)" != "$lock_sum" ]; then
    if ! npm_log=$(cd "$gltf_dir" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error 2>&1); then
      printf '%s\n' "$npm_log" >&2
      echo "deps.sh: npm ci failed in $gltf_dir" >&2
      exit 1
    fi
    echo "$lock_sum" > "$gltf_dir/node_modules/.lock-sum"
  fi
fi
