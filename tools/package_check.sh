#!/usr/bin/env bash
# The Debian package as a user gets it: built for the prefix /usr in
# build-deb/, made with cpack, unpacked into a throwaway root; there the
# consumer example (examples/consumer) finds the library both as a CMake
# package and through pkg-config, cuts a polygon and converts the house, and
# Python imports the module.
#
#   tools/package_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-2}
python=/usr/bin/python3

cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZOBRIX_TESTS=OFF \
  -DPython_EXECUTABLE="$python"
cmake --build build-deb -j"$jobs"
(cd build-deb && cpack -G DEB)
deb=$(ls build-deb/zobrix_*.deb)
echo "== $deb"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg-deb -x "$deb" "$work/root"
usr="$work/root/usr"
for f in bin/zobrix bin/zobrix-import bin/zobrix-view bin/zobrix-triangulate include/zobrix/zobrix.h \
         share/man/man1/zobrix.1 share/man/man1/zobrix-import.1 share/man/man1/zobrix-view.1 \
         share/man/man1/zobrix-triangulate.1; do
  [ -e "$usr/$f" ] || { echo "the package lacks $f" >&2; exit 1; }
done
libdir=$(dirname "$(find "$usr" -name 'libzobrix.so' | head -n 1)")
[ -f "$libdir/pkgconfig/zobrix.pc" ] && [ -f "$libdir/cmake/zobrix/zobrixConfig.cmake" ] ||
  { echo "the package lacks the CMake package or the pkg-config file" >&2; exit 1; }

# The consumer, built against the unpacked root.
PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$work/root" \
  cmake -S examples/consumer -B "$work/consumer" -DCMAKE_PREFIX_PATH="$usr"
PKG_CONFIG_PATH="$libdir/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$work/root" \
  cmake --build "$work/consumer" -j"$jobs"
mkdir -p "$work/models"
cp examples/house.obj "$work/models/house.obj"
# The house as the command converts it, to compare with.
(cd "$work/models" && "$usr/bin/zobrix" house > /dev/null && mv house.raw command.raw)
cmp "$work/models/command.raw" tests/fixtures/house.raw
for consumer in consumer_cmake consumer_pkgconfig; do
  LD_LIBRARY_PATH="$libdir" "$work/consumer/$consumer" "$work/models/house" "$work/models/$consumer.raw" \
    > "$work/$consumer.out"
  head -n 1 "$work/$consumer.out"
  grep -q "cuts the notched square into: 1-2-3 0-1-3 0-3-4" "$work/$consumer.out" ||
    { echo "$consumer cut the square otherwise" >&2; exit 1; }
  cmp "$work/models/$consumer.raw" tests/fixtures/house.raw
  # It runs against the packaged library, not one of the build's.
  linked=$(LD_LIBRARY_PATH="$libdir" ldd "$work/consumer/$consumer")
  grep -q "=> $libdir/libzobrix.so" <<< "$linked" ||
    { echo "$consumer does not use the packaged library" >&2; exit 1; }
done

# The Python module, from the package's own folder.
pydir=$(dirname "$(find "$usr" -name 'zobrix.cpython-*.so' | head -n 1)")
PYTHONPATH="$pydir" "$python" - "$work/models" <<'PY'
import sys, zobrix
cut = zobrix.cut_polygon([[0, 0, 0], [4, 0, 0], [4, 4, 0], [2, 1, 0], [0, 4, 0]])
assert cut.tolist() == [[1, 2, 3], [0, 1, 3], [0, 3, 4]], cut
assert zobrix.convert(sys.argv[1] + "/house", sys.argv[1] + "/python.raw") == 0, "convert"
print("python: zobrix", zobrix.__version__, "from", zobrix.__file__)
PY
cmp "$work/models/python.raw" tests/fixtures/house.raw
echo "the package works"
