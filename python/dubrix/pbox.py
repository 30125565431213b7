"""dubrix.PBox: the band of every distribution whose CDF lies between two CDFs, what
an operation under unknown dependence returns (dubrix.add(x, y,
dependence="unknown"))."""

import numpy as np

from . import _dubrix

__all__ = ["PBox"]

_NATIVE = _dubrix._dependence["pbox"]


class PBox:
    """PBox(left, right): every distribution F with right.cdf(t) <= F(t) <= left.cdf(t)
    for all t. `left` and `right` are RealPUDs (a number is its point); the pair is
    kept as given, so a pickled PBox comes back bit for bit.

    Raises ValueError when left is not left of right (its CDF below right's somewhere,
    beyond 1e-12), naming the first t where it is not, or when a bound has no
    positive probability; TypeError for a bound that is not a RealPUD or a number.

    >>> b = dubrix.add(dubrix.uniform(0, 1), dubrix.uniform(0, 1), dependence="unknown")
    >>> [round(v, 2) for v in b.quantile(0.5)]
    [0.5, 1.5]
    """

    __slots__ = ("_left", "_right")

    def __init__(self, left, right):
        left, right = _as_bound(left, "left"), _as_bound(right, "right")
        _NATIVE["check"](left, right)
        self._left, self._right = left, right

    @classmethod
    def _trusted(cls, left, right):
        # The library's own results are true p-boxes: no second check.
        box = cls.__new__(cls)
        box._left, box._right = left, right
        return box

    @property
    def left(self):
        """The upper CDF, the bound at or left of every distribution in the band."""
        return self._left

    @property
    def right(self):
        """The lower CDF, the bound at or right of every distribution in the band."""
        return self._right

    def cdf(self, t):
        """(lo, hi) holding P(X <= t) for every X in the band: (right.cdf(t),
        left.cdf(t)); a pair of arrays for an array t. ValueError for a NaN t."""
        if np.any(np.isnan(np.asarray(t, dtype=float))):
            raise ValueError(f"Dubrix: PBox.cdf: t {t!r} holds NaN")
        return _pair(self._right.cdf(t), self._left.cdf(t))

    def exceedance(self, t):
        """(lo, hi) holding P(X > t) for every X in the band: one minus cdf(t)'s
        bounds, swapped; a pair of arrays for an array t. ValueError for a NaN t."""
        if np.any(np.isnan(np.asarray(t, dtype=float))):
            raise ValueError(f"Dubrix: PBox.exceedance: t {t!r} holds NaN")
        lo, hi = self.cdf(t)
        return _pair(1.0 - np.asarray(hi), 1.0 - np.asarray(lo))

    def quantile(self, p):
        """(lo, hi) holding the quantile at p of every X in the band:
        (left.quantile(p), right.quantile(p)); a pair of arrays for an array p.
        ValueError for a p outside [0, 1]."""
        levels = np.asarray(p, dtype=float)
        if not np.all((levels >= 0.0) & (levels <= 1.0)):
            raise ValueError(f"Dubrix: PBox.quantile: p {p!r} is not in [0, 1]")
        return _pair(self._left.quantile(p), self._right.quantile(p))

    def mean(self):
        """(lo, hi): the means of the left and right bounds (each normalised), which
        hold the mean of every distribution in the band. The band of a sum under
        unknown dependence holds more than the sums it bounds, so this range is
        wider than theirs (whose mean is the same under every dependence)."""
        return tuple(_NATIVE["mean_bounds"](self._left, self._right))

    def plot(self, ax=None, *, label=None):
        """Draws both CDFs with the band between them filled and returns the Axes
        (a new figure when ax is None)."""
        return _draw(self, ax, label)

    def __getstate__(self):
        return (self._left, self._right)

    def __setstate__(self, state):
        if not isinstance(state, tuple) or len(state) != 2:
            raise ValueError("Dubrix: PBox.__setstate__: the state is not a pickled PBox")
        self._left, self._right = (_as_bound(v, "left or right") for v in state)

    def __repr__(self):
        lo, hi = self._left.support()[0], self._right.support()[1]
        return f"PBox(support ({lo:g}, {hi:g}), {len(self._left)} and {len(self._right)} pieces)"


def _as_bound(value, name):
    if isinstance(value, _dubrix.RealPUD):
        return value
    if isinstance(value, (int, float, np.number)) and not isinstance(value, bool):
        return _dubrix.RealPUD(float(value))
    raise TypeError(f"Dubrix: PBox: {name} is a {type(value).__name__}, not a RealPUD")


def _pair(lo, hi):
    if np.ndim(lo) == 0:
        return float(lo), float(hi)
    return np.asarray(lo, dtype=float), np.asarray(hi, dtype=float)


def _draw(box, ax, label):
    from . import plot

    ax = plot._axes(ax)
    ends = np.unique(np.concatenate([box.left.lows, box.left.highs,
                                     box.right.lows, box.right.highs]))
    lo, hi = box.left.support()[0], box.right.support()[1]
    ends = ends[(ends >= lo) & (ends <= hi)]
    margin = plot._margin(lo, hi)
    # At each end the value just before it and at it, so that both staircases' jumps
    # are drawn where they are.
    ts = np.repeat(ends, 2)
    ts[0::2] = plot._before(ends)
    xs = np.concatenate([[lo - margin], np.repeat(ends, 2), [hi + margin]])
    upper = np.concatenate([[0.0], box.left.cdf(ts), [1.0]])
    lower = np.concatenate([[0.0], box.right.cdf(ts), [1.0]])
    # The upper curve first, so that it takes the next colour of the axes' cycle and
    # the band and the lower curve share it (a later curve gets a colour of its own).
    (line,) = ax.plot(xs, upper, label="left (upper CDF)" if label is None else None)
    color = line.get_color()
    ax.fill_between(xs, lower, upper, color=color, alpha=0.2,
                    label="band" if label is None else f"{label}: band")
    ax.plot(xs, lower, color=color, linestyle="--",
            label="right (lower CDF)" if label is None else None)
    ax.set_xlabel("value")
    ax.set_ylabel("P(X ≤ value)")
    ax.set_ylim(-0.02, 1.02)
    ax.grid(True, alpha=0.3)
    ax.legend()
    return ax
