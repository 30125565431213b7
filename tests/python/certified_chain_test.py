"""Chains of certified sums at the default precision: the integrated error travels with
each result (and through pickling), so a chain's bound stays near one operation's."""

import math
import pickle
from fractions import Fraction

import numpy as np

import dubrix


def irwin_hall(n, x):
    """P(U1 + ... + Un <= x), exactly in rationals, then rounded."""
    if x <= 0:
        return 0.0
    if x >= n:
        return 1.0
    t = Fraction(x)
    total = sum((-1) ** k * math.comb(n, k) * (t - k) ** n for k in range(int(t) + 1))
    return float(total / math.factorial(n))


def chain(n):
    s = dubrix.uniform(0, 1)
    for _ in range(n - 1):
        s = s + dubrix.uniform(0, 1)
    return s


def test_a_chain_of_ten_keeps_its_bound_near_one_operations():
    s = chain(10)
    assert s.error_bound <= 1.5e-4  # 8.65e-4 when the operands' errors were added
    ts = np.linspace(0.0, 10.0, 201)
    exact = np.array([irwin_hall(10, t) for t in ts])
    assert np.max(np.abs(s.cdf(ts) - exact)) <= s.error_bound


def test_pickling_keeps_the_integrated_error_and_old_states_still_load():
    s = chain(5)
    back = pickle.loads(pickle.dumps(s))
    u = dubrix.uniform(0, 1)
    assert (back + u).error_bound == (s + u).error_bound
    # A state pickled before the integrated error was kept: it loads, and its sums
    # fall back to adding the errors, which is larger but still a bound.
    state = s.__getstate__()
    old = dict(state[-1])
    del old["_integrated"]
    restored = dubrix.RealPUD.__new__(dubrix.RealPUD)
    restored.__setstate__(state[:-1] + (old,))
    assert restored.error_bound == s.error_bound
    assert (restored + u).error_bound > (s + u).error_bound


def test_shifts_and_scales_carry_the_integrated_error():
    s = chain(5)
    u = dubrix.uniform(0, 1)
    # Shifting and negating keep it, and a scale by 2 doubles it: a sum with a smooth
    # exact operand still damps the error instead of adding it.
    for moved in (s + 3.0, -s, 2.0 * s, s / 2.0):
        assert (moved + u).error_bound < moved.error_bound + 1e-4
