"""The Python package against the same work done in C++, in one process.

Each pair is timed in the same run, alternating, and the medians compared:
  - the sum of two 15-piece distributions, x + y from Python at the operators' rule
    (with dubrix.precision():) against a C++ loop of the same sums (goal: within 10 %);
  - the same sum certified, at the package's default precision (target 1e-4), against
    C++'s certified Add at Precision::Target(1e-4) (goal: within 10 %);
  - x.cdf on an array of 10^6 points against a C++ loop over a prepared CdfTable
    (goal: within 2x);
  - four threads summing at once against one, which shows the GIL released;
  - the profit model units*price - units*cost with 100-piece inputs, where units is
    one quantity used twice, at the default precision (goal: under 50 ms), through
    the operators and through dubrix.evaluate, each beside the C++ of the same model
    written with units once, units * (price - cost) (bench/profit_model_bench.cpp);
    and that form itself from Python against the same C++ (goal: within 10 %).

    PYTHONPATH=build/bench/python python3 bench/python_timing.py [--repetitions N] [--json FILE]
"""

import argparse
import json
import statistics
import sys
import threading
import time

import numpy as np

import dubrix
from dubrix._dubrix import _timing


def operands():
    x = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])
    y = dubrix.RealPUD([2, 3], [3, 5], [0.5, 0.5])
    with dubrix.precision():
        x15, y15 = x + dubrix.iid(x), y + dubrix.iid(y)
    assert len(x15) == len(y15) == 15
    return x15, y15


def time_python_sums(x, y, n):
    with dubrix.precision():  # the C++ loop's operators
        start = time.perf_counter()
        for _ in range(n):
            x + y
        return time.perf_counter() - start


def profit_inputs():
    return dubrix.pert(800, 1000, 1500), dubrix.normal(10, 1), dubrix.triangular(4, 6, 9)


def fresh(x):
    """x's pieces as a new input of the package: exact, its bound 0."""
    return dubrix.RealPUD(x.lows, x.highs, x.probs)


def time_python_certified_sums(x, y, n):
    start = time.perf_counter()
    for _ in range(n):
        s = x + y
    elapsed = time.perf_counter() - start
    return elapsed, s


def time_cpp_certified_sums(x, y, n):
    seconds, value, bound = _timing.certified_sum_loop(x, x.error_bound or 0.0, y,
                                                       y.error_bound or 0.0, n)
    return seconds, value, bound


def time_profit_operators():
    units, price, cost = profit_inputs()
    start = time.perf_counter()
    units * price - units * cost
    return time.perf_counter() - start


def time_profit_evaluate():
    units, price, cost = profit_inputs()
    start = time.perf_counter()
    dubrix.evaluate("units*price - units*cost", units=units, price=price, cost=cost)
    return time.perf_counter() - start


def time_profit_factored():
    units, price, cost = profit_inputs()
    start = time.perf_counter()
    units * (price - cost)
    return time.perf_counter() - start


def time_profit_cpp():
    units, price, cost = profit_inputs()
    seconds, value, bound = _timing.profit_loop(units, units.error_bound, price,
                                                price.error_bound, cost, cost.error_bound, 1)
    python = units * (price - cost)
    assert value == python and bound == python.error_bound, "not the same work"
    return seconds


def time_threads(x, y, n, threads):
    def work():
        with dubrix.precision():
            for _ in range(n):
                x + y

    pool = [threading.Thread(target=work) for _ in range(threads)]
    start = time.perf_counter()
    for t in pool:
        t.start()
    for t in pool:
        t.join()
    return time.perf_counter() - start


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--repetitions", type=int, default=7)
    parser.add_argument("--json", help="also write the rows to this file")
    args = parser.parse_args(argv)
    x, y = operands()
    n = 100
    ts = np.random.default_rng(1).uniform(x.support()[0], x.support()[1], 10**6)

    python_sum, cpp_sum, python_cdf, cpp_cdf, one, four = ([] for _ in range(6))
    python_certified, cpp_certified = [], []
    certified_n = 20
    cx, cy = fresh(x), fresh(y)

    def python_certified_time():
        seconds, s = time_python_certified_sums(cx, cy, certified_n)
        python_certified.append(seconds / certified_n)
        return s

    def cpp_certified_time():
        seconds, value, bound = time_cpp_certified_sums(cx, cy, certified_n)
        cpp_certified.append(seconds / certified_n)
        return value, bound

    profit_operators, profit_evaluate, profit_factored, profit_cpp = [], [], [], []
    def python_cdf_time():
        start = time.perf_counter()
        x.cdf(ts)
        return time.perf_counter() - start

    for repetition in range(args.repetitions):
        # Which of a pair runs first alternates, so that neither gains from the order.
        pairs = [(lambda: python_sum.append(time_python_sums(x, y, n) / n),
                  lambda: cpp_sum.append(_timing.sum_loop(x, y, n) / n)),
                 (python_certified_time, cpp_certified_time),
                 (lambda: python_cdf.append(python_cdf_time()),
                  lambda: cpp_cdf.append(_timing.cdf_loop(x, ts))),
                 (lambda: one.append(time_threads(x, y, 20, 1)),
                  lambda: four.append(time_threads(x, y, 20, 4))),
                 (lambda: profit_operators.append(time_profit_operators()),
                  lambda: profit_evaluate.append(time_profit_evaluate())),
                 (lambda: profit_factored.append(time_profit_factored()),
                  lambda: profit_cpp.append(time_profit_cpp()))]
        for first, second in pairs:
            if repetition % 2:
                first, second = second, first
            first()
            second()

    rows = []

    def row(what, python, reference, goal):
        p, r = statistics.median(python), statistics.median(reference)
        ratio = p / r
        verdict = "met" if ratio <= goal else "missed"
        rows.append((what, p, r, ratio, f"<= {goal:g}: {verdict}"))

    row("sum of two 15-piece distributions", python_sum, cpp_sum, 1.10)
    row("certified sum of two 15-piece ones", python_certified, cpp_certified, 1.10)
    row("x.cdf(array of 10^6)", python_cdf, cpp_cdf, 2.0)
    row("profit model units*(price - cost)", profit_factored, profit_cpp, 1.10)
    speedup = statistics.median(one) * 4 / statistics.median(four)
    print(f"{'operation':<36} {'Python':>11} {'C++':>11} {'ratio':>7}  goal")
    for what, p, r, ratio, goal in rows:
        print(f"{what:<36} {p * 1e3:>8.3f} ms {r * 1e3:>8.3f} ms {ratio:>7.3f}  {goal}")
    print(f"four threads summing at once: {speedup:.2f}x the work of one in the same time "
          "(the GIL is released while the library computes)")
    cpp = statistics.median(profit_cpp)
    for what, times in (("operators", profit_operators), ("dubrix.evaluate", profit_evaluate)):
        median = statistics.median(times)
        print(f"profit model units*price - units*cost, 100-piece inputs, {what}: "
              f"{median * 1e3:.1f} ms (goal under 50 ms: {'met' if median < 0.05 else 'missed'}); "
              f"{median / cpp:.2f}x the C++ of units*(price - cost), {cpp * 1e3:.1f} ms")
    print(f"default precision: {dubrix.get_precision()}")
    if args.json:
        profit = {what: statistics.median(times) for what, times in
                  (("operators", profit_operators), ("evaluate", profit_evaluate))}
        with open(args.json, "w", encoding="utf-8") as out:
            json.dump({"rows": [{"what": w, "python_s": p, "cpp_s": r, "ratio": q}
                                for w, p, r, q, _ in rows],
                       "profit_s": profit, "profit_cpp_s": cpp, "threads_speedup": speedup},
                      out, indent=1)
    print(f"(medians of {args.repetitions} repetitions)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
