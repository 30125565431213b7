"""Plots of distributions and y-uncertain functions, drawn with matplotlib.

matplotlib is imported only when a plot is drawn, so ``import dubrix`` never needs
it. Every value drawn is computed by the library: the CDF at the pieces' ends (it is
linear in between), the density on each stretch between them, the point masses and
the quantiles.

>>> ax = dubrix.plot.compare([x, y], labels=["plan A", "plan B"])
>>> ax.figure.savefig("compare.png")
"""


import numpy as np

__all__ = ["distribution", "cdf", "pdf", "compare", "band"]


def _axes(ax):
    if ax is None:
        import matplotlib.pyplot as plt

        _, ax = plt.subplots()
    return ax


def _ends(x):
    """The pieces' ends inside the support, ascending, each once."""
    lo, hi = x.support()
    ends = np.unique(np.concatenate([x.lows, x.highs]))
    return ends[(ends >= lo) & (ends <= hi)], lo, hi


def _margin(lo, hi):
    return 0.05 * (hi - lo) if hi > lo else max(abs(lo) * 0.05, 0.5)


def _before(t):
    return np.nextafter(t, -np.inf)


def _percent_label(p):
    percent = 100.0 * p
    return f"P{percent:.0f}" if abs(percent - round(percent)) < 1e-9 else f"P{percent:g}"


def _mark_quantiles(ax, x, quantiles, y_of, on_curve=False):
    if quantiles is None:
        return
    quantiles = np.asarray(quantiles, dtype=float)
    for p, q in zip(quantiles, np.atleast_1d(x.quantile(quantiles))):
        ax.axvline(q, color="0.35", linestyle=":", linewidth=1)
        if on_curve:
            ax.plot([q], [p], marker="o", markersize=4, color="0.2")
        ax.annotate(f"{_percent_label(p)} = {q:.4g}", xy=(q, y_of(p)), xytext=(4, 0),
                    textcoords="offset points", fontsize="small", va="center")


def cdf(x, ax=None, *, quantiles=None, label=None, **style):
    """Draws the CDF of x as the piecewise-linear curve it is, with a vertical step at
    each point mass, and returns the Axes. `quantiles` marks those quantiles.

    Raises ValueError as the queries do (an unknown distribution, no positive
    probability).
    """
    ax = _axes(ax)
    ends, lo, hi = _ends(x)
    margin = _margin(lo, hi)
    # At each end, the value just before it and at it: equal unless a point mass sits there.
    ts = np.repeat(ends, 2)
    ts[0::2] = _before(ends)
    values = x.cdf(ts)
    curve_x = np.concatenate([[lo - margin], np.repeat(ends, 2), [hi + margin]])
    curve_y = np.concatenate([[0.0], values, [1.0]])
    ax.plot(curve_x, curve_y, label=label, **style)
    _mark_quantiles(ax, x, quantiles, lambda p: p, on_curve=True)
    ax.set_xlabel("value")
    ax.set_ylabel("P(X ≤ value)")
    ax.set_ylim(-0.02, 1.02)
    ax.grid(True, alpha=0.3)
    return ax


def pdf(x, ax=None, *, quantiles=None, label=None, **style):
    """Draws the density of x as steps (constant between the pieces' ends) and its
    point masses as stems on a second y axis (their probability), and returns the
    Axes of the density. `quantiles` marks those quantiles.

    Raises ValueError as the queries do.
    """
    ax = _axes(ax)
    ends, lo, hi = _ends(x)
    margin = _margin(lo, hi)
    edges = np.concatenate([[lo - margin], ends, [hi + margin]])
    density = np.concatenate([[0.0], x.pdf(ends[:-1]), [0.0]]) if len(ends) > 1 else np.zeros(2)
    ax.stairs(density, edges, label=label, **style)
    points = np.unique(x.lows[(x.lows == x.highs) & (x.probs > 0)])
    if len(points):
        masses = x.probability(_before(points), points)
        stems = ax.twinx()
        stems.stem(points, masses, linefmt="C3-", markerfmt="C3o", basefmt=" ")
        stems.set_ylabel("point mass (probability)", color="C3")
        stems.set_ylim(0, max(1.05 * masses.max(), 1e-12))
    top = density.max() if density.max() > 0 else 1.0
    _mark_quantiles(ax, x, quantiles, lambda p: 0.9 * top)
    ax.set_xlabel("value")
    ax.set_ylabel("density")
    ax.set_ylim(0, 1.08 * top)
    ax.grid(True, alpha=0.3)
    return ax


def distribution(x, kind="cdf", ax=None, *, quantiles=None, label=None, **style):
    """x.plot(kind=...): the CDF (kind="cdf") or the density (kind="pdf") of x."""
    if kind == "cdf":
        return cdf(x, ax, quantiles=quantiles, label=label, **style)
    if kind == "pdf":
        return pdf(x, ax, quantiles=quantiles, label=label, **style)
    raise ValueError(f"Dubrix: RealPUD.plot: kind {kind!r} is neither 'cdf' nor 'pdf'")


def compare(distributions, labels=None, ax=None, *, kind="cdf", quantiles=None):
    """Draws several distributions on one Axes (their CDFs, or with kind="pdf" their
    densities), with a legend when labels are given, and returns the Axes.

    Raises ValueError when labels and distributions differ in number.

    >>> dubrix.plot.compare([x, y], labels=["X", "Y"])
    """
    distributions = list(distributions)
    if labels is None:
        labels = [None] * len(distributions)
    labels = list(labels)
    if len(labels) != len(distributions):
        raise ValueError(f"Dubrix: plot.compare: {len(labels)} labels for "
                         f"{len(distributions)} distributions")
    ax = _axes(ax)
    for x, label in zip(distributions, labels):
        distribution(x, kind, ax, quantiles=quantiles, label=label)
    if any(label is not None for label in labels):
        ax.legend()
    return ax


def band(g, ax=None, *, label=None):
    """Draws a y-uncertain function as its band, the range of possible y at each x
    (g.apply), with its mean function as a line, and returns the Axes. Both are
    linear between the stored x values, so the curves are drawn through them.

    Raises ValueError for a function without points.
    """
    ax = _axes(ax)
    xs = g.xs
    if len(xs) == 0:
        raise ValueError("Dubrix: YUncertainPLFunction.plot: the function has no points")
    margin = _margin(xs[0], xs[-1])
    grid = np.concatenate([[xs[0] - margin], xs, [xs[-1] + margin]])
    low, high = g.apply(grid)
    mean = g.mean_function()(grid)
    ax.fill_between(grid, low, high, alpha=0.3, label="range of y" if label is None else label)
    ax.plot(grid, mean, label="mean")
    ax.set_xlabel("x")
    ax.set_ylabel("y")
    ax.grid(True, alpha=0.3)
    ax.legend()
    return ax


