"""Computing with uncertain quantities: intervals, piecewise-uniform distributions
and piecewise-linear functions.

Every number is computed by the compiled library; this package gives it NumPy arrays,
plots (matplotlib, imported only when a plot is drawn), a command line
(``python3 -m dubrix eval ...``) and pickling, so distributions travel to other
processes and machines (multiprocessing, Dask) unchanged.

>>> import dubrix
>>> x = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])
>>> s = x + dubrix.iid(x)          # two independent copies
>>> s.support(), round(s.mean(), 3), s.error_bound < 1e-4
((0.0, 6.0), 2.5, True)
>>> s.quantile([0.1, 0.9])
array([0.89429904, 4.21151446])
>>> (x - x).support()              # one quantity used twice
(0.0, 0.0)

By default every operation is exact up to a proven Kolmogorov distance of 1e-4 per
operation (dubrix.get_precision, dubrix.precision); ``with dubrix.precision():`` gives
the operators' own rule of earlier versions (15 pieces, the tails a reduction removes
lost).

Errors: ValueError for bad input and domain errors, IndexError for an index,
OverflowError for a value outside 32 bits, dubrix.XmlError (a ValueError) for
malformed XML; the message names the operation and the value.
"""

from ._dubrix import *  # noqa: F401,F403
from ._dubrix import RealPUD, YUncertainPLFunction, XmlError, __version__  # noqa: F401
from . import plot as _plot
from . import _operations
from ._precision import get_precision, set_precision, precision  # noqa: F401
from ._operations import (add, subtract, multiply, divide, maximum, minimum, map,  # noqa: F401
                          reduce, iid, sum_iid, evaluate)
from ._dependence import gaussian  # noqa: F401
from .pbox import PBox  # noqa: F401

_operations.install(globals())


def _real_pud_plot(self, kind="cdf", ax=None, *, quantiles=None, label=None, **style):
    """Draws the distribution with matplotlib and returns the Axes.

    kind="cdf" draws the CDF as the piecewise-linear curve it is (jumps at point
    masses); kind="pdf" the density as steps, with point masses as stems on a second
    axis. `quantiles` (e.g. [0.1, 0.5, 0.9]) marks those quantiles. `ax` is the Axes
    to draw on (a new figure when None); other keywords go to matplotlib.

    Raises ValueError for another kind, and as the queries do for a distribution
    without positive probability.

    >>> ax = dubrix.normal(0, 1).plot(kind="pdf", quantiles=[0.05, 0.95])
    >>> ax.get_ylabel()
    'density'
    """
    return _plot.distribution(self, kind=kind, ax=ax, quantiles=quantiles, label=label, **style)


def _y_uncertain_plot(self, ax=None, *, label=None):
    """Draws the function as its band (the range of y at each x) with its mean
    function, and returns the Axes. ValueError for a function without points.

    >>> g = dubrix.YUncertainPLFunction()
    >>> g.add_point(0, dubrix.uniform(1, 2)); g.add_point(10, dubrix.uniform(3, 6))
    >>> ax = g.plot()
    >>> [t.get_text() for t in ax.get_legend().get_texts()]
    ['range of y', 'mean']
    """
    return _plot.band(self, ax=ax, label=label)


RealPUD.plot = _real_pud_plot
YUncertainPLFunction.plot = _y_uncertain_plot
# SciPy's names and NumPy's ufuncs on RealPUD.
from . import _scipy, _ufuncs  # noqa: E402

_scipy.install()
_ufuncs.install()
