#!/usr/bin/env python3
"""The robust and Delaunay rules of zobrix.cut_polygon next to mapbox earcut.

    PYTHONPATH=build/python /usr/bin/python3 bench/robust_compare.py [--max N] [--runs R]

Side by side in one run, on the same float32 corners (in the plane z = 0 for
zobrix; as x, y pairs for earcut, given to its float32 and its float64 entry
alike, so that both see the very numbers zobrix cuts):

  * speed: cut_compare.py's convex, star, comb and spiral polygons of 17 to
    20,000 corners, and polygons with 1 to 100 holes (a rectangle round a
    grid of cells, a small star turning the other way in each cell). CPU
    time, best of up to R runs. The ratios are over the faster of earcut's
    two entries; the targets are robust at most 2x and delaunay at most 4x
    earcut. Every cut must give n + 2h - 2 triangles; a count that differs
    is shown.
  * polygons that are not simple: how far the triangles' area strays from
    the polygon's, |sum of |triangle areas| - |shoelace area|| / |shoelace
    area|, in double from the float32 corners; a fold or an overlap adds to
    the sum, a piece left out takes from it. The robust rule must stray no
    further than earcut.
  * peak memory: the robust cut of a 20,000- and a 200,000-corner star, each
    in its own child process under /usr/bin/time -v, its maximum resident
    set less that of the same child that builds the polygon and does not
    cut it: the cut's own memory, which should grow with the corners.

earcut is Debian's python3-mapbox-earcut; the zobrix module is the one the
build makes (build/python, or PYTHONPATH).
"""

import argparse
import math
import os
import re
import subprocess
import sys
from fractions import Fraction

import numpy as np

# The polygons, the timer and the time format are cut_compare.py's, so that
# the two benchmarks measure the same shapes the same way (no bytecode left
# beside them in the work tree).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from cut_compare import SHAPES, SIZES, best_time, mapbox_earcut, polygon, show  # noqa: E402

import zobrix  # noqa: E402

HOLE_COUNTS = [1, 4, 10, 25, 100]
HOLE_CORNERS = 12  # each hole's
ROBUST_TARGET = 2.0
DELAUNAY_TARGET = 4.0


def holes_polygon(holes, rng):
    """A rectangle round a grid of unit cells, with a corner at every cell's
    side, and a star of HOLE_CORNERS corners in each of `holes` cells, turning
    clockwise: the outline and the list of holes, as (k, 2) arrays."""
    columns = math.ceil(math.sqrt(holes))
    rows = math.ceil(holes / columns)
    outline = ([(i, 0) for i in range(columns)] + [(columns, j) for j in range(rows)] +
               [(i, rows) for i in range(columns, 0, -1)] + [(0, j) for j in range(rows, 0, -1)])
    rings = []
    for h in range(holes):
        star = polygon("star", HOLE_CORNERS, rng) * 0.5  # within 0.45 of its centre
        rings.append(star[::-1] + np.array([h % columns + 0.5, h // columns + 0.5]))
    return np.array(outline, dtype=float), rings


def in_plane(ring):
    p3 = np.zeros((len(ring), 3), dtype=np.float32)
    p3[:, :2] = ring
    return p3


def earcut_input(outline3, holes3):
    """The same float32 corners for earcut: one (n, 2) array and the rings' ends."""
    flat32 = np.ascontiguousarray(np.concatenate([outline3] + holes3)[:, :2])
    ends = np.cumsum([len(outline3)] + [len(h) for h in holes3]).astype(np.uint32)
    return flat32, flat32.astype(np.float64), ends


def timed(run, runs):
    """best_time of run, repeated in each timing until that takes a few
    milliseconds, so that the clock's grain and the call's own cost at the
    smallest sizes do not decide the ratio; seconds a call, and a result."""
    first, result = best_time(run, 1)
    repeat = max(1, min(1000, int(0.003 / max(first, 1e-7))))

    def many():
        for _ in range(repeat):
            out = run()
        return out

    best, result = best_time(many, runs)
    return best / repeat, result


def speed_case(name, outline3, holes3, runs):
    n = len(outline3) + sum(len(h) for h in holes3)
    expected = n + 2 * len(holes3) - 2
    flat32, flat64, ends = earcut_input(outline3, holes3)
    holes_arg = holes3 if holes3 else None
    t32, e32 = timed(lambda: mapbox_earcut.triangulate_float32(flat32, ends), runs)
    t64, e64 = timed(lambda: mapbox_earcut.triangulate_float64(flat64, ends), runs)
    t_rob, rob = timed(lambda: zobrix.cut_polygon(outline3, holes=holes_arg, rule="robust"), runs)
    t_del, dln = timed(lambda: zobrix.cut_polygon(outline3, holes=holes_arg, rule="delaunay"), runs)
    earcut = min(t32, t64)
    r_rob = t_rob / max(earcut, 1e-9)
    r_del = t_del / max(earcut, 1e-9)
    counts = {"robust": len(rob), "delaunay": len(dln), "earcut32": len(e32) // 3, "earcut64": len(e64) // 3}
    odd = ", ".join(f"{k} {v}" for k, v in counts.items() if v != expected)
    note = f"  triangles: {odd} (n + 2h - 2 = {expected})" if odd else ""
    met = (r_rob <= ROBUST_TARGET, r_del <= DELAUNAY_TARGET)
    print(f"{name:8} {n:8d} {len(holes3):5d} {show(t32):>11} {show(t64):>11} {show(t_rob):>11} {r_rob:6.2f} "
          f"{'yes' if met[0] else 'NO':>4} {show(t_del):>11} {r_del:6.2f} {'yes' if met[1] else 'NO':>4}{note}")
    return met


def exact(p):
    return [(Fraction(float(x)), Fraction(float(y))) for x, y in p]


def shoelace(p):
    """The polygon's signed area, exactly, from its float32 corners."""
    q = exact(p)
    return sum(q[i - 1][0] * q[i][1] - q[i][0] * q[i - 1][1] for i in range(len(q))) / 2


def covered_area(p, tri):
    """The sum of the triangles' areas, each taken whatever its turn, exactly."""
    q = exact(p)
    t = np.asarray(tri, dtype=np.int64).reshape(-1, 3).tolist()
    return sum(abs((q[b][0] - q[a][0]) * (q[c][1] - q[a][1]) - (q[c][0] - q[a][0]) * (q[b][1] - q[a][1]))
               for a, b, c in t) / 2


def not_simple_polygons(rng):
    def star(k, step):
        return [(math.cos(2 * math.pi * step * i / k + 0.3), math.sin(2 * math.pi * step * i / k + 0.3))
                for i in range(k)]

    runs = ([(x, 0) for x in range(6)] + [(5, 0), (5, 1), (5, 2), (5, 3), (5, 3)] + [(x, 3) for x in range(4, -1, -1)] +
            [(0, 3), (0, 2), (0, 2), (0, 1), (2, 1), (0, 1)])  # repeats, and a spike along a run
    zigzag = rng.uniform(0, 1, (40, 2))
    return [
        ("bow tie", [(0, 0), (3, 2), (3, 0), (0, 1)]),  # lobes of unequal size
        ("self-crossing star, 5 points", star(5, 2)),
        ("self-crossing star, 7 points", star(7, 3)),
        ("collinear runs, repeated corners", runs),
        ("random zig-zag, 40 corners", zigzag),
    ]


def deviation_table():
    # Its own seed: the table is the same whatever --max the speed cases took.
    rng = np.random.default_rng(40)
    print()
    print("polygons that are not simple: |sum of |triangle areas| - |polygon area|| / |polygon area|")
    print(f"{'polygon':34} {'corners':>7} {'area':>9} {'robust':>10} {'triangles':>9} {'earcut':>10} {'triangles':>9}"
          f"  robust no worse")
    verdicts = []
    for name, ring in not_simple_polygons(rng):
        p3 = in_plane(np.array(ring, dtype=float))
        p2 = p3[:, :2]
        area = abs(shoelace(p2))
        assert area > 0, name
        rob = zobrix.cut_polygon(p3, rule="robust")
        ear = mapbox_earcut.triangulate_float32(np.ascontiguousarray(p2), np.array([len(p2)], dtype=np.uint32))
        d_rob = float(abs(covered_area(p2, rob) - area) / area)
        d_ear = float(abs(covered_area(p2, ear) - area) / area)
        ok = d_rob <= d_ear
        verdicts.append(ok)
        print(f"{name:34} {len(p2):7d} {float(area):9.4g} {d_rob:10.6g} {len(rob):9d} {d_ear:10.6g} {len(ear) // 3:9d}"
              f"  {'yes' if ok else 'NO'}")
    print(f"robust no worse than earcut on {sum(verdicts)} of {len(verdicts)}")


CHILD = """
import sys, numpy as np
sys.dont_write_bytecode = True
sys.path.insert(0, {bench!r})
from cut_compare import polygon
import zobrix
p2 = polygon("star", {n}, np.random.default_rng(5))
p3 = np.zeros((len(p2), 3), dtype=np.float32)
p3[:, :2] = p2
if {cut}:
    t = zobrix.cut_polygon(p3, rule="robust")
    assert len(t) == len(p3) - 2, len(t)
"""


def peak_kib(n, cut):
    program = CHILD.format(bench=os.path.dirname(os.path.abspath(__file__)), n=n, cut=cut)
    run = subprocess.run(["/usr/bin/time", "-v", sys.executable, "-c", program], capture_output=True, text=True,
                         timeout=600)
    if run.returncode != 0:
        raise RuntimeError(run.stderr)
    return int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", run.stderr).group(1))


def memory_table():
    print()
    print("peak memory of the robust cut of a star, each in its own child process (/usr/bin/time -v)")
    print(f"{'corners':>8} {'max RSS':>10} {'without the cut':>16} {'the cut':>10} {'bytes a corner':>15}")
    for n in (20000, 200000):
        with_cut, without = peak_kib(n, True), peak_kib(n, False)
        extra = max(with_cut - without, 0)
        print(f"{n:8d} {with_cut:7d} KiB {without:12d} KiB {extra:6d} KiB {extra * 1024 / n:15.0f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max", type=int, default=20000, help="largest polygon")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--no-memory", action="store_true", help="leave out the child processes")
    args = parser.parse_args()
    rng = np.random.default_rng(28)
    print(f"{'polygon':8} {'corners':>8} {'holes':>5} {'earcut f32':>11} {'earcut f64':>11} {'robust':>11} "
          f"{'ratio':>6} {'<=2':>4} {'delaunay':>11} {'ratio':>6} {'<=4':>4}")
    met = []
    for shape in SHAPES:
        for n in (s for s in SIZES if s <= args.max):
            met.append(speed_case(shape, in_plane(polygon(shape, n, rng)), [], args.runs))
    for holes in HOLE_COUNTS:
        outline, rings = holes_polygon(holes, rng)
        met.append(speed_case("holes", in_plane(outline), [in_plane(r) for r in rings], args.runs))
    print(f"robust within {ROBUST_TARGET:g}x earcut: {sum(m[0] for m in met)} of {len(met)}; "
          f"delaunay within {DELAUNAY_TARGET:g}x: {sum(m[1] for m in met)} of {len(met)}")
    deviation_table()
    if not args.no_memory:
        memory_table()


if __name__ == "__main__":
    main()
