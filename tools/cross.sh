#!/usr/bin/env bash
# The cross builds, beside a native release build:
# - aarch64 Linux: the command and the whole test suite, run under qemu;
# - s390x Linux, a big-endian machine: the commands only, run under qemu;
# - riscv64 and ppc64el (little-endian POWER) Linux: the commands only, run
#   under qemu;
# - 64-bit Windows: the command and the test suite but for the end-to-end
#   tests, run under wine when wine is installed;
# - s390x Linux by clang: clang 14 miscompiles the arithmetic there at -O1
#   and above, and the build must refuse itself, its arithmetic self-check
#   run under qemu naming the compiler; a clang that passes it builds the
#   commands, checked like the others.
# All write the polygon and triangle files of the example house and of
# generated models (general polygons, concave ones, degenerate ones), and
# import standard OBJ files and triangulate them, and every file and console
# text must match the
# native build's byte for byte:
# aarch64's, s390x's, riscv64's and ppc64el's exactly, Windows' with CR LF
# line ends. A DOS copy of the house,
# ended by a Ctrl-Z and followed by junk, must give the same on Windows, and
# a Ctrl-C in either stage must leave the earlier files there.
#
#   tools/cross.sh [NATIVE_BUILD]   (default build/, which must hold zobrix)
#
# ZOBRIX_CROSS names the platforms to build and check (default all:
# "aarch64 s390x riscv64 ppc64el windows s390x-clang"), e.g.
# ZOBRIX_CROSS="riscv64 ppc64el".
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${JOBS:-$(nproc)}
native="$root/${1:-build}/zobrix"
native_import="$root/${1:-build}/zobrix-import"
native_triangulate="$root/${1:-build}/zobrix-triangulate"
native_view="$root/${1:-build}/zobrix-view"
[ -x "$native" ] || { echo "no native command at $native" >&2; exit 1; }
platforms=" ${ZOBRIX_CROSS:-aarch64 s390x riscv64 ppc64el windows s390x-clang} "
wanted() {
  [[ "$platforms" == *" $1 "* ]]
}

if wanted aarch64; then
  echo "== aarch64: build and test suite under qemu"
  # Contraction on, as GCC has it by default there: the files must not change.
  cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
    -DCMAKE_BUILD_TYPE=Release -DZOBRIX_FP_CONTRACT=fast
  cmake --build build-aarch64 -j"$jobs"
  # Under an emulator a test that fails is run again, up to three times in
  # all: the emulator's own start can fail on a loaded machine (seen once with
  # wine, a test gone in 0.02 s without a line of output). A test that really
  # fails fails every time.
  ctest --test-dir build-aarch64 --output-on-failure -j"$jobs" --timeout 1800 --repeat until-pass:3
fi

# The commands only, for platforms where the test suite under qemu would
# take too long: s390x, a big-endian machine; riscv64, which has no
# lock-free atomic byte; ppc64el. All three have fused multiply-adds, so
# their products pass the rounding fence (in a floating-point register).
build_commands() {
  local label=$1 toolchain=$2
  wanted "$label" || return 0
  echo "== $label: build of the commands"
  cmake -S . -B "build-$label" -DCMAKE_TOOLCHAIN_FILE="cmake/$toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=OFF
  cmake --build "build-$label" -j"$jobs" --target zobrix zobrix-import zobrix-view zobrix-triangulate
}
build_commands s390x s390x-linux-gnu
build_commands riscv64 riscv64-linux-gnu
build_commands ppc64el powerpc64le-linux-gnu

# s390x by clang, with the same C library and qemu as GCC's cross build.
failed=0
s390x_clang_built=0
if wanted s390x-clang && ! command -v clang++ > /dev/null; then
  echo "== s390x by clang: clang is not installed (skipped)"
elif wanted s390x-clang; then
  echo "== s390x by clang: build of the commands"
  mkdir -p build-s390x-clang
  printf 'include(%s/cmake/s390x-linux-gnu.cmake)\nset(CMAKE_C_COMPILER clang)\nset(CMAKE_C_COMPILER_TARGET s390x-linux-gnu)\nset(CMAKE_CXX_COMPILER clang++)\nset(CMAKE_CXX_COMPILER_TARGET s390x-linux-gnu)\n' \
    "$root" > build-s390x-clang/toolchain.cmake
  cmake -S . -B build-s390x-clang -DCMAKE_TOOLCHAIN_FILE="$root/build-s390x-clang/toolchain.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS=OFF
  if cmake --build build-s390x-clang -j"$jobs" --target zobrix zobrix-import zobrix-view zobrix-triangulate \
    > build-s390x-clang/build.log 2>&1; then
    echo "s390x by clang: built, its arithmetic self-check passed"
    s390x_clang_built=1
  elif grep -q "arithmetic self-check failed: this build (clang .* for s390x)" build-s390x-clang/build.log; then
    grep -m1 "arithmetic self-check failed" build-s390x-clang/build.log
    echo "s390x by clang: the build refused itself, naming the compiler"
  else
    echo "s390x by clang: the build failed otherwise:" >&2
    tail -20 build-s390x-clang/build.log >&2
    failed=1
  fi
fi

# Wine keeps its own prefix in the build folder, made on the first run,
# with no desktop and no downloads. The tests are listed by running them
# under wine, so without wine only the command is built.
wine=$(command -v wine || true)
export WINEPREFIX="$root/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
windows_tests=OFF
[ -n "$wine" ] && windows_tests=ON
if wanted windows; then
  echo "== Windows: build (tests $windows_tests)"
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
    -DCMAKE_BUILD_TYPE=Release -DZOBRIX_TESTS="$windows_tests"
  cmake --build build-windows -j"$jobs"
  if [ -n "$wine" ]; then
    echo "== Windows: test suite under wine"
    ctest --test-dir build-windows --output-on-failure -j"$jobs" --timeout 900 --repeat until-pass:3
  fi
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
models="$work/models"
mkdir -p "$models"
g++ -O2 -std=c++20 -o "$work/make_model" bench/make_model.cpp
cp examples/house.obj "$models/house.obj"
"$work/make_model" "$models/mixed.obj" 4000 7 mixed 11 600 > /dev/null
"$work/make_model" "$models/triangles.obj" 3000 3 triangles 12 > /dev/null
# A standard model of one group and 91,108 glTF vertices: 32-bit indices.
"$work/make_model" "$models/wide.obj" 40000 1 standard 13 100000 > /dev/null
bash tools/odd_model.sh 3000 1 > "$models/odd.obj"
bash tools/odd_model.sh 5000 2 > "$models/odder.obj"
# Standard OBJ files for the importer: the tile, and the mixed model's faces
# without their slashes, every other one counting back.
cp examples/tile_standard.obj "$models/tile.obj"
perl -ne 'if (/^v /) { $v++ } if (/^f /) { s#(\d+)/\S*#$n++ % 2 ? $1 - $v - 1 : $1#ge } print' \
  "$models/mixed.obj" > "$models/standard.obj"
# Faces of 20 to 2,500 corners, cut by the whole-polygon cutter: convex,
# star, comb and spiral outlines, tilted out of the plane z = 0; the largest
# are past the size where the inclusion filter gives way to the sharp sums.
perl -e '
  srand(28);
  my $pi = 4 * atan2(1, 1);
  my (@v, @f);
  sub face { my $first = @v + 1; push @v, @_; push @f, join(" ", $first .. $first + $#_) }
  for my $shape (qw(convex star comb spiral)) {
    for my $n (20, 300, 2500) {
      my @p;
      if ($shape eq "convex" || $shape eq "star") {
        my @a = sort { $a <=> $b } map { rand(2 * $pi) } 1 .. $n;
        @p = map { my $r = $shape eq "star" ? 0.15 + 0.85 * rand() : 1; [$r * cos($_), 0.7 * $r * sin($_)] } @a;
      } elsif ($shape eq "comb") {
        my $teeth = int(($n - 2) / 4); my $w = 1 / $teeth;
        @p = ([0, -0.1], [1, -0.1]);
        for (my $k = $teeth - 1; $k >= 0; $k--) {
          my $h = 0.5 + 0.5 * rand();
          push @p, [$k * $w + $w * (0.95 + 0.05 * rand()), 0], [$k * $w + $w * (0.6 + 0.1 * rand()), $h],
                   [$k * $w + $w * (0.3 + 0.1 * rand()), $h * (0.9 + 0.1 * rand())], [$k * $w + 0.05 * $w * rand(), 0];
        }
      } else {
        my $half = int($n / 2);
        for my $side (0, 1) {
          for my $j (0 .. $half - 1) {
            my $i = $side ? $half - 1 - $j : $j;
            my $t = 4 * 2 * $pi * $i / ($half - 1);
            my $r = 0.05 + $t / (8 * $pi) + ($side ? 0.05 : 0.15);
            push @p, [$r * cos($t), $r * sin($t)];
          }
        }
      }
      face(map { sprintf "v %.6f %.6f %.6f", $_->[0], $_->[1] * 0.8, 0.6 * $_->[1] + 0.01 * sin(9 * $_->[0]) } @p);
    }
  }
  print map("$_\n", @v), map("f $_\n", @f);
' > "$models/faces.obj"
# The same faces by each rule (the name says which; faces itself takes the
# default, valid).
for rule in exact robust delaunay; do
  cp "$models/faces.obj" "$models/faces-$rule.obj"
done

# Runs a build's command on model NAME (from folder FROM) in folder OUT.
run_model() {
  local out=$1 from=$2 name=$3
  shift 3
  mkdir -p "$out"
  cp "$from/$name.obj" "$out/"
  local status=0
  (cd "$out" && "$@" "$name" > "$name.out" < /dev/null) || status=$?
  echo "$status" > "$out/$name.status"
}

# Whether the files in folder B are those of folder A, with CR LF ends when
# crlf is given.
same_files() {
  local a=$1 b=$2 name=$3 crlf=${4:-}
  local ok=0 ext
  for ext in pol raw out status; do
    local want="$a/$name.$ext"
    if [ -n "$crlf" ] && [ "$ext" != status ]; then
      perl -pe 's/\n/\r\n/' "$a/$name.$ext" > "$a/$name.$ext.crlf"
      want="$a/$name.$ext.crlf"
    fi
    if ! cmp "$want" "$b/$name.$ext"; then
      ok=1
    fi
  done
  return $ok
}

# Runs a build's importer or zobrix-triangulate on model NAME (from folder
# FROM) in folder OUT; the file it MADE and its console text go where
# run_model's would, to be compared. The run's time, which zobrix-triangulate
# tells, is the one thing of a console text that may differ.
run_standard() {
  local out=$1 from=$2 name=$3 made=$4
  shift 4
  mkdir -p "$out"
  cp "$from/$name.obj" "$out/$name.obj"
  local status=0
  (cd "$out" && "$@" "$name.obj" > "$name.out" < /dev/null) || status=$?
  echo "$status" > "$out/$name.status"
  perl -pi -e 's/ in [0-9]+\.[0-9]+ s\.(\r?)$/ in T s.$1/' "$out/$name.out"
  mv "$out/$name$made" "$out/$name.pol"
  : > "$out/$name.raw"
}
run_import() { run_standard "$1" "$2" "$3" _z.obj "${@:4}"; }
run_triangulate() {
  local rule=${3#faces-}
  [ "$rule" = "$3" ] && rule=""
  run_standard "$1" "$2" "$3" _tri.obj "${@:4}" ${rule:+--rule "$rule"}
}

# Runs a build's command (KIND model: every model through zobrix; KIND
# import: the standard OBJ files through zobrix-import; RUNNER ...) in folder
# LABEL of the work folder and compares its files with the native run's (in
# CR LF when CRLF is given).
check_runs() {
  local kind=$1 label=$2 crlf=$3
  shift 3
  local names="house mixed triangles odd odder" run=run_model dir=$label native_dir=native
  local what="writes other files" done_on=""
  if [ "$kind" = import ]; then
    names="tile standard" run=run_import dir=$label-import native_dir=native-import
    what="imports it otherwise" done_on=", imported on $label"
  elif [ "$kind" = triangulate ]; then
    names="tile standard faces faces-exact faces-robust faces-delaunay" run=run_triangulate dir=$label-tri native_dir=native-tri
    what="triangulates it otherwise" done_on=", triangulated on $label"
  fi
  local m
  for m in $names; do
    "$run" "$work/$dir" "$models" "$m" "$@"
    if same_files "$work/$native_dir" "$work/$dir" "$m" $crlf; then
      echo "$m$done_on: same${crlf:+, in CR LF}"
    else
      echo "$m: the $label build $what" >&2
      failed=1
    fi
  done
}

# The viewer's picture of the mixed model's triangles (RUNNER ...), against
# the native one.
check_picture() {
  local label=$1
  shift
  mkdir -p "$work/$label-view"
  "$@" "$work/native/mixed.raw" "$work/$label-view/mixed.svg" > /dev/null
  if cmp "$work/native-view/mixed.svg" "$work/$label-view/mixed.svg"; then
    echo "mixed, drawn on $label: same"
  else
    echo "mixed: the $label build draws it otherwise" >&2
    failed=1
  fi
}

# The glTF of three models (RUNNER ...), against the native one: the binary
# is written byte by byte in little-endian order on every processor, with
# indices of 8 (house), 16 (faces) and 32 bits (wide).
check_gltf() {
  local label=$1 m
  shift
  mkdir -p "$work/$label-gltf"
  for m in house faces wide; do
    cp "$models/$m.obj" "$work/$label-gltf/$m.obj"
    (cd "$work/$label-gltf" && "$@" "$m.obj" "$m.glb" > /dev/null < /dev/null)
    if cmp "$work/native-gltf/$m.glb" "$work/$label-gltf/$m.glb"; then
      echo "$m, as glTF on $label: same"
    else
      echo "$m: the $label build writes another glTF" >&2
      failed=1
    fi
  done
}

for m in house mixed triangles odd odder; do
  run_model "$work/native" "$models" "$m" "$native"
done
mkdir -p "$work/native-gltf"
for m in house faces wide; do
  cp "$models/$m.obj" "$work/native-gltf/$m.obj"
  (cd "$work/native-gltf" && "$native_triangulate" "$m.obj" "$m.glb" > /dev/null)
done
for m in tile standard; do
  run_import "$work/native-import" "$models" "$m" "$native_import"
done
for m in tile standard faces faces-exact faces-robust faces-delaunay; do
  run_triangulate "$work/native-tri" "$models" "$m" "$native_triangulate"
done
mkdir -p "$work/native-view"
"$native_view" "$work/native/mixed.raw" "$work/native-view/mixed.svg" > /dev/null

# A Linux build's commands, under qemu-PROCESSOR with the cross C library
# in /usr/TRIPLET, against the native files.
compare_platform() {
  local label=$1 processor=$2 triplet=$3
  wanted "$label" || return 0
  local runner=("qemu-$processor" -L "/usr/$triplet")
  echo "== native and $label files"
  check_runs model "$label" "" "${runner[@]}" "$root/build-$label/zobrix"
  check_runs import "$label" "" "${runner[@]}" "$root/build-$label/zobrix-import"
  check_runs triangulate "$label" "" "${runner[@]}" "$root/build-$label/zobrix-triangulate"
  check_picture "$label" "${runner[@]}" "$root/build-$label/zobrix-view"
  check_gltf "$label" "${runner[@]}" "$root/build-$label/zobrix-triangulate"
}
compare_platform aarch64 aarch64 aarch64-linux-gnu
compare_platform s390x s390x s390x-linux-gnu
compare_platform riscv64 riscv64 riscv64-linux-gnu
compare_platform ppc64el ppc64le powerpc64le-linux-gnu
if [ "$s390x_clang_built" = 1 ]; then
  compare_platform s390x-clang s390x s390x-linux-gnu
fi

if ! wanted windows; then
  :
elif [ -z "$wine" ]; then
  echo "== Windows: wine is not installed, the build is not run"
else
  echo "== Windows files, under wine"
  check_runs model windows crlf "$wine" "$root/build-windows/zobrix.exe"
  check_runs import windows crlf "$wine" "$root/build-windows/zobrix-import.exe"
  check_gltf windows "$wine" "$root/build-windows/zobrix-triangulate.exe"
  # zobrix-triangulate keeps the model's bytes as they are, on Windows too:
  # the file byte for byte, only the console text in CR LF.
  for m in tile standard faces faces-exact faces-robust faces-delaunay; do
    run_triangulate "$work/windows-tri" "$models" "$m" "$wine" "$root/build-windows/zobrix-triangulate.exe"
    if cmp "$work/native-tri/$m.pol" "$work/windows-tri/$m.pol" &&
       cmp "$work/native-tri/$m.status" "$work/windows-tri/$m.status" &&
       perl -pe 's/\n/\r\n/' "$work/native-tri/$m.out" | cmp - "$work/windows-tri/$m.out"; then
      echo "$m, triangulated on windows: same file, the console in CR LF"
    else
      echo "$m: the windows build triangulates it otherwise" >&2
      failed=1
    fi
  done
  mkdir -p "$models/dos"
  { perl -pe 's/\n/\r\n/' examples/house.obj; printf '\032g junk\r\nv 9 9 9\r\nf 1/ 2/ 3/ 15/\r\n'; } \
    > "$models/dos/house.obj"
  run_model "$work/windows-dos" "$models/dos" house "$wine" "$root/build-windows/zobrix.exe"
  if same_files "$work/native" "$work/windows-dos" house crlf; then
    echo "house, DOS copy ended by Ctrl-Z: same, in CR LF"
  else
    echo "house, DOS copy: the Windows build writes other files" >&2
    failed=1
  fi
  # Ctrl-C in each stage (wine turns SIGINT into the console's Ctrl-C) of
  # a run on a model big enough to take seconds: the earlier files stay byte
  # for byte and nothing else is left.
  "$work/make_model" "$models/big.obj" 1000000 50 mixed 13 > /dev/null
  interrupt_stage() {
    local stage=$1 dir="$work/windows-interrupt-$1"
    mkdir -p "$dir"
    ln "$models/big.obj" "$dir/m.obj"
    printf 'old polygons\n' > "$dir/m.pol"
    printf 'old triangles\n' > "$dir/m.raw"
    (cd "$dir" && exec env --default-signal=INT "$wine" "$root/build-windows/zobrix.exe" m > "$dir.out") &
    local pid=$!
    while ! ls -A "$dir" | grep -q "^\.m\.$stage\." && [ ! -s "$dir.status" ]; do
      sleep 0.02
    done
    kill -INT "$pid" 2> /dev/null || true
    wait "$pid" || true
    [ "$(cat "$dir/m.pol")" = "old polygons" ] && [ "$(cat "$dir/m.raw")" = "old triangles" ] &&
      [ "$(ls -A "$dir" | tr '\n' ' ')" = "m.obj m.pol m.raw " ]
  }
  for stage in pol raw; do
    if interrupt_stage "$stage"; then
      echo "Ctrl-C while the .$stage file is written: the earlier files stay"
    else
      echo "Ctrl-C while the .$stage file is written: the Windows build leaves other files" >&2
      failed=1
    fi
  done
  # The wine server would linger a while after the last program.
  wineserver -k 2> /dev/null || true
fi

if [ "$failed" -ne 0 ]; then
  kept="$root/build-cross-differences"
  rm -rf "$kept"
  cp -r "$work" "$kept"
  echo "the models and files are kept in $kept" >&2
fi
exit "$failed"
