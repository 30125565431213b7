"""SciPy's names for the queries of a RealPUD, so that code written for a frozen
scipy.stats distribution takes a Dubrix distribution unchanged. Each answers as the
query it names does: a float for a number, an array of the same shape for an
array-like."""

import numbers

import numpy as np

from ._dubrix import RealPUD

__all__ = ["install"]


def _probabilities(operation, name, q):
    """q (a number or an array-like) checked to lie in [0, 1], as a float or an array."""
    values = np.asarray(q, dtype=float)
    bad = np.isnan(values) | (values < 0.0) | (values > 1.0)
    if bad.any():
        where = "" if values.ndim == 0 else f"[{np.flatnonzero(bad.ravel())[0]}]"
        value = values.ravel()[np.flatnonzero(bad.ravel())[0]]
        raise ValueError(f"Dubrix: RealPUD.{operation}: {name}{where} {value!r} is outside [0, 1]")
    return values if values.ndim else float(values)


def ppf(self, q):
    """ppf(q) -> float | numpy.ndarray

    SciPy's name for quantile(q), the smallest t with cdf(t) >= q; the same bits.
    Raises ValueError for q outside [0, 1] or NaN, and as quantile does.

    >>> x = dubrix.uniform(0, 2)
    >>> x.ppf(0.9) == x.quantile(0.9), x.ppf([0.25, 0.5])
    (True, array([0.5, 1. ]))
    """
    _probabilities("ppf", "q", q)
    return self.quantile(q)


def sf(self, t):
    """sf(t) -> float | numpy.ndarray

    SciPy's name for exceedance(t), P(X > t), computed from the upper tail. Raises
    ValueError as exceedance does.

    >>> dubrix.uniform(0, 2).sf(1.5)
    0.25
    """
    return self.exceedance(t)


def isf(self, q):
    """isf(q) -> float | numpy.ndarray

    The inverse of sf: quantile(1 - q), the value exceeded with probability q.
    Raises ValueError for q outside [0, 1] or NaN, and as quantile does.

    >>> dubrix.uniform(0, 2).isf(0.25)
    1.5
    """
    p = _probabilities("isf", "q", q)
    return self.quantile(1.0 - p)


def median(self):
    """median() -> float

    quantile(0.5). Raises ValueError as quantile does.

    >>> dubrix.uniform(1, 3).median()
    2.0
    """
    return self.quantile(0.5)


def interval(self, confidence):
    """interval(confidence) -> (float, float)

    The central interval holding probability `confidence`: (quantile((1 - c) / 2),
    quantile((1 + c) / 2)); arrays for an array-like confidence. Raises ValueError for
    a confidence outside [0, 1] or NaN, and as quantile does.

    >>> dubrix.uniform(0, 10).interval(0.5)
    (2.5, 7.5)
    """
    c = _probabilities("interval", "confidence", confidence)
    return self.quantile((1.0 - c) / 2.0), self.quantile((1.0 + c) / 2.0)


def _seed(random_state):
    """The 64-bit seed of sample() for rvs's random_state: None (fresh randomness), an
    int, or a NumPy Generator or RandomState (which advances, as SciPy's would)."""
    if random_state is None:
        return None
    if isinstance(random_state, numbers.Integral) and not isinstance(random_state, bool):
        return int(random_state)
    if isinstance(random_state, np.random.Generator):
        return int(random_state.integers(0, 2 ** 64, dtype=np.uint64))
    if isinstance(random_state, np.random.RandomState):
        return int(random_state.randint(0, 2 ** 64, dtype=np.uint64))
    raise TypeError("Dubrix: RealPUD.rvs: random_state of type "
                    f"{type(random_state).__name__} is neither None, an int, a "
                    "numpy.random.Generator nor a numpy.random.RandomState")


def _shape(size):
    if isinstance(size, numbers.Integral) and not isinstance(size, bool):
        shape = (int(size),)
    else:
        try:
            shape = tuple(int(n) for n in size)
        except TypeError:
            raise TypeError(f"Dubrix: RealPUD.rvs: size {size!r} is neither None, an int nor "
                            "a tuple of ints") from None
    if any(n < 0 for n in shape):
        raise ValueError(f"Dubrix: RealPUD.rvs: size {size!r} has a negative dimension")
    return shape


def rvs(self, size=None, random_state=None):
    """rvs(size=None, random_state=None) -> float | numpy.ndarray

    Independent draws: one float for size=None, an array of shape `size` (an int or a
    tuple) otherwise. random_state None draws fresh randomness; an int is a seed (the
    same draws as sample(n, seed) on every platform); a numpy.random.Generator or
    RandomState supplies the seed and advances. Raises ValueError as sample does and
    for a negative size, TypeError for a random_state or size of another type.

    >>> x = dubrix.uniform(0, 1)
    >>> x.rvs(size=(2, 3), random_state=7).shape
    (2, 3)
    >>> bool((x.rvs(5, random_state=7) == x.sample(5, seed=7)).all())
    True
    """
    seed = _seed(random_state)
    if size is None:
        return float(self.sample(1, seed)[0])
    shape = _shape(size)
    return self.sample(int(np.prod(shape, dtype=np.int64)), seed).reshape(shape)


def install():
    for function in (ppf, sf, isf, median, interval, rvs):
        setattr(RealPUD, function.__name__, function)
