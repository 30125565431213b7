"""The dependence= keyword of dubrix.add ... dubrix.minimum: operands joined by a
named dependence instead of independence, and bounds over every dependence (a PBox)."""

import math
import numbers

from . import _dubrix
from . import _program
from . import _shared
from .pbox import PBox

__all__ = ["gaussian", "GaussianCopula", "combine", "fold"]

_NATIVE = _dubrix._dependence
_NAMES = ("independent", "comonotone", "countermonotone", "unknown")
RealPUD = _dubrix.RealPUD

NOTE = """

dependence= joins the operands: "independent" (the default), "comonotone" (both
increasing functions of one uniform, Q_X(u) op Q_Y(u)), "countermonotone" (Q_X(u) op
Q_Y(1 - u)), dubrix.gaussian(rho) (the Gaussian copula of the normal scores'
correlation rho) or "unknown", which returns a dubrix.PBox: the bounds over every
joint distribution with these marginals, at `pieces` quantile levels (a PBox operand
composes; a RealPUD is the p-box of itself). A named dependence gives a result with
the library's error bound under exact=True. That result is a new input which
remembers what it was joined from: combining it with x or y again (or with another
result joined from one of them) raises ValueError, since how they depend on each
other is not known. Operands that share an input are already one joint quantity: a
dependence other than "independent" for them raises ValueError, as does an unknown
name; a PBox operand under another dependence raises TypeError."""


class GaussianCopula:
    """The Gaussian copula of correlation rho (of the normal scores), made by
    dubrix.gaussian(rho). gaussian(1) is comonotone, gaussian(-1) countermonotone and
    gaussian(0) independent."""

    __slots__ = ("_rho",)

    def __init__(self, rho):
        if isinstance(rho, bool) or not isinstance(rho, numbers.Real):
            raise TypeError(f"Dubrix: gaussian: rho {rho!r} is not a number")
        value = float(rho)
        if not -1.0 <= value <= 1.0:  # NaN fails too
            raise ValueError(f"Dubrix: gaussian: rho {value!r} is not in [-1, 1]")
        self._rho = value

    @property
    def rho(self):
        return self._rho

    def __eq__(self, other):
        return isinstance(other, GaussianCopula) and other._rho == self._rho

    def __hash__(self):
        return hash(("gaussian", self._rho))

    def __repr__(self):
        return f"dubrix.gaussian({self._rho!r})"

    def __reduce__(self):
        return (GaussianCopula, (self._rho,))


def gaussian(rho):
    """The Gaussian copula with correlation rho in [-1, 1] (of the normal scores), for
    dependence=: dubrix.add(x, y, dependence=dubrix.gaussian(0.6)). ValueError for a
    rho outside [-1, 1] or NaN, TypeError for one that is not a number."""
    return GaussianCopula(rho)


def parse(dependence, operation):
    """(kind, rho) of a dependence= value; ValueError for an unknown name."""
    if isinstance(dependence, GaussianCopula):
        return "gaussian", dependence.rho
    if isinstance(dependence, str):
        if dependence in _NAMES:
            return dependence, 0.0
        raise ValueError(f"Dubrix: {operation}: unknown dependence {dependence!r} (one of "
                         f"{', '.join(map(repr, _NAMES))} or dubrix.gaussian(rho))")
    raise TypeError(f"Dubrix: {operation}: dependence {dependence!r} is neither a name nor "
                    "dubrix.gaussian(rho)")


def _as_pbox(x, operation):
    if isinstance(x, PBox):
        return x.left, x.right
    if isinstance(x, RealPUD):
        return x, x
    if _shared.is_number(x) and math.isfinite(float(x)):
        point = RealPUD(float(x))
        return point, point
    raise TypeError(f"Dubrix: {operation}: an operand is a {type(x).__name__}, neither a "
                    "PBox, a RealPUD nor a finite number")


def _unknown(op, a, b, precision):
    name = _shared.NAMES[op]
    left, right = _NATIVE["unknown"][name](*_as_pbox(a, name), *_as_pbox(b, name), **precision)
    return PBox._trusted(left, right)


def combine(op, a, b, precision, dependence):
    """a op b under `dependence` at `precision` (a whole precision dict)."""
    name = _shared.NAMES[op]
    kind, rho = parse(dependence, name)
    if kind == "unknown":
        return _unknown(op, a, b, precision)
    if isinstance(a, PBox) or isinstance(b, PBox):
        raise TypeError(f"Dubrix: {name}: a PBox operand needs dependence=\"unknown\", "
                        f"not {dependence!r}")
    if kind == "independent" or not (isinstance(a, RealPUD) and isinstance(b, RealPUD)):
        # A number is a single point, joined to anything the same way under every
        # dependence.
        return _shared.combine(op, a, b, precision)
    _, inputs_a = _shared.lineage(a)
    _, inputs_b = _shared.lineage(b)
    _shared.check_not_joined(op, inputs_a, inputs_b)
    if not inputs_a.keys().isdisjoint(inputs_b.keys()):
        raise ValueError(f"Dubrix: {name}: the operands share an input, so their joint "
                         f"distribution is fixed by it; dependence={dependence!r} cannot "
                         "be honoured (leave dependence out)")
    if precision["exact"]:
        error_a, error_b = _shared.bound_of(a), _shared.bound_of(b)
        value, error = _NATIVE["certified"][name](a, error_a or 0.0, b, error_b or 0.0, kind,
                                                  rho, **precision)
        if error_a is None or error_b is None:
            error = None
    else:
        value, error = _NATIVE["coupled"][name](a, b, kind, rho, **precision), None
    return _shared.mark_joined(_shared.fresh_input(value, error), inputs_a, inputs_b)


def fold(op, xs, precision, dependence):
    """xs combined left to right under `dependence`. Comonotone operands stay
    comonotone with each partial result and bounds stay true, so those fold; a
    pairwise countermonotone or copula dependence of three or more does not say
    how the third is joined to the first two: ValueError."""
    name = _shared.NAMES[op]
    kind, _ = parse(dependence, name)
    if len(xs) > 2 and kind not in ("independent", "comonotone", "unknown"):
        raise ValueError(f"Dubrix: {name}: dependence={dependence!r} joins two operands, "
                         f"not {len(xs)}")
    result = xs[0]
    for x in xs[1:]:
        result = combine(op, result, x, precision, dependence)
    return result


def parse_named(text, operation):
    """A dependence written as text, as the command line takes it: a name or
    gaussian(rho). ValueError for anything else."""
    text = text.strip()
    if text.startswith("gaussian(") and text.endswith(")"):
        try:
            rho = float(text[len("gaussian("):-1])
        except ValueError:
            raise ValueError(f"Dubrix: {operation}: {text!r}: rho is not a number") from None
        return gaussian(rho)
    parse(text, operation)
    return text


def evaluate_pair(program, values, precision, pair, dependence):
    """The value of `program` (expression.parse's postfix steps over `values`) with
    the one operation that combines the names `pair` joined by `dependence`, every
    other as dubrix.add ... combine it. With "unknown", each operation that takes the
    resulting p-box bounds over every dependence too, so the answer stays a true
    enclosure. ValueError when the program cannot honour the pair: the two names are
    not the direct operands of one operation, or either is used elsewhere too."""
    first, second = pair
    if first == second:
        raise ValueError(f"--dependence {first},{second}: a name is one quantity; give two "
                         "different names")
    counts = {}
    for step in program:
        if step[0] == "name":
            counts[step[1]] = counts.get(step[1], 0) + 1
    for name in pair:
        if counts.get(name, 0) != 1:
            used = counts.get(name, 0)
            raise ValueError(f"--dependence {first},{second}: {name} is used {used} times in "
                             "the expression, not once")
    if not _combines_directly(program, pair):
        raise ValueError(f"--dependence {first},{second}: no operation of the expression "
                         f"combines {first} with {second} directly")
    # Each value goes with the name it is when it is a bare name.
    def leaf(step):
        return (values[step[1]], step[1]) if step[0] == "name" else (step[1], None)

    def binary(kind, a_named, b_named):
        (a, name_a), (b, name_b) = a_named, b_named
        if {name_a, name_b} == {first, second}:
            return combine(kind, a, b, precision, dependence), None
        if isinstance(a, PBox) or isinstance(b, PBox):
            return combine(kind, a, b, precision, "unknown"), None
        if isinstance(a, float) and isinstance(b, float):
            return _shared.plain(kind, a, b), None
        return _shared.combine(kind, a, b, precision), None

    return _program.run(program, leaf, lambda v: (_negated(v[0]), None), binary)[0]


def _combines_directly(program, pair):
    """Whether one binary step of `program` has the two names of `pair` as its
    operands, as they are (not negated, not inside another operation)."""
    found = []

    def binary(kind, a, b):
        if {a, b} == set(pair):
            found.append(kind)

    _program.run(program, lambda step: step[1] if step[0] == "name" else None,
                 lambda v: None, binary)
    return bool(found)


def _negated(v):
    if isinstance(v, PBox):
        # -X of the band: the right bound negated is the new left.
        return PBox._trusted(_shared.RAW_NEGATE(v.right), _shared.RAW_NEGATE(v.left))
    if isinstance(v, RealPUD):
        return _shared.negate(v)
    return -v
