#!/usr/bin/env bash
# Writes a model of awkward faces to standard output, for comparing the
# files two builds write: collinear and repeated corners, zero-area and
# self-touching faces, concave combs and stars, faces too large for the
# triangle stage, faces naming no vertex, and coordinates of every size.
#   tools/odd_model.sh FACES SEED > model.obj
set -euo pipefail
faces=${1:?faces}
seed=${2:?seed}
awk -v faces="$faces" -v seed="$seed" 'BEGIN {
  srand(seed)
  n = 0
  # A grid in the plane z = 0: rows and columns of collinear points.
  for (i = 0; i < 12; i++) for (j = 0; j < 12; j++) { printf "v %d %d 0\n", i, j; n++ }
  grid = n
  # Scattered points of every size, some repeated exactly.
  for (i = 0; i < 300; i++) {
    s = 10 ^ int(rand() * 12 - 6)
    printf "v %.9g %.9g %.9g\n", (rand() - 0.5) * s, (rand() - 0.5) * s, (rand() - 0.5) * s; n++
    if (i % 10 == 0) { printf "v 1 1 1\n"; n++ }
  }
  # Combs and stars, each in a tilted plane: concave outlines of 6 to 17 corners.
  shapes = 0
  for (k = 0; k < 40; k++) {
    m = 6 + int(rand() * 12)
    base[k] = n + 1; size[k] = m
    a = rand(); b = rand()
    for (c = 0; c < m; c++) {
      if (k % 2 == 0) { x = c; y = (c % 2) ? 3 : 0.5 }               # comb teeth
      else { r = (c % 2) ? 1 : 4; t = 6.283185307179586 * c / m; x = r * cos(t); y = r * sin(t) }
      printf "v %.6f %.6f %.6f\n", x + 10 * k, y + a * x, b * y - a * x; n++
    }
    shapes++
  }
  printf "g odd\n"
  for (f = 0; f < faces; f++) {
    kind = f % 6
    line = "f"
    if (kind == 0) {                     # along one grid row: every corner collinear
      r = int(rand() * 12); c0 = int(rand() * 8); m = 3 + int(rand() * 4)
      for (c = 0; c < m && c0 + c < 12; c++) line = line " " (r * 12 + c0 + c + 1) "/1"
    } else if (kind == 1) {              # repeated corners
      v = 1 + int(rand() * n); w = 1 + int(rand() * n)
      line = line " " v "/ " v "/ " w "/ " v "/"
    } else if (kind == 2) {              # a comb or a star, sometimes reversed
      k = int(rand() * shapes)
      for (c = 0; c < size[k]; c++) line = line " " (base[k] + ((f % 4 == 2) ? size[k] - 1 - c : c)) "//"
    } else if (kind == 3) {              # any corners at all, up to 20 of them
      m = 1 + int(rand() * 20)
      for (c = 0; c < m; c++) line = line " " (1 + int(rand() * n)) "/2/3"
    } else if (kind == 4) {              # grid squares with a corner doubled back
      r = int(rand() * 11); c0 = int(rand() * 11); p = r * 12 + c0 + 1
      line = line " " p "/ " (p + 1) "/ " (p + 13) "/ " (p + 1) "/ " (p + 12) "/"
    } else {                             # a vertex that is not there
      line = line " 1/ 2/ " ((f % 12 == 5) ? 0 : n + 1 + int(rand() * 5)) "/"
    }
    if (f % 500 == 499) printf "g odd%d\n", f / 500
    print line
  }
}'
