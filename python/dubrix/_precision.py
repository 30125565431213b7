"""The current precision: what ``x + y``, ``dubrix.add(x, y)`` and the rest use when a
call names no precision keyword. At import it is the certified exact path: every pair
of pieces combined in closed form, each result reduced to the fewest pieces (at most
4096) within 1e-4 of its exact distribution, with a proven error bound.

It lives in a context variable, so every thread and every asyncio task has its own:
``set_precision`` changes it for the running context, ``with precision(...)`` for a
block. Keywords always describe a whole precision: those not given take the
operators' own rule (15 pieces, segments of probability 0.01, removed pieces taking
their probability with them), so a call written before the context existed gives
the same bits.
"""

import contextlib
import contextvars
import math
import numbers

__all__ = ["get_precision", "set_precision", "precision", "resolve", "current",
           "OPERATORS_RULE", "CERTIFIED"]

# The operators' own rule: what x + y computed before a precision could be chosen.
OPERATORS_RULE = {"pieces": 15, "segment_probability": 0.01, "conserve": False,
                  "exact": False, "target": 0.0}

# The certified exact path: every pair of pieces combined in closed form, reduced to
# the fewest pieces (at most 4096) within 1e-4 per operation.
CERTIFIED = {"pieces": 4096, "segment_probability": 0.01, "conserve": True,
             "exact": True, "target": 1e-4}

# The precision at import: the certified path (OPERATORS_RULE here gives every result
# the operators' bits again).
_DEFAULT_AT_IMPORT = CERTIFIED

_KEYWORDS = tuple(OPERATORS_RULE)


def resolve(keywords, operation="precision"):
    """The whole precision that `keywords` describe, checked: a new dict with every
    keyword, the ones not given taken from the operators' rule. TypeError for an
    unknown keyword or a value of the wrong type, ValueError for a bad value."""
    for name in keywords:
        if name not in OPERATORS_RULE:
            raise TypeError(f"Dubrix: {operation}: unknown precision keyword {name!r} "
                            f"(the keywords are {', '.join(_KEYWORDS)})")
    result = dict(OPERATORS_RULE)
    result.update(keywords)
    if result["exact"] and "conserve" not in keywords:
        result["conserve"] = True
    _check(result, operation)
    return result


def _check(p, operation):
    pieces = p["pieces"]
    if isinstance(pieces, bool) or not isinstance(pieces, numbers.Integral):
        raise TypeError(f"Dubrix: {operation}: pieces {pieces!r} is not an integer")
    if pieces < 1:
        raise ValueError(f"Dubrix: {operation}: pieces {pieces} is below 1")
    if pieces > 2**31 - 1:
        raise OverflowError(f"Dubrix: {operation}: pieces {pieces} does not fit a 32-bit "
                            "integer")
    p["pieces"] = int(pieces)
    for flag in ("conserve", "exact"):
        if not isinstance(p[flag], (bool, numbers.Integral)):
            raise TypeError(f"Dubrix: {operation}: {flag} {p[flag]!r} is not a bool")
        p[flag] = bool(p[flag])
    for name in ("segment_probability", "target"):
        if isinstance(p[name], bool) or not isinstance(p[name], numbers.Real):
            raise TypeError(f"Dubrix: {operation}: {name} {p[name]!r} is not a number")
        p[name] = float(p[name])
    if not 0.0 < p["segment_probability"] <= 1.0:
        raise ValueError(f"Dubrix: {operation}: segment_probability "
                         f"{p['segment_probability']:g} is not in (0, 1]")
    if p["exact"] and not p["conserve"]:
        raise ValueError(f"Dubrix: {operation}: exact=True needs conserve=True: the exact "
                         "reduction keeps all probability")
    target = p["target"]
    if math.isnan(target) or target < 0.0 or math.isinf(target):
        raise ValueError(f"Dubrix: {operation}: target {target:g} is not a finite number "
                         "of at least 0")
    if target > 0.0 and not p["exact"]:
        raise ValueError(f"Dubrix: {operation}: target {target:g} needs exact=True")


_current = contextvars.ContextVar("dubrix_precision", default=dict(_DEFAULT_AT_IMPORT))


def current():
    """The running context's precision (the dict itself: callers do not change it)."""
    return _current.get()


def get_precision():
    """The current precision as a new dict of the keywords pieces,
    segment_probability, conserve, exact and target.

    >>> sorted(dubrix.get_precision())
    ['conserve', 'exact', 'pieces', 'segment_probability', 'target']
    """
    return dict(_current.get())


def set_precision(**keywords):
    """Makes `keywords` the precision of the running thread or task, the keywords not
    given taken from the operators' rule (set_precision() restores that rule).
    exact=True without conserve means conserve=True.

    Raises TypeError for an unknown keyword, ValueError for a bad value (pieces < 1,
    segment_probability outside (0, 1], exact=True with conserve=False, a negative
    target or a target above 0 without exact); the precision is then unchanged.

    >>> before = dubrix.get_precision()
    >>> dubrix.set_precision(pieces=50, conserve=True)
    >>> dubrix.get_precision()["pieces"], len(dubrix.uniform(0, 1) + dubrix.uniform(0, 2)) <= 50
    (50, True)
    >>> dubrix.set_precision(**before)
    """
    _current.set(resolve(keywords, "set_precision"))


@contextlib.contextmanager
def precision(**keywords):
    """A block with `keywords` as the precision (as set_precision takes them); the
    precision before it comes back on leaving, also on an exception.

    >>> x, y = dubrix.uniform(0, 1), dubrix.uniform(0, 1)
    >>> with dubrix.precision(pieces=40, conserve=True):
    ...     s = x + y
    >>> len(s) > 15, round(s.total_probability(), 9)
    (True, 1.0)
    """
    token = _current.set(resolve(keywords, "precision"))
    try:
        yield
    finally:
        _current.reset(token)
