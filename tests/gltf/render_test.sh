#!/usr/bin/env bash
# The example house as a browser draws it: render_test.sh COMMAND SOURCE_DIR
# COMMAND (the built zobrix-triangulate) writes house_tri.obj and house.glb
# from SOURCE_DIR/examples/house.obj into a new temporary folder; render.mjs
# draws both in headless Chromium and compares the pictures. The folder is
# removed when they match and kept, with the pictures, when not.
# Exit status 77 (skipped) where node, Chromium or the npm packages
# (tools/deps.sh installs them) are missing.
set -euo pipefail
command=$1 source_dir=$2
here=$source_dir/tests/gltf
if ! command -v node > /dev/null; then
  echo "skipped: node is not installed (tools/deps.sh installs it)"
  exit 77
fi
if [ -z "${ZOBRIX_CHROMIUM:-}" ] && ! command -v chromium > /dev/null && ! command -v chromium-browser > /dev/null; then
  echo "skipped: chromium is not installed (tools/deps.sh installs it)"
  exit 77
fi
if [ "$(node -p 'process.versions.node.split(".")[0]')" -lt 18 ]; then
  echo "skipped: node $(node --version) is older than the 18 that playwright-core needs"
  exit 77
fi
for package in three playwright-core; do
  if [ ! -e "$here/node_modules/$package/package.json" ]; then
    echo "skipped: $here/node_modules has no $package (tools/deps.sh runs npm ci there)"
    exit 77
  fi
done
tmp=$(mktemp -d)
# The browser's and node's files of this run only, nothing of the user's.
mkdir "$tmp/home"
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_CACHE_HOME=$tmp/home/.cache
unset NODE_OPTIONS NODE_PATH
"$command" "$source_dir/examples/house.obj" "$tmp/house_tri.obj" > "$tmp/triangulate.log" 2>&1 &&
  "$command" "$source_dir/examples/house.obj" "$tmp/house.glb" >> "$tmp/triangulate.log" 2>&1 || {
  cat "$tmp/triangulate.log"
  echo "FAIL: zobrix-triangulate failed; its files are kept in $tmp"
  exit 1
}
status=0
node "$here/render.mjs" "$tmp/house_tri.obj" "$tmp/house.glb" || status=$?
if [ "$status" -eq 0 ] || [ "$status" -eq 77 ]; then
  rm -rf "$tmp"
else
  echo "the files of this run are kept in $tmp"
fi
exit "$status"
