#!/usr/bin/env python3
"""zobrix.cut_polygon next to mapbox earcut on the same planar polygons.

    PYTHONPATH=build/python /usr/bin/python3 bench/cut_compare.py [--max N] [--runs R]

Both are called from Python on the same corners (in the plane z = 0 for
zobrix, as x, y pairs for earcut): convex, star, comb and spiral polygons of
17 to 20,000 corners. CPU time, best of up to R runs (fewer where one run
takes over two seconds). The growth exponent is the slope of log time over
log corners between each size and the one before it, and from 1,000 corners
to the largest. Each cut must give n - 2 triangles; a count that differs is
shown.

earcut is Debian's python3-mapbox-earcut (its compiled core); the zobrix
module is the one the build makes (build/python).
"""

import argparse
import math
import sys
import time

import numpy as np

try:
    import mapbox_earcut
except ImportError:  # Debian's module, when another Python runs this
    sys.path.append("/usr/lib/python3/dist-packages")
    import mapbox_earcut

import zobrix

SIZES = [17, 100, 1000, 3000, 10000, 20000]
SHAPES = ["convex", "star", "comb", "spiral"]


def polygon(shape, n, rng):
    """n corners (about, for the comb and the spiral) as an (n, 2) array."""
    if shape in ("convex", "star"):
        while True:
            ang = np.sort(rng.uniform(0, 2 * math.pi, n))
            gaps = np.diff(np.concatenate([ang, [ang[0] + 2 * math.pi]]))
            if gaps.max() < 0.9 * math.pi:
                break
        r = np.ones(n) if shape == "convex" else rng.uniform(0.15, 1.0, n)
        return np.stack([r * 0.9 * np.cos(ang), r * 0.6 * np.sin(ang)], axis=1)
    if shape == "comb":
        teeth = max(1, (n - 2) // 4)
        w = 1.0 / teeth
        pts = [(0.0, -0.1), (1.0, -0.1)]
        for k in range(teeth - 1, -1, -1):
            x = k * w
            h = rng.uniform(0.5, 1.0)
            pts += [(x + w * rng.uniform(0.95, 1.0), 0.0), (x + w * rng.uniform(0.6, 0.7), h),
                    (x + w * rng.uniform(0.3, 0.4), h * rng.uniform(0.9, 1.0)), (x + w * rng.uniform(0.0, 0.05), 0.0)]
        return np.array(pts)
    # spiral: a band wound round four times, out along one side and back
    half = n // 2
    turns = 4.0
    pitch = 1.0 / turns
    t = turns * 2 * math.pi * np.arange(half) / (half - 1)
    outer = 0.05 + pitch * t / (2 * math.pi) + 0.6 * pitch
    inner = 0.05 + pitch * t / (2 * math.pi) + 0.2 * pitch
    a = np.stack([outer * np.cos(t), outer * np.sin(t)], axis=1)
    b = np.stack([inner * np.cos(t), inner * np.sin(t)], axis=1)[::-1]
    return np.concatenate([a, b])


def best_time(run, runs):
    best = math.inf
    result = None
    for _ in range(runs):
        start = time.process_time()
        result = run()
        spent = time.process_time() - start
        best = min(best, spent)
        if spent > 2.0:
            break
    return best, result


def show(seconds):
    if seconds < 1e-3:
        return f"{seconds * 1e6:8.0f} us"
    if seconds < 1.0:
        return f"{seconds * 1e3:8.2f} ms"
    return f"{seconds:8.2f} s "


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--max", type=int, default=20000, help="largest polygon")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--shapes", default=",".join(SHAPES))
    args = parser.parse_args()
    rng = np.random.default_rng(28)
    sizes = [s for s in SIZES if s <= args.max]
    print(f"{'polygon':8} {'corners':>8} {'cut_polygon':>12} {'earcut':>12} {'ratio':>8}  triangles")
    for shape in args.shapes.split(","):
        ours, theirs, counts = [], [], []
        for n in sizes:
            p2 = polygon(shape, n, rng)
            m = len(p2)
            p3 = np.zeros((m, 3), dtype=np.float32)
            p3[:, :2] = p2
            flat = p3[:, :2].astype(np.float64)
            rings = np.array([m], dtype=np.uint32)
            t_ours, tri = best_time(lambda: zobrix.cut_polygon(p3), args.runs)
            t_theirs, ear = best_time(lambda: mapbox_earcut.triangulate_float64(flat, rings), args.runs)
            got = (len(tri), len(ear) // 3)
            note = "" if got == (m - 2, m - 2) else f"  zobrix {got[0]}, earcut {got[1]} (n - 2 = {m - 2})"
            print(f"{shape:8} {m:8d} {show(t_ours):>12} {show(t_theirs):>12} {t_ours / max(t_theirs, 1e-9):8.1f}{note}")
            ours.append((m, t_ours))
            theirs.append((m, t_theirs))
        for name, series in (("cut_polygon", ours), ("earcut", theirs)):
            steps = []
            for (n1, t1), (n2, t2) in zip(series, series[1:]):
                if n1 >= 900 and t1 > 0 and t2 > 0:
                    steps.append(f"{n1}->{n2}: {math.log(t2 / t1) / math.log(n2 / n1):.2f}")
            big = [(n, t) for n, t in series if n >= 900]
            whole = ""
            if len(big) >= 2 and big[0][1] > 0:
                (n1, t1), (n2, t2) = big[0], big[-1]
                whole = f"  overall {n1}->{n2}: {math.log(t2 / t1) / math.log(n2 / n1):.2f}"
            print(f"  growth exponent of {name} on {shape}: " + ", ".join(steps) + whole)


if __name__ == "__main__":
    main()
