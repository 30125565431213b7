"""A job's cost under three views of how its parts depend on each other.

The cost is labour plus materials. Labour is estimated as "between 20 and 60, most
likely 30" (Beta-PERT); materials as a normal of mean 40 and standard deviation 8.
A busy season raises both, so whether they move together changes the answer. The
script answers under independence (the default), under a Gaussian copula whose
normal scores correlate at 0.6, perfectly together (comonotone) and under unknown
dependence: the bounds over every joint distribution with these marginals, which
hold whatever the dependence is. It prints the mean, the P90 and the chance of
passing a budget of 100 for each, and draws the three CDFs inside the band of the
bounds in one plot.

    python3 examples/python/dependence.py [output.png]
"""

import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402

import dubrix  # noqa: E402

BUDGET = 100.0

DEPENDENCES = {
    "independent": "independent",
    "Gaussian copula, rho 0.6": dubrix.gaussian(0.6),
    "comonotone": "comonotone",
}


def costs():
    """{view: the cost}: a RealPUD for each named dependence and a dubrix.PBox for
    unknown dependence."""
    labour = dubrix.pert(20, 30, 60)
    materials = dubrix.normal(40, 8)
    answers = {name: dubrix.add(labour, materials, dependence=dependence)
               for name, dependence in DEPENDENCES.items()}
    answers["unknown (bounds)"] = dubrix.add(labour, materials, dependence="unknown")
    return answers


def _range(pair, digits):
    return f"[{pair[0]:.{digits}f}, {pair[1]:.{digits}f}]"


def main(path="dependence.png"):
    answers = costs()
    print(f"{'dependence':<26} | {'mean':>18} | {'P90':>18} | {'P(cost > 100)':>18}")
    print("-" * 89)
    for name, cost in answers.items():
        if isinstance(cost, dubrix.PBox):
            print(f"{name:<26} | {_range(cost.mean(), 2):>18} | "
                  f"{_range(cost.quantile(0.9), 2):>18} | "
                  f"{_range(cost.exceedance(BUDGET), 4):>18}")
        else:
            print(f"{name:<26} | {cost.mean():>18.2f} | {cost.quantile(0.9):>18.2f} | "
                  f"{cost.sf(BUDGET):>18.4f}")

    fig, ax = plt.subplots(figsize=(8, 5), layout="constrained")
    answers["unknown (bounds)"].plot(ax=ax, label="unknown dependence")
    for name in DEPENDENCES:
        answers[name].plot(kind="cdf", ax=ax, label=name)
    ax.axvline(BUDGET, color="0.4", linewidth=0.8, linestyle=":")
    ax.set_title("Cost = labour (PERT 20, 30, 60) + materials (normal 40, 8)")
    ax.set_xlabel("cost")
    ax.set_ylabel("P(cost ≤ value)")
    ax.legend(loc="lower right")
    fig.savefig(path, dpi=110)
    print(f"wrote {path}")


if __name__ == "__main__":
    main(*sys.argv[1:])
