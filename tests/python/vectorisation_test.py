"""Queries and function calls over arrays: one C++ call per array, the shape kept, the
same bits as the calls on single numbers, NaN rejected."""

import numpy as np
import pytest

import dubrix
from conftest import assert_same_bits

X = dubrix.RealPUD([0, 1, 2.5, 3], [1, 2.5, 2.5, 4], [0.3, 0.45, 0.05, 0.2])
F = dubrix.CertainPLFunction([0, 3, 7.5], [1, 2.2, -0.3])

ARGUMENTS = [
    np.array([]),                                   # no element
    np.array([0.7]),                                # one
    np.linspace(-1, 5, 12).reshape(3, 4),           # many, two-dimensional
    [0.0, 1, 2.5],                                  # a list
]


QUERIES = [
    pytest.param(F, id="function"),
    pytest.param(lambda t: X.cdf(t), id="cdf"),
    pytest.param(lambda t: X.exceedance(t), id="exceedance"),
    pytest.param(lambda t: X.pdf(t), id="pdf"),
    # p = t / 5, clipped to [0, 1]
    pytest.param(lambda t: X.quantile(np.clip(np.asarray(t) / 5, 0, 1) if np.ndim(t) or
                                      isinstance(t, list) else min(max(t / 5, 0), 1)),
                 id="quantile"),
]


@pytest.mark.parametrize("t", ARGUMENTS, ids=["empty", "one", "many", "list"])
@pytest.mark.parametrize("query", QUERIES)
def test_arrays_give_the_bits_of_single_calls(query, t):
    result = query(t)
    assert isinstance(result, np.ndarray) and result.dtype == np.float64
    assert result.shape == np.shape(t)
    assert_same_bits(result.ravel(), [query(float(v)) for v in np.ravel(t)])


@pytest.mark.parametrize("t", [1.5, 2, np.float64(1.5), np.int32(2), True])
def test_numbers_give_floats(t):
    assert type(F(t)) is float
    assert type(X.cdf(t)) is float


@pytest.mark.parametrize("query, bad, message", [
    ("cdf", [0.5, np.nan], r"t\[1\] is NaN"),
    ("exceedance", [np.nan], r"t\[0\] is NaN"),
    ("pdf", np.full((2, 2), np.nan), r"t\[0\] is NaN"),
    ("quantile", [0.5, np.nan], r"p\[1\] is NaN"),
    ("quantile", [0.2, 1.5], r"p\[1\] 1\.5 is outside \[0, 1\]"),
    ("quantile", [-0.0, 1.0, -1e-300], r"p\[2\] -1e-300 is outside"),
])
def test_nan_and_out_of_range_arguments_are_rejected(query, bad, message):
    with pytest.raises(ValueError, match=rf"Dubrix: RealPUD\.{query}: {message}"):
        getattr(X, query)(bad)


def test_probability_broadcasts_its_bounds():
    a = np.array([[0.0], [1.0]])
    b = np.array([0.5, 2.0, 3.5])
    result = X.probability(a, b)
    assert result.shape == (2, 3)
    assert_same_bits(result.ravel(), [X.probability(u, v) for u in a.ravel() for v in b])
    assert X.probability([], []).shape == (0,)
    with pytest.raises(ValueError):
        X.probability([0.0, np.nan], 1.0)


def test_y_uncertain_apply_over_arrays():
    g = dubrix.YUncertainPLFunction()
    g.add_point(0, dubrix.RealPUD([1], [2], [1]))
    g.add_point(10, dubrix.RealPUD([3], [6], [1]))
    t = np.array([[-1.0, 5.0], [10.0, 20.0]])
    low, high = g.apply(t)
    assert low.shape == high.shape == (2, 2)
    assert [g.apply(v) for v in t.ravel()] == list(zip(low.ravel(), high.ravel()))
    assert g.apply(np.array([]))[0].shape == (0,)
    with pytest.raises(ValueError):
        g.apply([1.0, np.nan])
