#!/usr/bin/env bash
# What is installed, as a user gets it, from one build (build-deb/, made for
# Debian's python3):
#   1. into prefixes given only at install time (cmake --install --prefix):
#      a user's own prefix, where pkg-config, find_package and Python (its
#      user site) find everything with no setting but the prefix, and
#      /usr/local, where the module goes to Debian's dist-packages;
#   2. the four Debian packages made with cpack: their files, dependencies,
#      copyright and changelog, and lintian finds no error in them;
#   3. the packages installed together (as root): the consumer example
#      (examples/consumer) is built both ways against the system's files,
#      Python imports the module, a command converts the house; then all
#      four are removed and nothing of them is left.
# Throughout, HOME is a folder of the check's own whose ~/.local holds this
# build installed as the README says, and no PYTHONPATH is set: every
# Python here must still find the module it checks, not the user's.
#
#   tools/package_check.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
python=/usr/bin/python3
packages=(zobrix libzobrix1 libzobrix-dev python3-zobrix)

fail() { echo "package check: $*" >&2; exit 1; }

cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr -DZOBRIX_TESTS=OFF \
  -DPython_EXECUTABLE="$python"
cmake --build build-deb -j"$jobs"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/models"
cp examples/house.obj "$work/models/house.obj"
pyver=$("$python" -s -c 'import sys; print("%d.%d" % sys.version_info[:2])')

# A user's own installation in ~/.local, of a home made here.
cmake --install build-deb --prefix "$work/home/.local" > /dev/null
export HOME="$work/home"
unset PYTHONPATH PYTHONHOME PYTHONSTARTUP
usersite=$("$python" -c 'import site; print(site.getusersitepackages())')
ls "$usersite"/zobrix.cpython-*.so > /dev/null || fail "no zobrix in $usersite"
# The module's own tests, run as tests/CMakeLists.txt runs them, against this
# build's module, with a numpy in the user site that fails to import: they
# look neither at the user site's zobrix nor at anything else there.
echo 'raise ImportError("the numpy of a user site, which no test may import")' > "$usersite/numpy.py"
PYTHONPATH="$root/build-deb/python" PYTHONNOUSERSITE=1 "$python" -s -m pytest -q -p no:cacheprovider \
  tests/python > "$work/pytest.log" 2>&1 || { cat "$work/pytest.log"; fail "the module's tests fail with a zobrix in ~/.local"; }
rm "$usersite/numpy.py"
echo "python: the module's tests pass with a zobrix in ~/.local ($(tail -n 1 "$work/pytest.log"))"

# The consumer built against the files under a prefix, both ways, and run:
# it cuts a polygon and converts the house as the command does.
# consumer_check BUILD_DIR LIBDIR [cmake arguments...]
consumer_check() {
  local build=$1 libdir=$2 consumer linked
  shift 2
  cmake -S examples/consumer -B "$build" "$@" > "$build.log" || { cat "$build.log"; fail "configure $build"; }
  cmake --build "$build" -j"$jobs" > "$build.build.log" || { cat "$build.build.log"; fail "build $build"; }
  for consumer in consumer_cmake consumer_pkgconfig; do
    rm -f "$work/models/$consumer.raw"
    LD_LIBRARY_PATH="$libdir" "$build/$consumer" "$work/models/house" "$work/models/$consumer.raw" \
      > "$work/$consumer.out"
    grep -q "cuts the notched square into: 1-2-3 0-1-3 0-3-4" "$work/$consumer.out" ||
      fail "$consumer cut the square otherwise"
    cmp "$work/models/$consumer.raw" tests/fixtures/house.raw
    # It runs against the installed library, not one of the build's.
    linked=$(LD_LIBRARY_PATH="$libdir" ldd "$build/$consumer")
    grep -q "=> $libdir/libzobrix.so.1 " <<< "$linked" || fail "$consumer does not use $libdir/libzobrix.so.1"
  done
  echo "consumer built both ways against $libdir"
}

# 1. A user's prefix, given only now.
prefix="$work/prefix"
cmake --install build-deb --prefix "$prefix" > /dev/null
libdir=$(dirname "$(find "$prefix" -name 'libzobrix.so.1' | head -n 1)")
[ "$(sed -n 's/^prefix=//p' "$libdir/pkgconfig/zobrix.pc")" = "$prefix" ] ||
  fail "zobrix.pc does not name the prefix given at install time"
PKG_CONFIG_PATH="$libdir/pkgconfig" consumer_check "$work/consumer-prefix" "$libdir" -DCMAKE_PREFIX_PATH="$prefix"
# The README's recipe for a prefix outside the system's library path: the
# flags pkg-config gives (C++20 among them, which the header needs and g++
# 12 does not take by default) and the run-time path, no LD_LIBRARY_PATH.
printf '#include <zobrix/zobrix.h>\n#include <cstdio>\nint main() { std::puts(zobrix::version()); }\n' \
  > "$work/recipe.cpp"
flags=$(PKG_CONFIG_PATH="$libdir/pkgconfig" pkg-config --cflags --libs zobrix)
[[ " $flags " == *" -std=c++20 "* ]] || fail "pkg-config gives no -std=c++20: $flags"
# shellcheck disable=SC2086 # the flags are words
g++ "$work/recipe.cpp" -o "$work/recipe" $flags -Wl,-rpath,"$libdir" || fail "the README's recipe does not build"
[ "$(env -u LD_LIBRARY_PATH "$work/recipe")" = "$(sed -n 's/^Version: //p' "$libdir/pkgconfig/zobrix.pc")" ] ||
  fail "the README's recipe does not run without LD_LIBRARY_PATH"
echo "pkg-config: -std=c++20, and a program linked with -Wl,-rpath runs from the prefix"
[ -f "$prefix/share/man/man1/zobrix.1.gz" ] || fail "no compressed manual page under the prefix"
[ ! -e "$prefix/share/doc" ] || fail "the packages' own documents were installed without a package"
# Python finds the module in the prefix's site-packages as a user site.
PYTHONUSERBASE="$prefix" "$python" -c 'import zobrix, sys; print("python: zobrix from", zobrix.__file__)' |
  tee "$work/user-site.out"
grep -q "$prefix/lib/python$pyver/site-packages/zobrix" "$work/user-site.out" || fail "not the user site's module"
# /usr/local, staged: Debian's python looks in its dist-packages.
DESTDIR="$work/stage" cmake --install build-deb --prefix /usr/local > /dev/null
ls "$work/stage/usr/local/lib/python$pyver/dist-packages/"zobrix.cpython-*.so > /dev/null ||
  fail "the module is not in /usr/local's dist-packages"
[ "$(sed -n 's/^prefix=//p' "$(find "$work/stage" -name zobrix.pc)")" = /usr/local ] ||
  fail "zobrix.pc under /usr/local does not name it"

# The Python chosen when none is named: a venv's python3 first on the PATH
# is passed over without numpy, and taken with it (configuring only).
python_chosen() {
  PATH="$1/bin:$PATH" cmake -S . -B "$work/choice" -DZOBRIX_TESTS=OFF 2>&1 |
    sed -n 's/^-- The Python module zobrix is built for \([^ ]*\) .*/\1/p'
  rm -rf "$work/choice"
}
"$python" -m venv --without-pip "$work/bare"
"$python" -m venv --without-pip --system-site-packages "$work/numpy"
[ "$(python_chosen "$work/bare")" = "$python" ] || fail "a Python without numpy was chosen"
[ "$(python_chosen "$work/numpy")" = "$work/numpy/bin/python3" ] || fail "the Python first on the PATH with numpy was not chosen"
echo "python: the first with numpy is chosen"

# 2. The packages.
rm -f build-deb/*.deb
(cd build-deb && cpack -G DEB > "$work/cpack.log") || { cat "$work/cpack.log"; fail "cpack"; }
debs=()
for p in "${packages[@]}"; do
  deb=$(ls build-deb/"${p}"_*.deb 2> /dev/null) || fail "no package $p"
  debs+=("$root/$deb")
  echo "== $deb: $(dpkg-deb -f "$deb" Depends)"
  dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' > "$work/$p.files"
  for f in "/usr/share/doc/$p/copyright" "/usr/share/doc/$p/changelog.Debian.gz"; do
    grep -qx "$f" "$work/$p.files" || fail "$p lacks $f"
  done
done
expect_in() {
  local p=$1 f
  shift
  for f in "$@"; do
    grep -qE "^$f\$" "$work/$p.files" || fail "$p lacks $f"
  done
}
expect_in zobrix /usr/bin/zobrix /usr/bin/zobrix-import /usr/bin/zobrix-view /usr/bin/zobrix-triangulate \
  /usr/share/man/man1/zobrix.1.gz /usr/share/man/man1/zobrix-import.1.gz /usr/share/man/man1/zobrix-view.1.gz \
  /usr/share/man/man1/zobrix-triangulate.1.gz
expect_in libzobrix1 '/usr/lib/.*/libzobrix\.so\.1' '/usr/lib/.*/libzobrix\.so\.1\.[0-9.]+'
expect_in libzobrix-dev /usr/include/zobrix/zobrix.h '/usr/lib/.*/libzobrix\.a' '/usr/lib/.*/libzobrix\.so' \
  '/usr/lib/.*/pkgconfig/zobrix\.pc' '/usr/lib/.*/cmake/zobrix/zobrixConfig\.cmake'
expect_in python3-zobrix '/usr/lib/python3/dist-packages/zobrix\.cpython-.*\.so' \
  /usr/share/blender/scripts/addons/zobrix_triangulate/__init__.py
# Each file in one package only.
sort "$work"/*.files | grep -v '/$' | uniq -d > "$work/twice"
[ ! -s "$work/twice" ] || { cat "$work/twice"; fail "files in two packages"; }
# The dependencies, read whole first (grep -q closing the pipe early would
# fail the check under pipefail for a right field).
depends_of() { dpkg-deb -f "$(ls build-deb/"$1"_*.deb)" Depends; }
dev_depends=$(depends_of libzobrix-dev)
[[ ", $dev_depends," == *", libzobrix1 (= $(dpkg-deb -f "${debs[1]}" Version)),"* ]] ||
  fail "libzobrix-dev does not depend on this libzobrix1: $dev_depends"
python_depends=$(depends_of python3-zobrix)
[[ ", $python_depends," == *", python3-numpy"[,\ ]* ]] || fail "python3-zobrix without numpy: $python_depends"
# The module is built for one Python (cpython-311: 3.11) and loads in no
# other: the package depends on that one alone.
abi=$(grep -o 'zobrix\.cpython-3[0-9]*' "$work/python3-zobrix.files" | head -n 1)
minor=${abi#zobrix.cpython-3}
[ -n "$minor" ] || fail "python3-zobrix holds no module built for a Python 3"
[ "3.$minor" = "$pyver" ] || fail "the module is built for Python 3.$minor, not $python's $pyver"
python_range=$(grep -o 'python3 ([^)]*)' <<< "$python_depends" | paste -sd ' ')
[ "$python_range" = "python3 (>= 3.$minor) python3 (<< 3.$((minor + 1)))" ] ||
  fail "python3-zobrix's module is for Python 3.$minor, but it depends on: ${python_range:-no python3 version}"
echo "dependencies: libzobrix-dev on libzobrix1 of its version, python3-zobrix on numpy and Python 3.$minor only"

lintian --fail-on error "${debs[@]}" | tee "$work/lintian.out" ||
  fail "lintian finds errors"
echo "lintian: no error ($(grep -c '^W:' "$work/lintian.out" || true) warnings)"

# 3. Installed and removed, as root only, and only where no zobrix package
# is installed already: someone's own installation is never touched.
if [ "$(id -u)" -ne 0 ]; then
  echo "the packages are not installed: not root"
  echo "the packages work"
  exit 0
fi
for p in "${packages[@]}"; do
  if dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'installed'; then
    echo "the packages are not installed: $p is installed on this machine already"
    echo "the packages work"
    exit 0
  fi
done
remove_packages() {
  DEBIAN_FRONTEND=noninteractive apt-get purge -y -o DPkg::Lock::Timeout=300 "${packages[@]}" > "$work/purge.log" 2>&1
}
trap 'remove_packages || true; rm -rf "$work"' EXIT
DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends -o DPkg::Lock::Timeout=300 "${debs[@]}" \
  > "$work/install.log" 2>&1 || { cat "$work/install.log"; fail "the packages do not install"; }
libdir=$(dirname "$(dpkg -L libzobrix1 | grep '/libzobrix\.so\.1$')")
consumer_check "$work/consumer-system" "$libdir"
(cd "$work/models" && /usr/bin/zobrix house > /dev/null && cmp house.raw "$root/tests/fixtures/house.raw")
"$python" -s - "$work/models" <<'PY'
import sys, zobrix
assert zobrix.__file__.startswith("/usr/lib/python3/dist-packages/"), zobrix.__file__
cut = zobrix.cut_polygon([[0, 0, 0], [4, 0, 0], [4, 4, 0], [2, 1, 0], [0, 4, 0]])
assert cut.tolist() == [[1, 2, 3], [0, 1, 3], [0, 3, 4]], cut
print("python: zobrix", zobrix.__version__, "from", zobrix.__file__)
PY
remove_packages || { cat "$work/purge.log"; fail "the packages do not remove"; }
for p in "${packages[@]}"; do
  ! dpkg-query -W -f='${Status}' "$p" 2> /dev/null | grep -q 'installed' || fail "$p is still installed"
  while read -r f; do
    [ "$f" = / ] || [ -d "$f" ] && continue
    [ ! -e "$f" ] && [ ! -L "$f" ] || fail "$f is left after removing $p"
  done < "$work/$p.files"
  [ ! -e "/usr/share/doc/$p" ] || fail "/usr/share/doc/$p is left"
done
[ ! -e /usr/include/zobrix ] && [ ! -e "$libdir/cmake/zobrix" ] || fail "folders of the packages are left"
echo "installed, used and removed: nothing left"
echo "the packages work"
