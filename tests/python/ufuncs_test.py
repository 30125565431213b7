"""NumPy's ufuncs and ** on a RealPUD: the distribution of the function's value, as
dubrix.map (or dubrix.maximum / minimum) computes it, checked against the exact CDFs;
a function not defined on part of the support is refused, naming it and the piece."""

import math

import numpy as np
import pytest

import dubrix
from conftest import assert_same_pud

U01, U12, U02 = dubrix.uniform(0, 1), dubrix.uniform(1, 2), dubrix.uniform(0, 2)


def _square(t):
    return t * t


def _pud_fields(x):
    return {"unknown": x.unknown, "pieces": np.column_stack([x.lows, x.highs, x.probs]).tolist()}


@pytest.mark.parametrize("result, x, f, ts, exact", [
    # Monotone over the support; the exact CDFs of exp, log, sqrt, square and the powers
    # of a uniform; the default precision (15 pieces) holds them within 5e-3.
    (lambda: np.exp(U01), U01, math.exp, np.linspace(1, math.e, 2001), np.log),
    (lambda: np.log(U12), U12, math.log, np.linspace(0, math.log(2), 2001),
     lambda t: np.exp(t) - 1),
    (lambda: np.sqrt(U02), U02, math.sqrt, np.linspace(0, math.sqrt(2), 2001),
     lambda t: t * t / 2),
    (lambda: np.square(U02), U02, _square, np.linspace(0, 4, 2001), lambda t: np.sqrt(t) / 2),
    (lambda: np.abs(-U02), -U02, abs, np.linspace(0, 2, 2001), lambda t: t / 2),
    (lambda: U02 ** 2, U02, _square, np.linspace(0, 4, 2001), lambda t: np.sqrt(t) / 2),
    (lambda: U12 ** -1, U12, lambda t: math.pow(t, -1.0), np.linspace(0.5, 1, 2001),
     lambda t: 2 - 1 / t),
    (lambda: U02 ** 0.5, U02, lambda t: math.pow(t, 0.5), np.linspace(0, math.sqrt(2), 2001),
     lambda t: t * t / 2),
])
def test_a_monotone_function_is_map_of_it(result, x, f, ts, exact):
    y = result()
    assert_same_pud(y, _pud_fields(dubrix.map(x, f)))
    assert np.abs(y.cdf(ts) - exact(ts)).max() < 5e-3


def test_maximum_minimum_and_the_operators_take_numpy_scalars_and_distributions():
    a, b = dubrix.uniform(2, 6), dubrix.uniform(1, 5)
    assert np.maximum(a, b) == dubrix.maximum(a, b)
    assert np.minimum(a, b) == dubrix.minimum(a, b)
    assert np.maximum(a, np.float64(3.0)) == dubrix.maximum(a, 3.0)
    assert np.minimum(4, a) == dubrix.minimum(4.0, a)
    # A NumPy scalar on the left gives what the operator gives.
    assert np.float64(2.0) * a == 2.0 * a and np.float64(1.5) + a == 1.5 + a
    assert np.float64(1.0) - a == 1.0 - a and np.float64(6.0) / b == 6.0 / b
    assert (np.float64(1.0) == a, np.float64(1.0) != a) == (False, True)


@pytest.mark.parametrize("call, message", [
    (lambda: np.log(dubrix.RealPUD([1, -1], [2, 1], [0.5, 0.5])),
     r"Dubrix: log: piece 1 \[-1.0, 1.0\] \(probability 0.5\) reaches 0 or below"),
    (lambda: np.log(dubrix.uniform(0, 1)), r"log: piece 0 \[0.0, 1.0\]"),
    (lambda: np.sqrt(dubrix.uniform(-2, -1)), r"sqrt: piece 0 \[-2.0, -1.0\] .* below 0"),
    (lambda: np.exp(dubrix.uniform(700, 800)), r"exp: piece 0 \[700.0, 800.0\] .* overflows"),
    (lambda: dubrix.uniform(-1, 1) ** 0.5, r"power 0.5: piece 0 \[-1.0, 1.0\] .* not real"),
    (lambda: dubrix.uniform(-1, 1) ** -2, r"power -2.0: piece 0 \[-1.0, 1.0\] .* holds 0"),
    (lambda: dubrix.uniform(0, 1) ** -0.5, r"power -0.5: piece 0 \[0.0, 1.0\] .* 0 or below"),
])
def test_a_domain_error_names_the_function_and_the_piece(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_a_piece_without_probability_is_outside_the_domain_question():
    x = dubrix.RealPUD([-5, 1], [-4, 2], [0.0, 1.0])
    assert np.log(x).support() == pytest.approx((0.0, math.log(2)))


@pytest.mark.parametrize("call", [
    lambda: np.sin(U01),                       # not one of the ufuncs served
    lambda: np.exp.at(U01, [0]),               # a method other than a call
    lambda: np.exp(U01, out=np.empty(1)),      # an output array
    lambda: np.maximum(U01, np.array([1.0, 2.0])),
])
def test_other_ufuncs_and_uses_are_a_type_error(call):
    with pytest.raises(TypeError):
        call()


def _sin_cdf(y):
    """P(sin X <= y) for X uniform on [0, 6]."""
    a = np.arcsin(y)
    return np.where(a >= 0, 2 * a + 6 - math.pi, np.minimum(6, 2 * math.pi + a) - (math.pi - a)) / 6


def _square_cdf(t):
    """P(X**2 <= t) for X uniform on [-1, 2]."""
    return np.where(t <= 1, 2 * np.sqrt(t) / 3, (np.sqrt(t) + 1) / 3)


# Conserving, 200 pieces of segments of probability 1e-3: close enough to show the
# functions that turn inside the support are right, not only roughly.
_CLOSE = dict(pieces=200, segment_probability=1e-3, conserve=True)


def test_functions_that_turn_inside_the_support_follow_their_exact_cdfs():
    x = dubrix.uniform(-1, 2)
    # The ufuncs are map of the function, turning points and all.
    assert np.square(x) == dubrix.map(x, _square) and x ** 2 == np.square(x)
    assert np.abs(x) == dubrix.map(x, abs)
    assert np.abs(x).support() == pytest.approx((0.0, 2.0), abs=1e-12)
    t = np.linspace(0, 4, 4001)
    assert np.abs(dubrix.map(x, _square, **_CLOSE).cdf(t) - _square_cdf(t)).max() < 1e-4
    t = np.linspace(0, 2, 4001)
    assert np.abs(dubrix.map(x, abs, **_CLOSE).cdf(t) - np.where(t <= 1, 2 * t, t + 1) / 3).max() \
        < 1e-4
    y = dubrix.map(dubrix.uniform(0, 6), np.sin, **_CLOSE)
    t = np.linspace(-1, 1, 4001)
    assert y.cdf(0.0) == pytest.approx(0.4765, abs=1e-3)
    assert np.abs(y.cdf(t) - _sin_cdf(t)).max() < 1e-3


@pytest.mark.skipif(not hasattr(dubrix, "precision"), reason="the package's precision context")
def test_the_ufuncs_follow_the_precision_the_caller_sets():
    t = np.linspace(0, 4, 4001)
    with dubrix.precision(**_CLOSE):
        y = np.square(dubrix.uniform(-1, 2))
    assert len(y) == _CLOSE["pieces"]
    assert np.abs(y.cdf(t) - _square_cdf(t)).max() < 1e-4
