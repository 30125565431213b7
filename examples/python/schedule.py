"""A project schedule from three-point estimates.

Each task's duration is a Beta-PERT distribution of its (optimistic, most likely,
pessimistic) estimate in working days. Tasks in sequence add (+); tasks that run in
parallel finish when the last of them does (dubrix.maximum). The script prints the
10th, 50th and 90th percentiles of the finish and writes schedule.png with its CDF
and its density.

    python3 examples/python/schedule.py [output.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import dubrix  # noqa: E402

ESTIMATES = {  # days: optimistic, most likely, pessimistic
    "design": (3, 5, 10),
    "backend": (8, 12, 20),
    "frontend": (6, 10, 18),
    "data migration": (4, 9, 16),
    "integration": (2, 4, 8),
    "acceptance": (1, 2, 5),
}


def finish(estimates):
    """Design, then backend, frontend and data migration in parallel, then
    integration and acceptance."""
    task = {name: dubrix.pert(*e) for name, e in estimates.items()}
    parallel = dubrix.maximum(dubrix.maximum(task["backend"], task["frontend"]),
                              task["data migration"])
    return task["design"] + parallel + task["integration"] + task["acceptance"]


def main(path="schedule.png"):
    total = finish(ESTIMATES)
    p10, p50, p90 = total.quantile([0.1, 0.5, 0.9])
    print(f"finish: P10 {p10:.1f} days, P50 {p50:.1f} days, P90 {p90:.1f} days "
          f"({len(total)} pieces, probability kept {total.total_probability():.4f})")

    fig, (left, right) = plt.subplots(1, 2, figsize=(11, 4.2), layout="constrained")
    total.plot(kind="cdf", ax=left, quantiles=[0.1, 0.5, 0.9])
    left.set_title("Chance of finishing within a given time")
    left.set_xlabel("working days to finish")
    left.set_ylabel("probability of finishing by then")
    total.plot(kind="pdf", ax=right, quantiles=[0.1, 0.5, 0.9])
    right.set_title("Density of the finish time")
    right.set_xlabel("working days to finish")
    fig.suptitle("Project schedule from PERT estimates (design, 3 parallel tasks, "
                 "integration, acceptance)")
    fig.savefig(path, dpi=110)
    print(f"wrote {path}")


if __name__ == "__main__":
    main(*sys.argv[1:])
