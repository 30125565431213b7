"""The performance goals' table: every row measured in one run of this script.

It runs the benchmarks behind the goals (bench/dubrix_bench, medians of three
repetitions; the peak-memory rows each in a process of their own, since a peak is the
process's) and the Python timing script, then prints one Markdown table: figure,
goal, measured, met. With --readme it also writes the table into README.md between
the markers <!-- goal-table --> and <!-- /goal-table -->.

    ./run.sh goals            # builds in build/bench, then runs this script
"""

import argparse
import datetime
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
MARK_BEGIN, MARK_END = "<!-- goal-table -->", "<!-- /goal-table -->"

# The benchmarks read in the main run (one process).
MAIN_FILTER = ("RaceAgainstSampling|HighAccuracyBesidePeers|BM_ExactSum/|"
               "BM_ExactProductOrQuotient/|SumOfTwo15|ProductOfTwo15|"
               "ComonotoneSumBesideSort|CountermonotoneSumBesideSort|GaussianCopulaSum|"
               "UnknownDependenceSum|ProbBoundIntervalUnequalWidths")
# Rows from a single repetition: the benchmark takes its own medians over paired runs.
ONCE_FILTER = "ParallelSums<CertifiedSums>"
# Rows whose figure is a process's peak memory: one process each.
ALONE = {"exact_sum_memory": "BM_ExactSum/n:1000/apart:0",
         "pbi_memory": "ProbBoundIntervalUnequalWidths"}


def run_benchmarks(binary, pattern, repetitions):
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        path = out.name
    args = [binary, f"--benchmark_filter={pattern}", f"--benchmark_out={path}",
            "--benchmark_out_format=json"]
    if repetitions > 1:
        args += [f"--benchmark_repetitions={repetitions}",
                 "--benchmark_report_aggregates_only=true"]
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    os.unlink(path)
    results = {}
    for b in data["benchmarks"]:
        name = b.get("run_name", b["name"])
        if b.get("aggregate_name", "median") != "median":
            continue
        results[name] = b
    return results


def find(results, pattern):
    found = [b for name, b in results.items() if re.search(pattern, name)]
    if not found:
        raise KeyError(f"no benchmark matches {pattern!r}")
    return found


def case_number(b):
    """The first argument of a benchmark's name: its case, its size or its threads."""
    return int(re.search(r"/(?:\w+:)?(\d+)", b["run_name"]).group(1))


def ms(b):
    """A benchmark's real time in milliseconds."""
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
    return b["real_time"] * scale


def figure(x):
    if x == 0:
        return "0"
    if abs(x) >= 1e5 or abs(x) < 1e-2:
        return f"{x:.2g}"
    if abs(x) >= 100:
        return f"{x:,.0f}"
    return f"{x:.3g}"


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bench", default=str(ROOT / "build/bench/bench/dubrix_bench"))
    parser.add_argument("--repetitions", type=int, default=3)
    parser.add_argument("--readme", action="store_true", help="write the table into README.md")
    args = parser.parse_args(argv)

    started = datetime.datetime.now(datetime.timezone.utc)
    load = os.getloadavg()[0]
    main_run = run_benchmarks(args.bench, MAIN_FILTER, args.repetitions)
    once = run_benchmarks(args.bench, ONCE_FILTER, 1)
    alone = {key: run_benchmarks(args.bench, pattern, 1) for key, pattern in ALONE.items()}
    with tempfile.NamedTemporaryFile(suffix=".json", delete=False) as out:
        python_json = out.name
    subprocess.run([sys.executable, str(ROOT / "bench/python_timing.py"), "--json", python_json],
                   check=True, stdout=subprocess.DEVNULL)
    with open(python_json, encoding="utf-8") as f:
        python = json.load(f)
    os.unlink(python_json)

    rows = []

    def row(goal, what, target, measured, met):
        rows.append((goal, what, target, measured, "yes" if met else "no"))

    # 1. Certified answers against sampling.
    for b in sorted(find(main_run, r"RaceAgainstSampling/\d+"), key=case_number):
        row("1", f"{b['label']}: sampling's time over the library's at its bound "
            f"{figure(b['bound'])}", "≥ 100×", f"{figure(b['ahead'])}×", b["ahead"] >= 100)
    # 2. Exact combining against a sort of its breakpoints.
    for b in find(main_run, r"BM_ExactSum/n:"):
        n, apart = re.search(r"n:(\d+)/apart:(\d)", b["run_name"]).groups()
        row("2", f"exact sum {n}×{n} ({'apart' if apart == '1' else 'touching'}) over its sort",
            "≤ 3×", f"{figure(b['ratio'])}×", b["ratio"] <= 3.0)
    for b in find(main_run, r"BM_ExactProductOrQuotient/n:"):
        n, quotient = re.search(r"n:(\d+)/quotient:(\d)", b["run_name"]).groups()
        row("2", f"exact {'quotient' if quotient == '1' else 'product'} {n}×{n} over its sort",
            "≤ 3×",
            f"{figure(b['ratio'])}×", b["ratio"] <= 3.0)
    memory = find(alone["exact_sum_memory"], r"BM_ExactSum/n:1000/apart:0")[0]["peak_mb_above_start"]
    row("2", "exact sum 1000×1000: peak memory above start", "< 200 MB",
        f"{figure(memory)} MB", memory < 200)
    # 3. The other paths at their floors.
    for name, label in (("SumOfTwo15", "sum"), ("ProductOfTwo15", "product")):
        b = find(main_run, name)[0]
        row("3", f"specified pipeline, {label} of two 15-piece distributions over its sort",
            "≤ 1.5×", f"{figure(b['ratio'])}×", b["ratio"] <= 1.5)
    for name, label in (("ComonotoneSumBesideSort", "comonotone"),
                        ("CountermonotoneSumBesideSort", "countermonotone")):
        for b in find(main_run, name + r"/\d+"):
            pieces = re.search(name + r"/(\d+)", b["run_name"]).group(1)
            row("3", f"{label} sum of {pieces}-piece operands over the "
                "sort of their bounds", "≤ 3×", f"{figure(b['ratio'])}×", b["ratio"] <= 3.0)
    b = find(main_run, r"GaussianCopulaSum/100\b")[0]
    row("3", "Gaussian-copula sum of 100-piece operands", "< 5 ms", f"{figure(ms(b))} ms",
        ms(b) < 5)
    b = find(main_run, r"UnknownDependenceSum/1000\b")[0]
    row("3", "unknown-dependence sum at 1000 levels", "< 50 ms", f"{figure(ms(b))} ms",
        ms(b) < 50)
    for what, seconds in python["profit_s"].items():
        row("3", f"profit model (100-piece inputs, units shared) through {what}", "< 50 ms",
            f"{figure(seconds * 1e3)} ms", seconds < 0.05)
    # 4. prob_bound_interval of three inputs of unequal widths.
    b = find(main_run, "ProbBoundIntervalUnequalWidths")[0]
    row("4", "prob_bound_interval, three inputs of unequal widths, over its sort", "≤ 1.5×",
        f"{figure(b['ratio_to_sort'])}×", b["ratio_to_sort"] <= 1.5)
    memory = find(alone["pbi_memory"], "ProbBoundIntervalUnequalWidths")[0]["peak_over_start_MB"]
    row("4", "the same: peak memory above start", "< 100 MB", f"{figure(memory)} MB",
        memory < 100)
    # 5. Threads: the median over five paired runs of N threads against one.
    for b in sorted(find(once, r"ParallelSums<CertifiedSums>/\d+"), key=case_number):
        threads = int(b["threads"])
        if threads == 1:
            continue
        note = ", ".join(f"{label} {figure(b[key])}" for key, label in
                         (("sort_per_thread", "a sort"), ("memory_triad_per_thread",
                                                           "a memory-bound triad"),
                          ("cpu_per_thread", "in CPU time")) if key in b)
        row("5", f"certified sums on {threads} threads: efficiency (beside it: {note})",
            "≥ 0.8",
            figure(b["per_thread"]), b["per_thread"] >= 0.8)
    # 6. Ahead of the peers at Target(1e-6) with a 40,000-point CDF.
    for b in sorted(find(main_run, r"HighAccuracyBesidePeers/\d+"), key=case_number):
        row("6", f"{b['label']} at Target(1e-6) plus a 40,000-point CDF, against the peer's "
            f"{figure(b['peer_ms'])} ms", f"< {figure(b['peer_ms'])} ms",
            f"{figure(ms(b))} ms", ms(b) < b["peer_ms"])
    # 7. Python against C++.
    for r in python["rows"]:
        if r["what"].startswith("x.cdf"):
            continue
        row("7", f"Python over C++: {r['what']}", "≤ 1.10×", f"{r['ratio']:.3f}×",
            r["ratio"] <= 1.10)

    table = ["| goal | figure | goal | measured | met |", "|---|---|---|---|---|"]
    table += [f"| {g} | {w} | {t} | {m} | {ok} |" for g, w, t, m, ok in rows]
    met = sum(1 for r in rows if r[4] == "yes")
    stamp = (f"Measured {started:%Y-%m-%d %H:%M} UTC in one run of `./run.sh goals` "
             f"(load average {load:.1f} at the start); {met} of {len(rows)} rows met.")
    text = "\n".join(table) + "\n\n" + stamp + "\n"
    print(text)
    if args.readme:
        readme = ROOT / "README.md"
        content = readme.read_text(encoding="utf-8")
        begin, end = content.index(MARK_BEGIN), content.index(MARK_END)
        content = content[:begin + len(MARK_BEGIN)] + "\n" + text + content[end:]
        readme.write_text(content, encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
