#!/usr/bin/python3
"""The fit against the tool a user would otherwise write: SciPy's differential_evolution on the
same objective, the same variables and the same point sets, timed to the error quorvel reached.

For each point set, `quorvel fit` runs first (one thread); then differential_evolution minimises
the sum of the points' squared distances from the linkage's sampled coupler curve over the
fifteen continuous variables (thirteen dimensions and joint 1's place, in units of the points'
span about their bounding box's centre, in the fit's own bounds) and the four branch signs. After
each generation the best candidate's largest point distance from its curve is measured; the
seconds until it is at or below quorvel's error_max, divided by quorvel's seconds, is the ratio.
When SciPy never gets there within --cap seconds, the race is run the other way: quorvel fits
again with ever shorter time limits, and the shortest fit that is as close as SciPy's best after
the cap gives the ratio cap / its seconds (SciPy's time is then a lower bound, so is the ratio).

Benchmark only, not run by `make bench` or CI (it takes minutes). Needs Debian's python3-scipy (so
Debian's own python3), and quorvel built:
    /usr/bin/python3 bench/fit_scipy_baseline.py [--quorvel build/app/quorvel] [--cap 120] [POINTS.csv ...]
Without files it runs the six-point straight line and the ten-point closed curve of bench_fit.
"""

import argparse
import json
import math
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.optimize import differential_evolution

LINE = [(20.0, 20.0 + 5.0 * k) for k in range(6)]
CLOSED = [(20, 10), (17.66, 15.142), (11.736, 17.878), (5, 16.928), (0.60307, 12.736),
          (0.60307, 7.2638), (5, 3.0718), (11.736, 2.1215), (17.66, 4.8577), (20, 10)]

# The fit's box, in units of the span (fit/path_fit.cpp): lengths, the crank, ground joints and
# joint 1's place; then the four branch signs, each the sign of a variable in [-1, 1].
MIN_LINK, MAX_LENGTH, MAX_CRANK, MAX_GROUND, MAX_ORIGIN = 2e-3, 3.0, 1.0, 3.0, 2.0
NAMES = ["a", "Bx", "By", "c", "b", "d", "e", "Gx", "Gy", "f", "g", "h", "i", "Ox", "Oy"]
LENGTHS = {"c", "b", "d", "e", "f", "g", "h", "i"}
SAMPLES = 360  # the curve's sampled crank angles, one a degree
INFEASIBLE = 1e4


def bounds():
    box = []
    for name in NAMES:
        if name == "a":
            box.append((MIN_LINK, MAX_CRANK))
        elif name in LENGTHS:
            box.append((MIN_LINK, MAX_LENGTH))
        elif name in ("Ox", "Oy"):
            box.append((-MAX_ORIGIN, MAX_ORIGIN))
        else:
            box.append((-MAX_GROUND, MAX_GROUND))
    return box + [(-1.0, 1.0)] * 4


THETA = np.linspace(0.0, 2 * math.pi, SAMPLES, endpoint=False)


def close_dyad(fx, fy, sx, sy, first, second, branch):
    """The model's dyad closure (model/sweep.cpp) over arrays of poses; None where any fails."""
    dx, dy = sx - fx, sy - fy
    dist = np.hypot(dx, dy)
    if not np.all((first + second > dist) & (abs(first - second) < dist)):
        return None
    u = (dist * dist + first * first - second * second) / (2 * dist * dist)
    v = np.sqrt(np.maximum((first / dist) ** 2 - u * u, 0.0)) * branch
    return u * dx - v * dy + fx, v * dx + u * dy + fy


def coupler_curve(x):
    """The coupler point over a turn of the crank, in the points' frame; None unless full-turn."""
    a, bx, by, c, b, d, e, gx, gy, f, g, h, i, ox, oy = x[:15]
    branch = [1.0 if s >= 0 else -1.0 for s in x[15:19]]
    tip = (a * np.cos(THETA), a * np.sin(THETA))
    rocker_b = close_dyad(tip[0], tip[1], bx, by, c, b, branch[0])
    if rocker_b is None:
        return None
    apex = close_dyad(tip[0], tip[1], rocker_b[0], rocker_b[1], d, e, branch[1])
    if apex is None:
        return None
    rocker_g = close_dyad(apex[0], apex[1], gx, gy, f, g, branch[2])
    if rocker_g is None:
        return None
    point = close_dyad(apex[0], apex[1], rocker_g[0], rocker_g[1], h, i, branch[3])
    if point is None:
        return None
    return point[0] + ox, point[1] + oy


def squared_distances(points, curve):
    """Each point's squared distance from the closed polyline of the curve."""
    ax, ay = curve
    bx, by = np.roll(ax, -1), np.roll(ay, -1)
    px, py = points[:, 0:1], points[:, 1:2]
    ex, ey = bx - ax, by - ay
    length2 = ex * ex + ey * ey
    t = np.clip(((px - ax) * ex + (py - ay) * ey) / np.where(length2 > 0, length2, 1.0), 0.0, 1.0)
    qx, qy = ax + t * ex - px, ay + t * ey - py
    return np.min(qx * qx + qy * qy, axis=1)


def objective(x, points):
    curve = coupler_curve(x)
    if curve is None:
        return INFEASIBLE
    return float(np.sum(squared_distances(points, curve)))


def largest_distance(x, points):
    curve = coupler_curve(x)
    return math.inf if curve is None else math.sqrt(float(np.max(squared_distances(points, curve))))


def run_quorvel(quorvel, path, limit=10.0):
    answer = subprocess.run([quorvel, "fit", "--points", path, "--threads", "1", "--seed", "1",
                             "--time-limit", repr(limit)], check=True, capture_output=True, text=True)
    return json.loads(answer.stdout)


def quorvel_time_to(quorvel, path, error, full_seconds):
    """quorvel's seconds to an answer within error (points' units): its shortest such fit."""
    best = full_seconds
    limit = full_seconds / 2
    while limit > 1e-3:
        answer = run_quorvel(quorvel, path, limit)
        if not answer["error_max"] <= error:
            break
        best = min(best, answer["seconds"])
        limit /= 2
    return best


def run_scipy(points, target, cap):
    """Seconds until differential_evolution's best is within target (span units), or None."""
    began = time.perf_counter()
    reached = [None]
    best = [math.inf]

    def generation(xk, convergence):
        best[0] = min(best[0], largest_distance(xk, points))
        elapsed = time.perf_counter() - began
        if best[0] <= target:
            reached[0] = elapsed
            return True
        return elapsed > cap

    differential_evolution(objective, bounds(), args=(points,), seed=1, maxiter=10**9, tol=0,
                           polish=False, callback=generation)
    return reached[0], best[0]


def read_points(path):
    rows = [line.strip() for line in open(path) if line.strip()]
    return [tuple(float(v) for v in row.split(",")[:2]) for row in rows[1:]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--quorvel", default="build/app/quorvel")
    parser.add_argument("--cap", type=float, default=120.0, help="seconds SciPy may take per set")
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    sets = [(os.path.basename(f), read_points(f)) for f in options.files] or [
        ("straight line", LINE), ("ten-point closed curve", CLOSED)]

    print(f"{'set':24} {'quorvel s':>10} {'error_max/span':>15} {'scipy s':>10} {'ratio':>10}")
    with tempfile.TemporaryDirectory() as folder:
        for number, (name, raw) in enumerate(sets):
            path = os.path.join(folder, f"set{number}.csv")
            with open(path, "w") as out:
                out.write("x,y\n" + "".join(f"{x!r},{y!r}\n" for x, y in raw))
            ours = run_quorvel(options.quorvel, path)
            xs, ys = [p[0] for p in raw], [p[1] for p in raw]
            centre = ((min(xs) + max(xs)) / 2, (min(ys) + max(ys)) / 2)
            span = max(max(xs) - min(xs), max(ys) - min(ys))  # the fit's own span
            points = np.array([((x - centre[0]) / span, (y - centre[1]) / span) for x, y in raw])
            target = ours["error_max"] / span
            seconds, best = run_scipy(points, target, options.cap)
            if seconds is None:
                quick = quorvel_time_to(options.quorvel, path, best * span, ours["seconds"])
                scipy_text, ratio = f">{options.cap:g}", f">={options.cap / quick:.0f}x"
                note = f" (SciPy's best {best:.3e} of the span; quorvel within it in {quick:.3f} s)"
            else:
                scipy_text, ratio, note = f"{seconds:.2f}", f"{seconds / ours['seconds']:.0f}x", ""
            print(f"{name:24} {ours['seconds']:10.3f} {target:15.3e} {scipy_text:>10} {ratio:>10}{note}")
            sys.stdout.flush()


if __name__ == "__main__":
    main()
