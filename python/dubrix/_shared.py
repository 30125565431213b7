"""Shared inputs: a distribution used twice in one computation is one quantity.

Every RealPUD that no operation of this package produced (a constructor's, a family's,
from_xml's) is an input, with a token that names it across copies and pickles. A
result remembers how it was computed from its inputs, as a postfix program over their
tokens. An operation whose operands have no input in common combines them as
independent distributions, in the library. When they share one:

- an expression of one input X is a function of X: an affine one (x + x, x - x,
  3 * x - 1) is computed exactly from X's pieces; another goes through dubrix.map,
  once per stretch on which it is monotone;
- an expression of several inputs is conditioned on those it uses more than once:
  each of them is cut into cells of equal probability (the two outer ones halved
  again towards the tails), the rest is evaluated with every such input at its mean
  within the cell, each cell's pieces widened by how far they move across the cell,
  and the results are mixed by the cells' probabilities. The cells are doubled until
  two successive mixtures are within the precision's target (1e-4 without one) on a
  grid. Such a result carries no proven bound (error_bound None).

Within one conditioned evaluation, a part of the expression that does not depend on
the conditioned inputs once they are numbers (price - cost in
units*price - units*cost = units*(price - cost)) is computed once and then only
scaled and shifted cell by cell, all cells in one run over arrays.
"""

import itertools
import math
import os

import numpy as np

from . import _dubrix
from . import _precision
from . import _program

__all__ = ["combine", "negate", "lineage", "dependent", "dependent_result", "mark_result",
           "bound_of", "MAX_CELLS", "MAX_WORK"]

RealPUD = _dubrix.RealPUD

# The library's operators and functions, before this package wraps them.
RAW = {"+": _dubrix.add, "-": _dubrix.subtract, "*": _dubrix.multiply, "/": _dubrix.divide,
       "max": _dubrix.maximum, "min": _dubrix.minimum}
RAW_OPERATOR = {"+": RealPUD.__add__, "-": RealPUD.__sub__, "*": RealPUD.__mul__,
                "/": RealPUD.__truediv__}
RAW_REVERSED = {"+": RealPUD.__radd__, "-": RealPUD.__rsub__, "*": RealPUD.__rmul__,
                "/": RealPUD.__rtruediv__}
RAW_NEGATE = RealPUD.__neg__
CERTIFIED = _dubrix._certified
NAMES = {"+": "add", "-": "subtract", "*": "multiply", "/": "divide", "max": "maximum",
         "min": "minimum"}

# The most cells a conditioned evaluation uses (the product over its conditioned
# inputs), and the most program steps times cells one refinement may run. An
# expression that would need more at its first refinement is refused.
MAX_CELLS = 4096
MAX_WORK = 2_000_000
_FIRST_CELLS = 16           # per conditioned input, for one input
_FIRST_CELLS_SEVERAL = 8    # per conditioned input, for two or more
_DEFAULT_TOLERANCE = 1e-4   # when the precision has no target
_SMALLEST_TAIL = 1e-7       # the least probability of an outer cell
_PROBES = 4001              # the grid two refinements are compared on, across the
                            # first one's support and an eighth of it either side
# A mixture beyond this many pieces is first merged to it by the conserving
# reduction (a sort and a sweep, its distance far below the tolerance), so that the
# exact reduction reads fewer pieces.
_PRE_REDUCTION_PIECES = 1024


def new_token():
    return int.from_bytes(os.urandom(16), "little")


def is_number(value):
    """What the library takes as a number: an int, a float or a NumPy number."""
    return isinstance(value, (int, float, np.number, np.bool_))


def _as_float(number):
    try:
        return float(number)
    except OverflowError:
        return math.inf


def lineage(x):
    """(program, inputs) of a RealPUD or a number; an untracked RealPUD becomes an
    input here."""
    if not isinstance(x, RealPUD):
        return (("num", float(x)),), {}
    state = x.__dict__
    program = state.get("_program")
    if program is not None:
        return program, state["_inputs"]
    token = state.get("_token")
    if token is None:
        # setdefault: two threads naming the same input at once agree on one token.
        token = state.setdefault("_token", new_token())
    return (("in", token),), {token: x}


def bound_of(x):
    """x's error bound: its own, 0 for an input made from its pieces, None for a
    result whose bound was not computed."""
    state = x.__dict__
    if "_error" in state:
        return state["_error"]
    return None if "_program" in state else 0.0


def integrated_of(x):
    """x's integrated error (how far the integral of its CDF's error can wander, which
    a sum with a smooth exact operand turns into a tighter bound): infinity where not
    known, as for every state pickled before it was kept."""
    return x.__dict__.get("_integrated", math.inf)


def mark_result(value, program, inputs, error=None, integrated=math.inf):
    if any(value is x for x in inputs.values()):
        # An expression that comes out as one of its inputs ((a + b) - a is b) is a
        # new object: marking the input itself would take its identity and bound.
        value = RealPUD(value.lows, value.highs, value.probs, unknown=value.unknown)
    state = value.__dict__
    state["_program"] = program
    state["_inputs"] = inputs
    state["_error"] = error
    state["_integrated"] = integrated
    return value


def fresh_input(value, error=0.0, integrated=math.inf):
    """value as a new input of its own (its lineage, if any, forgotten)."""
    state = value.__dict__
    state.clear()
    state["_token"] = new_token()
    state["_error"] = error
    state["_integrated"] = integrated
    return value


def _raw_combine(op, a, b, precision, operator=False):
    """(a op b, its error bound, its integrated error) for operands without a shared
    input."""
    if precision["exact"]:
        return _certified_combine(op, a, b, precision)
    # The operators keep their own messages; their bits are the functions' at the
    # operators' rule either way.
    if operator and precision == _precision.OPERATORS_RULE:
        if isinstance(a, RealPUD):
            return RAW_OPERATOR[op](a, b if isinstance(b, RealPUD) else float(b)), None, math.inf
        return RAW_REVERSED[op](b, float(a)), None, math.inf
    return RAW[op](a, b, **precision), None, math.inf


def _certified_combine(op, a, b, precision):
    number_a, number_b = not isinstance(a, RealPUD), not isinstance(b, RealPUD)
    if (op in ("+", "-", "*") and (number_a or number_b)) or (op == "/" and number_b):
        # A shift or a scale by a number is exact and keeps the distance it had; the
        # integral of the error scales with the positions. The library's number path
        # checks it (a bound taken to infinity is refused).
        value = RAW[op](a, b, **_precision.OPERATORS_RULE)
        x, number = (b, a) if number_a else (a, b)
        integrated = integrated_of(x)
        scale = abs(_as_float(number))
        if op == "*":
            integrated = integrated * scale if math.isfinite(integrated) else math.inf
        elif op == "/":
            integrated = integrated / scale if math.isfinite(integrated) else math.inf
        return value, bound_of(x), (integrated if math.isfinite(integrated) else math.inf)
    error_a = 0.0 if number_a else bound_of(a)
    error_b = 0.0 if number_b else bound_of(b)
    value, error, integrated = CERTIFIED[NAMES[op]](
        a, error_a or 0.0, b, error_b or 0.0, **precision,
        x_integrated=math.inf if number_a else integrated_of(a),
        y_integrated=math.inf if number_b else integrated_of(b))
    if error_a is None or error_b is None:
        return value, None, math.inf
    return value, error, integrated


def combine(op, a, b, precision, operator=False):
    """a op b at `precision` (a whole precision dict), as one quantity where a and b
    share inputs; `operator`: called by x op y. TypeError for an operand that is
    neither a RealPUD nor a number."""
    if not all(isinstance(v, RealPUD) or is_number(v) for v in (a, b)):
        return RAW[op](a, b, **precision)  # the library names the operand's type
    if not isinstance(a, RealPUD) and not isinstance(b, RealPUD):
        return RAW[op](a, b, **precision)
    number = b if isinstance(a, RealPUD) else a
    if not isinstance(number, RealPUD) and not math.isfinite(_as_float(number)):
        return RAW[op](a, b, **precision)  # the library names a number it cannot take
    program_a, inputs_a = lineage(a)
    program_b, inputs_b = lineage(b)
    check_not_joined(op, inputs_a, inputs_b)
    program = program_a + program_b + ((op,),)
    if not inputs_a.keys().isdisjoint(inputs_b.keys()):
        return dependent_result(program, {**inputs_a, **inputs_b}, precision)
    value, error, integrated = _raw_combine(op, a, b, precision, operator)
    return mark_result(value, program, {**inputs_a, **inputs_b}, error, integrated)


# Whether any result of a named dependence exists yet: until one does, no operand can
# have been joined to another and the check below costs nothing.
_JOINED = [False]


def mark_joined(value, inputs_a, inputs_b):
    """value, a result of operands joined by a named dependence, as a new input that
    remembers the inputs it was joined from."""
    joined = set(inputs_a) | set(inputs_b)
    for x in (*inputs_a.values(), *inputs_b.values()):
        joined.update(x.__dict__.get("_joined_from", ()))
    value.__dict__["_joined_from"] = frozenset(joined)
    _JOINED[0] = True
    return value


def check_not_joined(op, inputs_a, inputs_b):
    """ValueError when an operand holds a result joined under a named dependence from
    an input the other operand also uses (directly or through another such result):
    how the two are joined is then neither independence nor the shared-input rule."""
    if not _JOINED[0]:
        return

    def joined(inputs, other):
        found = set()
        for token, x in inputs.items():
            if token not in other:
                found.update(x.__dict__.get("_joined_from", ()))
        return found

    joined_a, joined_b = joined(inputs_a, inputs_b), joined(inputs_b, inputs_a)
    if joined_a & (inputs_b.keys() | joined_b) or joined_b & inputs_a.keys():
        raise ValueError(f"Dubrix: {NAMES[op]}: an operand was joined under a named "
                         "dependence with an input the other operand uses, so how the two "
                         "depend on each other is not known")


def dependent_result(program, inputs, precision):
    """dependent(...) marked as the result of `program`, with its error bound."""
    value, error = dependent(program, inputs, precision)
    return mark_result(value, program, inputs, error)


def negate(x):
    program, inputs = lineage(x)
    return mark_result(RAW_NEGATE(x), program + (("neg",),), inputs, bound_of(x),
                       integrated_of(x))


def dependent(program, inputs, precision):
    """(the value of `program` over `inputs`, every token one quantity however often
    it occurs, and its error bound or None). ValueError when the conditioning would
    be beyond the stated size."""
    if any(x.unknown for x in inputs.values()):
        return _independent(program, inputs, precision), None
    counts = {}
    for step in program:
        if step[0] == "in":
            counts[step[1]] = counts.get(step[1], 0) + 1
    repeated = [token for token, n in counts.items() if n > 1]
    if not repeated:
        return _independent(program, inputs, precision), None
    if len(inputs) == 1:
        return _function_of_one(program, next(iter(inputs.values())), precision)
    return _conditioned(program, inputs, repeated, precision), None


def _independent(program, inputs, precision):
    def negate(v):
        return RAW_NEGATE(v) if isinstance(v, RealPUD) else -v

    def mapped_one(f, v):
        return _dubrix.map(v, f, **precision) if isinstance(v, RealPUD) else float(f(v))

    def binary(op, a, b):
        if isinstance(a, RealPUD) or isinstance(b, RealPUD):
            return RAW[op](a, b, **precision)
        return plain(op, a, b)

    value = _program.run(program, lambda step: inputs[step[1]] if step[0] == "in" else step[1],
                         negate, binary, mapped_one)
    return value if isinstance(value, RealPUD) else RealPUD(value)


def plain(op, a, b):
    """a op b of two numbers, or of NumPy arrays of them (one per cell)."""
    if op == "+":
        return a + b
    if op == "-":
        return a - b
    if op == "*":
        return a * b
    if op == "/":
        if np.ndim(b):
            if np.any(b == 0.0):
                raise ValueError("Dubrix: divide: division by zero")
        elif b == 0.0:
            raise ValueError(f"Dubrix: divide: division of {a:g} by zero")
        return a / b
    if np.ndim(a) or np.ndim(b):
        return np.maximum(a, b) if op == "max" else np.minimum(a, b)
    return max(a, b) if op == "max" else min(a, b)


class _PerCell(Exception):
    """Raised by a run over all cells at once where the cells need different work."""


def _all(condition):
    return bool(np.all(condition))


# -- one input ------------------------------------------------------------------------

class _NotAffine(Exception):
    """Raised by the affine reading of a program that is not a * X + b."""


def _affine(program):
    """(a, b) when the program is a * X + b, else None."""
    def leaf(step):
        return (1.0, 0.0) if step[0] == "in" else step[1]

    def negate(v):
        return (-v[0], -v[1]) if isinstance(v, tuple) else -v

    def not_affine(f, v):
        raise _NotAffine

    def binary(kind, a, b):
        if not isinstance(a, tuple) and not isinstance(b, tuple):
            return plain(kind, a, b)
        if kind in ("+", "-"):
            sign = 1.0 if kind == "+" else -1.0
            a = a if isinstance(a, tuple) else (0.0, a)
            b = b if isinstance(b, tuple) else (0.0, b)
            return (a[0] + sign * b[0], a[1] + sign * b[1])
        if kind == "*" and not (isinstance(a, tuple) and isinstance(b, tuple)):
            c, v = (a, b) if not isinstance(a, tuple) else (b, a)
            return (v[0] * c, v[1] * c)
        if kind == "/" and not isinstance(b, tuple):
            if b == 0.0:
                raise ValueError("Dubrix: divide: division by zero")
            return (a[0] / b, a[1] / b)
        if kind in ("max", "min") and a == b:
            return a
        raise _NotAffine

    try:
        value = _program.run(program, leaf, negate, binary, not_affine)
    except _NotAffine:
        return None
    return value if isinstance(value, tuple) else (0.0, value)


def _divide(a, b):
    if b == 0.0:
        return math.nan if a == 0.0 else math.copysign(math.inf, a)
    return a / b


# The longest program compiled to one Python expression (the compiler limits nesting).
_COMPILED_STEPS = 64


def _scalar_function(program):
    """The program as a function of its one input on floats, in plain Python: the
    library calls it many times, so a short program is compiled to one expression.
    The text is built from this package's own steps (numbers by repr, functions by
    name in a namespace of their own), never from a caller's text. A division by 0
    gives inf or nan, which the library refuses naming the position."""
    if len(program) <= _COMPILED_STEPS:
        namespace = {"_divide": _divide, "_max": max, "_min": min}

        def source_of_map(f, v):
            name = f"_f{len(namespace)}"
            namespace[name] = f
            return f"float({name}({v}))"

        def source_of_binary(kind, a, b):
            if kind in ("+", "-", "*"):
                return f"({a} {kind} {b})"
            return f"_{'divide' if kind == '/' else kind}({a}, {b})"

        source = _program.run(
            program, lambda step: "t" if step[0] == "in" else f"({float(step[1])!r})",
            lambda v: f"(-{v})", source_of_binary, source_of_map)
        return eval(f"lambda t: {source}", {"__builtins__": {"float": float}, **namespace})

    binary = {"+": float.__add__, "-": float.__sub__, "*": float.__mul__, "/": _divide,
              "max": max, "min": min}

    def f(t):
        return _program.run(program, lambda step: t if step[0] == "in" else step[1],
                            lambda v: -v, lambda kind, a, b: binary[kind](a, b),
                            lambda g, v: float(g(v)))

    return f


def mapped(f, values):
    """f at a number or elementwise over an array (f itself may take floats only)."""
    if not np.ndim(values):
        return float(f(float(values)))
    try:
        result = np.asarray(f(values), dtype=float)
        if result.shape == np.shape(values):
            return result
    except Exception:  # noqa: BLE001 - a function of floats only: call it elementwise
        pass
    return np.array([float(f(float(v))) for v in np.ravel(values)]).reshape(np.shape(values))


def _function_of_one(program, x, precision):
    """(f(x), its bound) for the program as a function f of its one input x."""
    affine = _affine(program)
    if affine is not None:
        # An affine map moves the CDF without changing its distance from the exact one.
        a, b = affine
        if not (math.isfinite(a) and math.isfinite(b)):
            raise OverflowError("Dubrix: evaluate: a coefficient of the expression passes "
                                "the largest double")
        if a == 0.0:
            return RealPUD([b], [b], [float(np.sum(x.probs))]), bound_of(x)
        value = RAW_OPERATOR["+"](RAW_OPERATOR["*"](x, a), b)
        if not (np.all(np.isfinite(value.lows)) and np.all(np.isfinite(value.highs))):
            raise OverflowError("Dubrix: evaluate: a value of the expression passes the "
                                "largest double")
        return value, bound_of(x)
    # The library finds the stretches on which f is monotone.
    return map_with_bound(x, _scalar_function(program), precision)


def map_with_bound(x, f, precision):
    """(the distribution of f(x), its bound: None unless exact)."""
    return map_with_integrated(x, f, precision)[:2]


def map_with_integrated(x, f, precision):
    """(the distribution of f(x), its bound: None unless exact, its integrated error)."""
    if not precision["exact"]:
        return _dubrix.map(x, f, **precision), None, math.inf
    bound = bound_of(x)
    value, error, integrated = CERTIFIED["map"](x, bound or 0.0, f, **precision,
                                                x_integrated=integrated_of(x))
    if bound is None:
        return value, None, math.inf
    return value, error, integrated


# -- several inputs -------------------------------------------------------------------

def _outer_levels(n, tail):
    levels = []
    level = 1.0 / n
    while level / 2.0 >= tail:
        level /= 2.0
        levels.append(level)
    return levels


def _cell_count(n, tail, k):
    """The cells of k conditioned inputs cut into n inner cells each."""
    return (n + 2 * len(_outer_levels(n, tail))) ** k


def _cells(x, n, tail):
    """n cells of equal probability of x, the two outer ones halved again and again
    down to a probability of `tail`: the mean of x within each, its probability and
    its ends. An outer cell's values are spread far from its mean, so it is kept
    small; the inner ones converge fast."""
    lows, highs, probs = x.lows, x.highs, x.probs
    keep = probs > 0
    lows, highs, probs = lows[keep], highs[keep], probs[keep]
    outer = np.array(_outer_levels(n, tail)[::-1])
    levels = np.concatenate([outer, np.arange(1, n) / n, 1.0 - outer[::-1]])
    edges = np.asarray(x.quantile(levels), dtype=float)
    width = highs - lows
    safe = np.where(width > 0, width, 1.0)[None, :]
    t = edges[:, None]
    s = np.clip(t, lows[None, :], highs[None, :])
    spread = width[None, :] > 0
    cdf = np.where(spread, probs * (s - lows) / safe, probs * (t >= lows))
    moment = np.where(spread, probs * (s - lows) * (s + lows) / (2.0 * safe),
                      probs * lows * (t >= lows))
    total = np.concatenate([[0.0], cdf.sum(axis=1), [probs.sum()]])
    first = np.concatenate([[0.0], moment.sum(axis=1), [np.sum(probs * (lows + highs) / 2.0)]])
    weights = np.diff(total)
    means = np.diff(first)
    bounds = np.concatenate([[lows.min()], edges, [highs.max()]])
    good = weights > 0
    lower, upper = bounds[:-1][good], bounds[1:][good]
    points = np.clip(means[good] / weights[good], lower, upper)
    return points, weights[good], lower, upper


class _Affine:
    """scale * base + shift, base a distribution that does not depend on the cell;
    key names base when it is the same in every cell (None otherwise)."""
    __slots__ = ("scale", "shift", "base", "key")

    def __init__(self, scale, shift, base, key):
        self.scale, self.shift, self.base, self.key = scale, shift, base, key


class _Evaluator:
    def __init__(self, program, inputs, precision):
        self.program = program
        self.inputs = inputs
        self.precision = precision
        self.keys = {}      # a description of a base -> its small int key
        self.bases = {}     # key -> the base distribution
        self.arrays = {}    # key -> (lows, highs, probs) of the base

    def key(self, description):
        key = self.keys.get(description)
        if key is None:
            key = self.keys[description] = len(self.keys)
        return key

    def combined(self, op, a, b):
        """a.base op b.base, computed once when both bases are the same in every cell."""
        if a.key is None or b.key is None:
            return RAW[op](a.base, b.base, **self.precision), None
        key = self.key((op, a.key, b.key))
        base = self.bases.get(key)
        if base is None:
            base = self.bases[key] = RAW[op](a.base, b.base, **self.precision)
        return base, key

    def materialised(self, v):
        if np.ndim(v.scale) or np.ndim(v.shift):
            raise _PerCell
        if v.scale == 1.0 and v.shift == 0.0:
            return v.base
        return RAW_OPERATOR["+"](RAW_OPERATOR["*"](v.base, v.scale), v.shift)

    def run(self, numbers_of):
        def leaf(step):
            if step[0] == "num":
                return step[1]
            token = step[1]
            if token in numbers_of:
                return numbers_of[token]
            key = self.key(("in", token))
            self.bases[key] = self.inputs[token]
            return _Affine(1.0, 0.0, self.inputs[token], key)

        def negate(v):
            return -v if not isinstance(v, _Affine) else _Affine(-v.scale, -v.shift, v.base,
                                                                 v.key)

        return _program.run(self.program, leaf, negate, self.binary, self.mapped)

    def mapped(self, f, v):
        if not isinstance(v, _Affine):
            return mapped(f, v)
        if v.key is not None and _all(v.scale == 1.0) and _all(v.shift == 0.0):
            # The same base in every cell: mapped once.
            key = self.key(("map", id(f), v.key))
            base = self.bases.get(key)
            if base is None:
                base = self.bases[key] = _dubrix.map(v.base, f, **self.precision)
            return _Affine(1.0, 0.0, base, key)
        return _Affine(1.0, 0.0, _dubrix.map(self.materialised(v), f, **self.precision), None)

    def binary(self, op, a, b):
        # Numbers past the doubles would turn into NaN scales and empty cells further
        # on, and NumPy would warn on the way: the operation that overflows says so.
        with np.errstate(all="ignore"):
            result = self._binary(op, a, b)
        parts = (result.scale, result.shift) if isinstance(result, _Affine) else (result,)
        if not all(np.all(np.isfinite(p)) for p in parts):
            raise OverflowError(f"Dubrix: {NAMES[op]}: a value of the expression passes the "
                                "largest double")
        return result

    def _binary(self, op, a, b):
        fa, fb = not isinstance(a, _Affine), not isinstance(b, _Affine)
        if fa and fb:
            return plain(op, a, b)
        if op in ("+", "-"):
            sign = 1.0 if op == "+" else -1.0
            if fb:
                return _Affine(a.scale, a.shift + sign * b, a.base, a.key)
            if fa:
                return _Affine(sign * b.scale, a + sign * b.shift, b.base, b.key)
            scale_b = sign * b.scale
            if _all(scale_b == a.scale) or _all(scale_b == -a.scale):
                base, key = self.combined("+" if _all(scale_b == a.scale) else "-", a, b)
                return _Affine(a.scale, a.shift + sign * b.shift, base, key)
        elif op == "*":
            if fb or fa:
                c, v = (b, a) if fb else (a, b)
                return _Affine(v.scale * c, v.shift * c, v.base, v.key)
            if _all(a.shift == 0.0) and _all(b.shift == 0.0):
                base, key = self.combined("*", a, b)
                return _Affine(a.scale * b.scale, 0.0, base, key)
        elif op == "/":
            if fb:
                if _all(b != 0.0):
                    return _Affine(a.scale / b, a.shift / b, a.base, a.key)
                raise ValueError("Dubrix: divide: division by zero")
            if not fa and _all(a.shift == 0.0) and _all(b.shift == 0.0) and _all(b.scale != 0.0):
                base, key = self.combined("/", a, b)
                return _Affine(a.scale / b.scale, 0.0, base, key)
        elif not fa and not fb and _all(a.scale == b.scale) and _all(a.shift == b.shift) and (
                _all(a.scale > 0) or _all(a.scale < 0)):
            same = op if _all(a.scale > 0) else ("min" if op == "max" else "max")
            base, key = self.combined(same, a, b)
            return _Affine(a.scale, a.shift, base, key)
        if np.ndim(a) or np.ndim(b):
            raise _PerCell
        left = a if fa else self.materialised(a)
        right = b if fb else self.materialised(b)
        return _Affine(1.0, 0.0, RAW[op](left, right, **self.precision), None)

    def pieces(self, v, weight, moves=()):
        """The pieces of v with their probabilities times weight, each widened by how
        far its ends move across the cell: `moves` holds, per conditioned input, the
        change of v's (scale, shift) from the cell's lower end to its upper end."""
        if not isinstance(v, _Affine):
            v = _Affine(0.0, v, _POINT, _POINT_KEY)
        arrays = self.arrays.get(v.key) if v.key is not None else None
        if arrays is None:
            arrays = (v.base.lows, v.base.highs, v.base.probs)
            if v.key is not None:
                self.arrays[v.key] = arrays
        lows, highs, probs = arrays
        a, b = lows * v.scale + v.shift, highs * v.scale + v.shift
        if v.scale < 0:
            a, b = b, a
        if moves:
            width = np.zeros_like(a)
            for d_scale, d_shift in moves:
                width += np.maximum(np.abs(lows * d_scale + d_shift),
                                    np.abs(highs * d_scale + d_shift))
            a, b = a - width / 2.0, b + width / 2.0
        return a, b, probs * weight


def _conditioned(program, inputs, repeated, precision):
    k = len(repeated)
    per_input = _FIRST_CELLS if k == 1 else _FIRST_CELLS_SEVERAL
    tolerance = precision["target"] if precision["target"] > 0 else _DEFAULT_TOLERANCE
    tail = max(tolerance / 4.0, _SMALLEST_TAIL)
    # With three or four such inputs the outer cells stay coarser, so that the first
    # refinement fits.
    while _cell_count(per_input, tail, k) > MAX_CELLS and _outer_levels(per_input, tail):
        tail *= 2.0
    first = _cell_count(per_input, tail, k)
    if first > MAX_CELLS or first * len(program) > MAX_WORK:
        raise ValueError(
            f"Dubrix: shared inputs: the expression uses {k} inputs more than once; "
            f"conditioning on them takes at least {first} cells of "
            f"{len(program)} steps, beyond the {MAX_CELLS} cells and {MAX_WORK} steps "
            "this package runs (use dubrix.iid for copies meant to be independent)")
    evaluator = _Evaluator(program, inputs, precision)
    previous = grid = None
    while True:
        mixture = _mixture(evaluator, [inputs[t] for t in repeated], repeated, per_input, tail)
        if isinstance(mixture, _Affine):  # every cell gave the same: (a + b) - a is b
            return evaluator.materialised(mixture)
        if grid is None:
            lo, hi = mixture.lows.min(), mixture.highs.max()
            grid = np.linspace(lo - (hi - lo) / 8.0, hi + (hi - lo) / 8.0, _PROBES)
        cdf = _mixture_cdf(mixture, grid)
        # The stopping rule compares two refinements on the grid; it is not a bound.
        if previous is not None and np.max(np.abs(cdf - previous)) <= tolerance:
            break
        following = _cell_count(2 * per_input, tail, k)
        if following > MAX_CELLS or following * len(program) > MAX_WORK:
            break
        previous = cdf
        per_input *= 2
    mixture = mixture.distribution()
    if precision["exact"] and len(mixture) > _PRE_REDUCTION_PIECES:
        mixture = _dubrix.reduce(mixture, pieces=_PRE_REDUCTION_PIECES, conserve=True)
    return _dubrix.reduce(mixture, **{**precision, "conserve": True})


class _Pieces:
    """A mixture's pieces as arrays: a refinement that the next one replaces is only
    read on the grid, so it never becomes a RealPUD."""
    __slots__ = ("lows", "highs", "probs")

    def __init__(self, lows, highs, probs):
        self.lows, self.highs, self.probs = lows, highs, probs

    def distribution(self):
        return RealPUD(self.lows, self.highs, self.probs)


def _mixture(evaluator, conditioned, tokens, per_input, tail):
    cells = [_cells(x, per_input, tail) for x in conditioned]
    try:
        return _mixture_at_once(evaluator, tokens, cells)
    except _PerCell:
        return _mixture_per_cell(evaluator, tokens, cells)


def _mixture_at_once(evaluator, tokens, cells):
    """The mixture with every cell in one run over arrays: the cells differ only in
    their numbers, so the bases are the same in every cell."""
    grids = np.meshgrid(*[c[0] for c in cells], indexing="ij")
    numbers_of = {t: g.ravel() for t, g in zip(tokens, grids)}
    weights = np.prod(np.meshgrid(*[c[1] for c in cells], indexing="ij"), axis=0).ravel()
    count = weights.size
    value = _as_affine(evaluator.run(numbers_of))
    if value.key is None:
        raise _PerCell
    moves = []
    for d, token in enumerate(tokens):
        ends = []
        for side in (2, 3):
            moved = dict(numbers_of)
            moved[token] = np.meshgrid(*[c[side] if j == d else c[0] for j, c in enumerate(cells)],
                                       indexing="ij")[d].ravel()
            v = _as_affine(evaluator.run(moved))
            if v.key != value.key:
                raise _PerCell
            ends.append(v)
        move = (np.broadcast_to(ends[1].scale - ends[0].scale, (count,)),
                np.broadcast_to(ends[1].shift - ends[0].shift, (count,)))
        if not (np.all(np.isfinite(move[0])) and np.all(np.isfinite(move[1]))):
            raise _PerCell
        moves.append(move)
    scale = np.broadcast_to(np.asarray(value.scale, dtype=float), (count,))
    shift = np.broadcast_to(np.asarray(value.shift, dtype=float), (count,))
    if value.key >= 0 and np.all(scale == scale[0]) and np.all(shift == shift[0]) and \
            all(not np.any(m[0]) and not np.any(m[1]) for m in moves):
        return _Affine(float(scale[0]), float(shift[0]), value.base, value.key)
    arrays = evaluator.arrays.get(value.key)
    if arrays is None:
        arrays = evaluator.arrays[value.key] = (value.base.lows, value.base.highs,
                                                value.base.probs)
    lows, highs, probs = arrays
    # Cells times pieces can be 10^5 values an array. Each new array of that size is
    # fresh memory the allocator maps and the kernel faults in page by page, which
    # costs more than the arithmetic, so the work runs in a few buffers, in place: the
    # same operations in the same order, so the same values.
    a = np.multiply(lows[None, :], scale[:, None])
    a += shift[:, None]
    b = np.multiply(highs[None, :], scale[:, None])
    b += shift[:, None]
    spare = np.minimum(a, b)
    np.maximum(a, b, out=b)
    a, spare = spare, a
    if moves:
        width = np.zeros_like(a)
        for d_scale, d_shift in moves:
            np.multiply(lows[None, :], d_scale[:, None], out=spare)
            spare += d_shift[:, None]
            np.abs(spare, out=spare)
            at_high = np.multiply(highs[None, :], d_scale[:, None])
            at_high += d_shift[:, None]
            np.abs(at_high, out=at_high)
            np.maximum(spare, at_high, out=spare)
            width += spare
        np.divide(width, 2.0, out=width)
        a -= width
        b += width
    p = np.multiply(probs[None, :], weights[:, None])
    return _Pieces(a.ravel(), b.ravel(), p.ravel())


def _as_affine(v):
    return v if isinstance(v, _Affine) else _Affine(0.0, v, _POINT, _POINT_KEY)


def _mixture_per_cell(evaluator, tokens, cells):
    lows, highs, probs = [], [], []
    same = None  # the value every cell gave so far, when it is one distribution
    for choice in itertools.product(*[range(len(c[0])) for c in cells]):
        numbers_of = {}
        weight = 1.0
        for token, (points, weights, _, _), i in zip(tokens, cells, choice):
            numbers_of[token] = float(points[i])
            weight *= float(weights[i])
        value = evaluator.run(numbers_of)
        moves = _moves(evaluator, value, numbers_of, tokens, cells, choice)
        if not isinstance(value, _Affine):
            value = _Affine(0.0, value, _POINT, _POINT_KEY)
        if not lows:
            same = value if value.key is not None and value.key >= 0 else None
        elif same is not None and (value.key, value.scale, value.shift) != \
                (same.key, same.scale, same.shift):
            same = None
        a, b, p = evaluator.pieces(value, weight, moves)
        lows.append(a)
        highs.append(b)
        probs.append(p)
    if same is not None:
        return same
    return _Pieces(np.concatenate(lows), np.concatenate(highs), np.concatenate(probs))


def _moves(evaluator, value, numbers_of, tokens, cells, choice):
    """Per conditioned input, the change of the cell's (scale, shift) between the
    cell's two ends, the others at their means: a cell's result spreads by that much,
    which a value at the mean alone leaves out (a point per cell is off by half a
    cell's probability). None for a value that is not one distribution in every cell."""
    key = value.key if isinstance(value, _Affine) else _POINT_KEY
    if key is None:
        return ()
    moves = []
    for token, (_, _, lower, upper), i in zip(tokens, cells, choice):
        ends = []
        for end in (lower[i], upper[i]):
            moved = dict(numbers_of)
            moved[token] = float(end)
            v = evaluator.run(moved)
            v = v if isinstance(v, _Affine) else _Affine(0.0, v, _POINT, _POINT_KEY)
            if v.key != key:
                return ()
            ends.append(v)
        move = (ends[1].scale - ends[0].scale, ends[1].shift - ends[0].shift)
        if not all(math.isfinite(m) for m in move):
            return ()
        moves.append(move)
    return tuple(moves)


_POINT = RealPUD([0.0], [0.0], [1.0])
_POINT_KEY = -1



def _mixture_cdf(x, t):
    """P(X <= t) on an evenly spaced grid t, for pieces that may overlap, in any order:
    each uniform piece adds p (t - low) / width from its low and takes it back from its
    high, a point adds p. Counting each end into the first grid point at or after it
    needs no sort."""
    lows, highs, probs = x.lows, x.highs, x.probs
    # In a few buffers, in place, as _mixture_at_once does: the same values.
    width = highs - lows
    spread = width > 0
    rate = np.zeros_like(width)
    np.divide(probs, width, out=rate, where=spread)
    points = probs.copy()
    points[spread] = 0.0
    moment = np.multiply(rate, lows, out=width)
    start, step, n = t[0], t[1] - t[0], t.size
    position = np.empty_like(rate)

    def reached(ends, *weights):
        np.subtract(ends, start, out=position)
        np.divide(position, step, out=position)
        np.ceil(position, out=position)
        np.maximum(position, 0, out=position)  # np.clip's own checks cost more here
        np.minimum(position, n, out=position)
        first = position.astype(np.intp)
        return [np.cumsum(np.bincount(first, weights=w, minlength=n + 1))[:n] for w in weights]

    rate_low, moment_low, points = reached(lows, rate, moment, points)
    np.multiply(rate, highs, out=moment)
    rate_high, moment_high = reached(highs, rate, moment)
    return t * rate_low - moment_low - (t * rate_high - moment_high) + points
