"""Plots of distributions and y-uncertain functions, drawn with matplotlib.

matplotlib is imported only when a plot is drawn, so ``import dubrix`` never needs
it. Every value drawn is computed by the library: the CDF at the pieces' ends (it is
linear in between), the density on each stretch between them, the point masses and
the quantiles.

>>> import dubrix
>>> plan_a, plan_b = dubrix.pert(10, 14, 25), dubrix.pert(12, 13, 16)
>>> ax = dubrix.plot.compare([plan_a, plan_b], labels=["plan A", "plan B"])
>>> ax.figure.savefig("compare.png")                    # doctest: +SKIP
"""


import numpy as np

__all__ = ["distribution", "cdf", "pdf", "compare", "band"]


def _axes(ax):
    if ax is None:
        from matplotlib.figure import Figure

        # A Figure of its own, not pyplot's: pyplot would keep every figure the package
        # draws until the caller closes it, and warn after twenty in a loop. Constrained
        # layout keeps every axis label inside the figure, the second (point mass) axis
        # of a density included.
        ax = Figure(layout="constrained").add_subplot()
    return ax


def _kept(x):
    """The probability x kept, and its legend text when it is short of 1 (a reduction
    dropped some): with enough digits to read as less than 1. None for a whole one."""
    total = x.total_probability()
    if total >= 1.0 - 1e-9:
        return total, None
    digits = 4
    while digits < 12 and float(f"{total:.{digits}g}") >= 1.0:
        digits += 1
    return total, f"probability kept {total:.{digits}g}"


def _label(label, kept_text):
    if kept_text is None:
        return label
    return kept_text if label is None else f"{label} ({kept_text})"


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


def _value_text(q, lo, hi):
    """q with as many decimals as the drawn range resolves (about four digits of it),
    so that a quantile a few ulps from 0 reads 0.00, not 1.6e-06."""
    span = hi - lo
    if not np.isfinite(span) or span <= 0:
        return f"{q:.4g}"
    decimals = int(max(0, 3 - np.floor(np.log10(span))))
    if decimals > 8 or abs(q) >= 1e7:
        # Very small or very large values: the significant digits the range resolves.
        size = np.floor(np.log10(max(abs(lo), abs(hi))))
        digits = int(min(17, max(4, size - np.floor(np.log10(span)) + 4)))
        return f"{q:.{digits}g}"
    text = f"{q:.{decimals}f}"
    return text[1:] if text.startswith("-") and float(text) == 0 else text


def _mark_quantiles(ax, x, quantiles, y_of, on_curve=False, color=None, row=0):
    """Marks each quantile with a dotted vertical line and its label. `color` is the
    marks' colour (grey when None); `row` moves the labels down by that many lines,
    so that the marks of several distributions on one Axes do not overlap."""
    if quantiles is None:
        return
    quantiles = np.atleast_1d(np.asarray(quantiles, dtype=float))
    lo, hi = x.support()
    line_color, text_color = ("0.35", "black") if color is None else (color, color)
    for i, (p, q) in enumerate(zip(quantiles, np.atleast_1d(x.quantile(quantiles)))):
        ax.axvline(q, color=line_color, linestyle=":", linewidth=1)
        if on_curve:
            ax.plot([q], [y_of(i, p)], marker="o", markersize=4,
                    color="0.2" if color is None else color)
        # A light box keeps the text readable where it crosses a line or a step.
        ax.annotate(f"{_percent_label(p)} = {_value_text(q, lo, hi)}", xy=(q, y_of(i, p)),
                    xytext=(4, -12 * row), textcoords="offset points", fontsize="small",
                    va="center", color=text_color,
                    bbox=dict(boxstyle="round,pad=0.15", facecolor="white", edgecolor="none",
                              alpha=0.8))


def cdf(x, ax=None, *, quantiles=None, label=None, limits=None, _row=None, **style):
    """Draws the CDF of x as the piecewise-linear curve it is, with a vertical step at
    each point mass, and returns the Axes. `quantiles` marks those quantiles;
    `limits` (lo, hi) is where the flat 0 and 1 stretches end (a little beyond the
    support when None).

    A result that kept less than probability 1 (a reduction dropped some) is drawn as
    its pieces are: the curve rises to the kept total, not to 1, and the legend gives
    that total. The quantiles marked are the queries' (of what was kept), each at its
    point on the curve.

    Raises ValueError as the queries do (an unknown distribution, no positive
    probability).

    >>> lossy = dubrix.add(dubrix.pert(2, 4, 9), dubrix.pert(3, 5, 8), pieces=15)  # drops tails
    >>> ax = dubrix.plot.cdf(lossy, label="sum")
    >>> [t.get_text() for t in ax.get_legend().get_texts()]
    ['sum (probability kept 0.9819)']
    """
    ax = _axes(ax)
    ends, lo, hi = _ends(x)
    total, kept_text = _kept(x)
    if limits is None:
        margin = _margin(lo, hi)
        limits = (lo - margin, hi + margin)
    # At each end, the value just before it and at it: equal unless a point mass sits there.
    ts = np.repeat(ends, 2)
    ts[0::2] = _before(ends)
    scale = 1.0 if kept_text is None else total
    values = x.cdf(ts) * scale
    curve_x = np.concatenate([[min(limits[0], lo)], np.repeat(ends, 2), [max(limits[1], hi)]])
    curve_y = np.concatenate([[0.0], values, [scale]])
    (line,) = ax.plot(curve_x, curve_y, label=_label(label, kept_text), **style)
    _mark_quantiles(ax, x, quantiles, lambda i, p: p * scale, on_curve=True,
                    color=None if _row is None else line.get_color(), row=_row or 0)
    ax.set_xlabel("value")
    ax.set_ylabel("P(X ≤ value)")
    ax.set_ylim(-0.02, 1.02)
    ax.grid(True, alpha=0.3)
    if kept_text is not None:
        ax.axhline(1.0, color="0.6", linewidth=0.8, linestyle="--")
        ax.legend()
    return ax


def pdf(x, ax=None, *, quantiles=None, label=None, _row=None, **style):
    """Draws the density of x as steps (constant between the pieces' ends) and its
    point masses as stems on a second y axis (their probability), and returns the
    Axes of the density. `quantiles` marks those quantiles. A result that kept less
    than probability 1 is drawn as its pieces are, its density and masses adding up to
    the kept total, which the legend gives.

    Raises ValueError as the queries do.
    """
    ax = _axes(ax)
    total, kept_text = _kept(x)
    scale = 1.0 if kept_text is None else total
    # On an Axes that already shows a density, the y range only grows.
    shown = ax.get_ylim()[1] / 1.08 if ax.has_data() else 0.0
    ends, lo, hi = _ends(x)
    margin = _margin(lo, hi)
    edges = np.concatenate([[lo - margin], ends, [hi + margin]])
    density = np.concatenate([[0.0], x.pdf(ends[:-1]) * scale, [0.0]]) if len(ends) > 1 \
        else np.zeros(2)
    steps = ax.stairs(density, edges, label=_label(label, kept_text), **style)
    points = np.unique(x.lows[(x.lows == x.highs) & (x.probs > 0)])
    if len(points):
        masses = x.probability(_before(points), points) * scale
        stems = ax.twinx()
        stems.stem(points, masses, linefmt="C3-", markerfmt="C3o", basefmt=" ")
        stems.set_ylabel("point mass (probability)", color="C3")
        stems.set_ylim(0, max(1.05 * masses.max(), 1e-12))
    top = max(density.max(), shown) if max(density.max(), shown) > 0 else 1.0
    # The labels step down in turn, so that neighbouring quantiles do not overlap.
    _mark_quantiles(ax, x, quantiles, lambda i, p: (0.98 - 0.08 * (i % 3)) * top,
                    color=None if _row is None else steps.get_edgecolor(), row=_row or 0)
    ax.set_xlabel("value")
    ax.set_ylabel("density")
    ax.set_ylim(0, 1.08 * top)
    ax.grid(True, alpha=0.3)
    if kept_text is not None:
        ax.legend()
    return ax


def distribution(x, kind="cdf", ax=None, *, quantiles=None, label=None, limits=None, _row=None,
                 **style):
    """x.plot(kind=...): the CDF (kind="cdf") or the density (kind="pdf") of x."""
    if kind == "cdf":
        return cdf(x, ax, quantiles=quantiles, label=label, limits=limits, _row=_row, **style)
    if kind == "pdf":
        return pdf(x, ax, quantiles=quantiles, label=label, _row=_row, **style)
    raise ValueError(f"Dubrix: RealPUD.plot: kind {kind!r} is neither 'cdf' nor 'pdf'")


def compare(distributions, labels=None, ax=None, *, kind="cdf", quantiles=None):
    """Draws several distributions on one Axes (their CDFs, or with kind="pdf" their
    densities), with a legend when labels are given, and returns the Axes.

    Raises ValueError when labels and distributions differ in number.

    >>> ax = dubrix.plot.compare([dubrix.uniform(0, 2), dubrix.pert(0, 1, 3)],
    ...                          labels=["uniform", "PERT"])
    >>> [t.get_text() for t in ax.get_legend().get_texts()]
    ['uniform', 'PERT']
    """
    distributions = list(distributions)
    if labels is None:
        labels = [None] * len(distributions)
    labels = list(labels)
    if len(labels) != len(distributions):
        raise ValueError(f"Dubrix: plot.compare: {len(labels)} labels for "
                         f"{len(distributions)} distributions")
    ax = _axes(ax)
    # Every CDF runs over the same range, so that each reaches the plot's edges.
    supports = [x.support() for x in distributions]
    lo = min((s[0] for s in supports), default=0.0)
    hi = max((s[1] for s in supports), default=1.0)
    margin = _margin(lo, hi)
    # Each distribution's quantile marks take its colour and a line of their own.
    for row, (x, label) in enumerate(zip(distributions, labels)):
        distribution(x, kind, ax, quantiles=quantiles, label=label, _row=row,
                     limits=(lo - margin, hi + margin) if kind == "cdf" else None)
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


