"""The package's arithmetic: the operators and dubrix.add ... dubrix.minimum at the
current precision, with shared inputs kept one quantity; dubrix.iid, sum_iid,
evaluate; a RealPUD's error bound and the bounds it gives."""

import functools
import math
import numbers
import pickle

import numpy as np

from . import _dependence
from . import _dubrix
from . import _precision
from . import _shared

__all__ = ["add", "subtract", "multiply", "divide", "maximum", "minimum", "map", "reduce",
           "iid", "sum_iid", "evaluate", "install"]

RealPUD = _dubrix.RealPUD

_SHARED_NOTE = """

Without precision keywords the current precision applies (dubrix.get_precision());
keywords given make this call's whole precision, the others taken from the operators'
rule, so a call written with keywords keeps its bits. Operands that share an input
(the same distribution, or results computed from it) are one quantity: x - x is the
point 0 and (a + b) - a is b. An expression of one input is computed as a function
of it; one of several is conditioned on the inputs it uses more than once, each cut
into cells of equal probability (16 for one such input, 8 each for more, the two
outer cells halved again down to a quarter of the tolerance), the rest evaluated
once per cell and the results mixed; the cells are doubled until two refinements are
within the precision's target (1e-4 without one). The cost: the parts that do not
change from cell to cell (price - cost in units*price - units*cost) are computed
once, so such an expression takes a few milliseconds beyond its operations; one
that must combine distributions anew in every cell takes an operation per cell. At
most 4096 cells are used (two refinements for two such inputs, one with coarser
outer cells for three or four), and a ValueError refuses an expression whose first
refinement would pass that (five or more inputs used more than once)."""


def _precision_of(keywords, operation):
    if not keywords:
        return _precision.current()
    return _precision.resolve(keywords, operation)


def _independent(dependence, operands):
    # A PBox operand goes to the dependent path, which names what it needs.
    return (isinstance(dependence, str) and dependence == "independent"
            and not any(isinstance(x, _dependence.PBox) for x in operands))


def _binary(op):
    raw = _shared.RAW[op]
    name = _shared.NAMES[op]

    def function(x, y, *, dependence="independent", **keywords):
        if _independent(dependence, (x, y)):
            return _shared.combine(op, x, y, _precision_of(keywords, name))
        return _dependence.combine(op, x, y, _precision_of(keywords, name), dependence)

    function.__name__ = function.__qualname__ = name
    function.__doc__ = (raw.__doc__ or "") + _SHARED_NOTE + _dependence.NOTE
    return function


add = _binary("+")
subtract = _binary("-")
multiply = _binary("*")
divide = _binary("/")
_maximum2 = _binary("max")
_minimum2 = _binary("min")


def _fold(op, name, xs, keywords, dependence):
    if len(xs) < 2:
        raise TypeError(f"Dubrix: {name}: needs two or more operands, got {len(xs)}")
    precision = _precision_of(keywords, name)
    if not _independent(dependence, xs):
        return _dependence.fold(op, xs, precision, dependence)
    result = xs[0]
    for x in xs[1:]:
        result = _shared.combine(op, result, x, precision)
    return result


def maximum(*xs, dependence="independent", **keywords):
    """maximum(x, y, *more, pieces=..., ...) -> RealPUD: the distribution of the
    largest of two or more operands (RealPUDs or numbers), combined left to right.
    TypeError for fewer than two.

    >>> dubrix.maximum(dubrix.uniform(2, 6), dubrix.uniform(1, 5), 3.0).support()
    (3.0, 6.0)
    """
    return _fold("max", "maximum", xs, keywords, dependence)


def minimum(*xs, dependence="independent", **keywords):
    """minimum(x, y, *more, pieces=..., ...) -> RealPUD: the distribution of the
    smallest of two or more operands, combined left to right. TypeError for fewer
    than two.

    >>> dubrix.minimum(dubrix.uniform(2, 6), dubrix.uniform(1, 5), 4.0).support()
    (1.0, 4.0)
    """
    return _fold("min", "minimum", xs, keywords, dependence)


maximum.__doc__ += ("\n" + (_dubrix.maximum.__doc__ or "").split("\n\n", 1)[-1] + _SHARED_NOTE
                    + _dependence.NOTE)
minimum.__doc__ += _SHARED_NOTE + _dependence.NOTE


@functools.wraps(_dubrix.map)
def map(x, f, **keywords):  # noqa: A001 - the library's own name
    precision = _precision_of(keywords, "map")
    if not isinstance(x, RealPUD):
        return _shared.fresh_input(_dubrix.map(x, f, **precision), None)
    result, bound, integrated = _shared.map_with_integrated(x, f, precision)
    program, inputs = _shared.lineage(x)
    return _shared.mark_result(result, program + (("map", f),), inputs, bound, integrated)


map.__doc__ = (_dubrix.map.__doc__ or "") + """
Without precision keywords the current precision applies; under exact=True the
result's error_bound is the library's (x's bound times the number of stretches plus
what the reduction added). The result remembers x: dubrix.map(x, f) - x is a
function of x alone. Pickling keeps that only when f pickles; otherwise the copy is
a new input."""


@functools.wraps(_dubrix.reduce)
def reduce(x, **keywords):
    precision = _precision_of(keywords, "reduce")
    if not precision["exact"] or not isinstance(x, RealPUD):
        return _shared.fresh_input(_dubrix.reduce(x, **precision), None)
    bound = error_bound(x)
    result, added, integrated = _shared.CERTIFIED["reduce"](
        x, bound or 0.0, **precision, x_integrated=_shared.integrated_of(x))
    if bound is None:
        return _shared.fresh_input(result, None)
    return _shared.fresh_input(result, added, integrated)


reduce.__doc__ = (_dubrix.reduce.__doc__ or "") + """
Without precision keywords the current precision applies. The result is a new input;
with exact=True its error_bound is x's plus the distance the reduction added."""


def iid(x):
    """A new input with the same pieces as x, independent of x and of everything
    computed from it: x + dubrix.iid(x) is the sum of two independent copies, where
    x + x is 2 * x. TypeError for anything but a RealPUD.

    >>> x = dubrix.uniform(0, 1)
    >>> (x - x).support(), len(x + x), (x + dubrix.iid(x)).support()
    ((0.0, 0.0), 1, (0.0, 2.0))
    """
    if not isinstance(x, RealPUD):
        raise TypeError(f"Dubrix: iid: a {type(x).__name__} is not a RealPUD")
    copy = RealPUD(x.lows, x.highs, x.probs, unknown=x.unknown)
    return _shared.fresh_input(copy, error_bound(x), _shared.integrated_of(x))


def sum_iid(x, n, **keywords):
    """The sum of n independent copies of x, by doubling: about 2 log2(n) additions
    at the current precision (or the one the keywords make). ValueError for n < 1,
    TypeError for an n that is not an integer.

    >>> s = dubrix.sum_iid(dubrix.uniform(0, 1), 10, pieces=50, conserve=True)
    >>> round(s.mean(), 3), round(s.std() ** 2, 2)   # 10 times 1/2 and 1/12
    (5.0, 0.84)
    """
    if isinstance(n, bool) or not isinstance(n, numbers.Integral):
        raise TypeError(f"Dubrix: sum_iid: n {n!r} is not an integer")
    if n < 1:
        raise ValueError(f"Dubrix: sum_iid: n {n} is below 1")
    if not isinstance(x, RealPUD):
        raise TypeError(f"Dubrix: sum_iid: a {type(x).__name__} is not a RealPUD")
    precision = _precision_of(keywords, "sum_iid")
    power = iid(x)
    total = None
    while True:
        if n & 1:
            # A fresh copy: the total and the next power would share this one.
            copy = iid(power)
            total = copy if total is None else _shared.combine("+", total, copy, precision)
        n >>= 1
        if not n:
            return total
        power = _shared.combine("+", power, iid(power), precision)


def evaluate(text, **keywords):
    """evaluate(text, **inputs, **precision_keywords) -> RealPUD | float

    The value of an expression in the command line's grammar (+, -, *, /, unary -,
    max(...), min(...), numbers and parentheses) over the named inputs (RealPUDs or
    numbers). A name used twice is one quantity, and so are inputs that share a
    distribution. The keywords pieces, segment_probability, conserve, exact and
    target are the precision (the current one when none is given), never inputs.
    Nesting and length cost no recursion: 300 nested parentheses or a sum of 1000
    terms evaluate.

    Raises dubrix.expression.ExpressionError (a ValueError) for text outside the
    grammar or a name without a value, and as the operations raise.

    >>> a, b = dubrix.uniform(1, 2), dubrix.uniform(0, 1)
    >>> r = dubrix.evaluate("A*B + A - A*B", A=a, B=b)
    >>> [round(v, 9) for v in r.support()]
    [1.0, 2.0]
    """
    from . import expression

    precision = {k: keywords.pop(k) for k in list(keywords) if k in _precision.OPERATORS_RULE}
    program = expression.parse(text)
    return expression.evaluate(program, keywords, **precision)


error_bound = _shared.bound_of


def _error_bound_property(self):
    """A proven upper bound on the Kolmogorov distance between this distribution and
    the exact one it stands for, or None when no bound was computed (the operators'
    own rule, a family whose fit distance is not computed, a conditioned result).
    A distribution made from its pieces or read from XML is exactly itself: 0.0."""
    return error_bound(self)


# The queries' own rounding, a few ulps of 1, as the library's CdfBounds allows it.
_QUERY_ROUNDING = 4.0 * np.finfo(float).eps


def _needs_bound(x, operation):
    bound = error_bound(x)
    if bound is None:
        raise ValueError(f"Dubrix: {operation}: the distribution carries no proven bound "
                         "(error_bound is None)")
    return bound + _QUERY_ROUNDING


def _cdf_bounds(self, t):
    """cdf_bounds(t) -> (lo, hi): bounds that hold the exact P(X <= t), the CDF minus
    and plus error_bound (and the query's rounding), clamped to [0, 1]; arrays for an
    array t. ValueError when error_bound is None.

    >>> [round(v, 12) for v in dubrix.uniform(0, 2).cdf_bounds(0.5)]
    [0.25, 0.25]
    """
    bound = _needs_bound(self, "cdf_bounds")
    cdf = self.cdf(t)
    lo, hi = np.clip(np.asarray(cdf) - bound, 0.0, 1.0), np.clip(np.asarray(cdf) + bound, 0.0, 1.0)
    if np.ndim(cdf) == 0:
        return float(lo), float(hi)
    return lo, hi


def _quantile_bounds(self, p):
    """quantile_bounds(p) -> (lo, hi): bounds that hold the exact quantile at p, the
    quantiles at p minus and plus error_bound and the query's rounding (clamped to
    [0, 1]); arrays for an array p. ValueError when error_bound is None, and as
    quantile raises.

    >>> [v.round(12) for v in dubrix.uniform(0, 2).quantile_bounds([0.5])]
    [array([1.]), array([1.])]
    """
    bound = _needs_bound(self, "quantile_bounds")
    levels = np.asarray(p, dtype=float)
    self.quantile(p)  # the query's own checks of p
    lo = self.quantile(np.clip(levels - bound, 0.0, 1.0))
    hi = self.quantile(np.clip(levels + bound, 0.0, 1.0))
    if np.ndim(levels) == 0:
        return float(lo), float(hi)
    return np.asarray(lo), np.asarray(hi)


_METHODS = {"+": "add", "-": "sub", "*": "mul", "/": "truediv"}


def _operator(op, reversed_=False):
    def method(self, other):
        if not isinstance(other, RealPUD) and not _shared.is_number(other):
            return NotImplemented
        a, b = (other, self) if reversed_ else (self, other)
        return _shared.combine(op, a, b, _precision.current(), operator=True)

    method.__name__ = f"__{'r' if reversed_ else ''}{_METHODS[op]}__"
    method.__doc__ = (f"dubrix.{_shared.NAMES[op]} at the current precision; operands that "
                      "share an input are one quantity.")
    return method


def _negative(self):
    """-x: every piece negated."""
    return _shared.negate(self)


def _getstate(self):
    # A pickled input keeps its token, so its copies stay one quantity with it.
    _shared.lineage(self)
    state = _RAW_GETSTATE(self)
    program = self.__dict__.get("_program", ())
    if any(step[0] == "map" for step in program):
        try:
            pickle.dumps(state[-1])
        except Exception:  # noqa: BLE001 - a function that does not pickle (a lambda)
            # The copy is a new input: its pieces, without how they were computed.
            return state[:-1] + ({"_token": _shared.new_token(), "_error": None},)
    return state


_RAW_GETSTATE = RealPUD.__getstate__

# The families: each carries its fit's proven distance from what it stands for (the
# certified twin's, whose pieces are the very same), from_percentiles is exactly the
# distribution it states; the functions whose results are reduced carry None.
_CERTIFIED_FAMILIES = ("normal", "lognormal", "exponential", "triangular", "pert", "beta",
                       "uniform", "truncated_normal", "from_quantiles", "from_samples")
_EXACT_FAMILIES = ("from_percentiles",)
_UNBOUNDED = ("prob_bound_interval", "from_template")

_RAW_NORMALIZED = RealPUD.normalized


def _normalized(self):
    result = _RAW_NORMALIZED(self)
    kept = self.total_probability() == 1.0
    bound = error_bound(self) if kept else None
    state = self.__dict__
    if "_program" in state:
        # The same quantity, rescaled: it keeps the inputs it came from.
        return _shared.mark_result(result, state["_program"], state["_inputs"], bound,
                                   _shared.integrated_of(self) if kept else math.inf)
    if kept:
        _shared.lineage(self)  # gives an input its token
        result.__dict__.update(_token=state["_token"], _error=bound,
                               _integrated=_shared.integrated_of(self))
        return result
    # A caller's own pieces rescaled are exactly themselves. A family's stand for its
    # distribution: rescaling by 1/total moves the CDF by at most |1 - total|/total.
    bound = error_bound(self)
    if bound is not None and bound != 0.0:
        total = self.total_probability()
        bound = min(1.0, bound + abs(1.0 - total) / total * (1.0 + 1e-12)) if total > 0 else None
    return _shared.fresh_input(result, bound)


def _family(raw, certified=None, error=None):
    """raw as a family whose results are new inputs: with certified (the twin that
    returns (pieces, proven distance)) the bound is that distance, else `error`."""
    @functools.wraps(raw)
    def family(*args, **keywords):
        if certified is not None:
            value, bound = certified(*args, **keywords)
            return _shared.fresh_input(value, bound)
        return _shared.fresh_input(raw(*args, **keywords), error)

    return family


def install(namespace):
    """Puts the operators and properties on RealPUD and the wrapped families into
    `namespace` (the package's globals)."""
    for op, method in _METHODS.items():
        setattr(RealPUD, f"__{method}__", _operator(op))
        setattr(RealPUD, f"__r{method}__", _operator(op, reversed_=True))
    RealPUD.__neg__ = _negative
    RealPUD.__getstate__ = _getstate
    _normalized.__doc__ = _RAW_NORMALIZED.__doc__
    RealPUD.normalized = _normalized
    RealPUD.error_bound = property(_error_bound_property)
    RealPUD.cdf_bounds = _cdf_bounds
    RealPUD.quantile_bounds = _quantile_bounds
    certified = _dubrix._certified_families
    for name in _CERTIFIED_FAMILIES:
        namespace[name] = _family(getattr(_dubrix, name), getattr(certified, name))
    for name in _EXACT_FAMILIES:
        namespace[name] = _family(getattr(_dubrix, name), error=0.0)
    for name in _UNBOUNDED:
        if hasattr(_dubrix, name):
            namespace[name] = _family(getattr(_dubrix, name))
