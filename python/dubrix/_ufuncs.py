"""NumPy's ufuncs on a RealPUD: np.exp(x), np.log(x), np.maximum(x, y), x ** 2 and the
like give the distribution of the function's value, computed by the package's
dubrix.map (one input) or dubrix.maximum / dubrix.minimum (two), looked up at each
call, at the precision those use without keywords; abs and square across 0 as map takes them, stretch by stretch. A function
that is not defined on part of the support is refused before anything is computed,
naming the function and the piece."""

import math
import numbers

import numpy as np

from ._dubrix import RealPUD

__all__ = ["install"]

_LARGEST_EXP = math.log(np.finfo(float).max)


def _map(x, f):
    import dubrix  # the package's own map, whatever wraps it there

    return dubrix.map(x, f)


def _maximum(a, b):
    import dubrix

    return dubrix.maximum(a, b)


def _minimum(a, b):
    import dubrix

    return dubrix.minimum(a, b)


def _piece_text(x, i):
    return f"piece {i} [{x.lows[i]!r}, {x.highs[i]!r}] (probability {x.probs[i]!r})"


def _refuse_pieces(x, name, bad, why):
    """ValueError naming `name` and the first piece of positive probability in `bad`."""
    where = np.flatnonzero(bad & (x.probs > 0))
    if len(where):
        raise ValueError(f"Dubrix: {name}: {_piece_text(x, where[0])} {why}")


def _exp(x):
    _refuse_pieces(x, "exp", x.highs > _LARGEST_EXP,
                   f"reaches above {_LARGEST_EXP!r}, where exp overflows")
    return _map(x, math.exp)


def _log(x):
    _refuse_pieces(x, "log", x.lows <= 0, "reaches 0 or below, where log is not defined")
    return _map(x, math.log)


def _sqrt(x):
    _refuse_pieces(x, "sqrt", x.lows < 0, "reaches below 0, where sqrt is not defined")
    return _map(x, math.sqrt)


def _power(x, k):
    """x ** k for a number k: an integer power anywhere (a negative one not across 0), a
    fractional power where the base is not negative (positive for k < 0)."""
    k = float(k)
    name = f"power {k!r}"
    if k != math.floor(k):
        _refuse_pieces(x, name, x.lows < 0 if k > 0 else x.lows <= 0,
                       "reaches below 0, where a fractional power is not real"
                       if k > 0 else "reaches 0 or below, where a negative fractional power "
                       "is not defined")
    elif k < 0:
        _refuse_pieces(x, name, (x.lows <= 0) & (x.highs >= 0),
                       "holds 0, where a negative power is not defined")
    if k == 2.0:
        return _map(x, lambda t: t * t)
    return _map(x, lambda t: math.pow(t, k))


_UNARY = {
    np.exp: _exp,
    np.log: _log,
    np.sqrt: _sqrt,
    np.absolute: lambda x: _map(x, abs),
    np.square: lambda x: _map(x, lambda t: t * t),
}

# The operators' own ufuncs, so that a NumPy scalar on the left (np.float64(2) * x,
# np.float64(2) == x) gives what the operator gives.
_BINARY = {
    np.maximum: _maximum,
    np.minimum: _minimum,
    np.add: lambda a, b: a + b,
    np.subtract: lambda a, b: a - b,
    np.multiply: lambda a, b: a * b,
    np.true_divide: lambda a, b: a / b,
    np.power: lambda a, b: a ** b,
    np.equal: lambda a, b: a == b,
    np.not_equal: lambda a, b: a != b,
}


def _operand(value):
    """A RealPUD or a number (a NumPy scalar as a float); None for anything else."""
    if isinstance(value, RealPUD):
        return value
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return float(value)
    if isinstance(value, np.ndarray) and value.ndim == 0 and value.dtype.kind in "iuf":
        return float(value)
    return None


def _array_ufunc(self, ufunc, method, *inputs, **kwargs):
    """The distribution of ufunc(inputs) for np.exp, np.log, np.sqrt, np.abs, np.square,
    np.maximum and np.minimum (and the arithmetic operators' ufuncs); NotImplemented,
    so NumPy raises TypeError, for another ufunc, a method other than a call, an out=
    or other keyword, or an array operand."""
    if method != "__call__" or kwargs:
        return NotImplemented
    operands = [_operand(value) for value in inputs]
    if any(operand is None for operand in operands):
        return NotImplemented
    if len(operands) == 1 and ufunc in _UNARY:
        return _UNARY[ufunc](operands[0])
    if len(operands) == 2 and ufunc in _BINARY:
        return _BINARY[ufunc](*operands)
    return NotImplemented


def _pow(self, k):
    """x ** k for a number k: the distribution of X**k (dubrix.map). ValueError naming
    the piece where the power is not defined (a fractional power of a negative value,
    a negative power across 0)."""
    if isinstance(k, numbers.Real) and not isinstance(k, bool):
        return _power(self, k)
    return NotImplemented


def install():
    RealPUD.__array_ufunc__ = _array_ufunc
    RealPUD.__pow__ = _pow
