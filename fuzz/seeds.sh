# Sourced by smoke.sh and run_long.sh: puts the seed corpus of a fuzz target
# into a folder. The committed seeds under corpus/<target>/ come with the
# examples and test fixtures that suit the target; the geometry's seeds are
# small enough to write out here.

# Writes a polygon for fuzz_geometry in its small-number coding: the first
# byte is the corner count plus 21, then one signed byte per coordinate.
geometry_seed() {
  local file=$1 count=$2
  shift 2
  {
    printf "\\$(printf '%03o' $((count + 21)))"
    for v in "$@"; do
      printf "\\$(printf '%03o' $(((v + 256) % 256)))"
    done
  } > "$file"
}

seed_corpus() {
  local target=$1 dir=$2 root
  root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
  mkdir -p "$dir"
  if [ -d "$root/fuzz/corpus/$target" ]; then
    cp "$root/fuzz/corpus/$target"/* "$dir"/
  fi
  case $target in
    fuzz_convert)
      cp "$root"/examples/*.obj "$dir"/ ;;
    fuzz_triangle)
      cp "$root"/tests/fixtures/*.pol "$dir"/ ;;
    fuzz_import)
      # The first byte of an input sets the part size; 0x40 gives 3.
      for f in "$root"/examples/*.obj; do
        { printf '@'; cat "$f"; } > "$dir/$(basename "$f")"
      done ;;
    fuzz_view)
      cp "$root"/tests/fixtures/*.raw "$dir"/ ;;
    fuzz_triangulate)
      cp "$root"/examples/*.obj "$dir"/
      # Past the run's 4 KiB pieces, so that a face's negative numbers count
      # back across a piece's start (the largest seed also sets -max_len).
      for k in $(seq 1 150); do
        printf 'v %d 0 0\r\nv %d 1 0\r\nv %d 1 0.5\r\nf -3 -2 -1 -4/%d\r\n' "$k" "$k" "$((k + 1))" "$k"
      done > "$dir/pieces.obj" ;;
    fuzz_geometry)
      geometry_seed "$dir/square" 4 0 0 0 1 0 0 1 1 0 0 1 0
      geometry_seed "$dir/square_reversed" 4 0 1 0 1 1 0 1 0 0 0 0 0
      geometry_seed "$dir/chevron" 4 0 0 0 1 1 0 2 0 0 1 3 0
      geometry_seed "$dir/notched" 5 0 0 0 8 0 0 8 8 0 6 3 0 0 8 0
      geometry_seed "$dir/on_a_line" 4 0 0 0 1 0 0 2 0 0 3 0 0
      geometry_seed "$dir/warped" 4 0 0 0 1 0 0 1 1 1 0 1 0
      geometry_seed "$dir/repeated" 5 0 0 0 0 0 0 2 0 0 2 2 0 2 2 0
      geometry_seed "$dir/extremes" 4 121 0 0 122 122 0 -128 1 0 127 -121 3
      geometry_seed "$dir/parabola" 17 -8 64 0 -7 49 0 -6 36 0 -5 25 0 -4 16 0 -3 9 0 \
        -2 4 0 -1 1 0 0 0 0 1 1 0 2 4 0 3 9 0 4 16 0 5 25 0 6 36 0 7 49 0 8 64 0
      # Twenty corners of a star, then a point to test against it.
      geometry_seed "$dir/star" 20 100 0 0 30 10 0 81 59 0 9 29 0 31 95 0 0 32 0 -31 95 0 \
        -9 29 0 -81 59 0 -30 10 0 -100 0 0 -30 -10 0 -81 -59 0 -9 -29 0 -31 -95 0 \
        0 -32 0 31 -95 0 9 -29 0 81 -59 0 30 -10 0 5 5 0
      # The unit square as raw bits (count 4, coding 0).
      printf '\004\0\0\0\0\0\0\0\0\0\0\0\0\0\0\200\077\0\0\0\0\0\0\0\0\0\0\200\077\0\0\200\077\0\0\0\0\0\0\0\0\0\0\200\077\0\0\0\0' \
        > "$dir/square_bits" ;;
  esac
}
