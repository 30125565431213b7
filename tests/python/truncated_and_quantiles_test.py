"""The truncated normal and the normal or lognormal of two quantiles."""

import numpy as np
import pytest
from scipy import stats

import dubrix


@pytest.mark.parametrize("mean, sd, lo, hi", [(0, 1, -1, 2), (5, 2, -3, 1), (0, 1, 8, 9)])
def test_truncated_normal_follows_scipy_on_its_exact_support(mean, sd, lo, hi):
    x = dubrix.truncated_normal(mean, sd, lo, hi)
    assert x.support() == (lo, hi)
    exact = stats.truncnorm((lo - mean) / sd, (hi - mean) / sd, loc=mean, scale=sd)
    t = np.linspace(lo, hi, 20001)
    assert np.max(np.abs(x.cdf(t) - exact.cdf(t))) < 1e-4


@pytest.mark.parametrize(
    "kind, points",
    [
        ("lognormal", [(0.5, 1000), (0.9, 2000)]),
        ("lognormal", [(0.95, 30), (0.05, 2)]),  # in either order
        ("normal", [(0.1, -3), (0.8, 7)]),
    ],
)
def test_from_quantiles_puts_the_quantiles_where_asked(kind, points):
    x = dubrix.from_quantiles(kind, points)
    for p, q in points:
        assert x.quantile(p) == pytest.approx(q, rel=2e-3)


def test_from_quantiles_takes_pieces():
    assert len(dubrix.from_quantiles("normal", [(0.5, 0), (0.9, 1)], pieces=11)) <= 11


@pytest.mark.parametrize(
    "call, message",
    [
        (lambda: dubrix.from_quantiles("gamma", [(0.5, 1), (0.9, 2)]), "kind 'gamma' is not"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 1)]), "two (p, x) points are needed, got 1"),
        (lambda: dubrix.from_quantiles("normal", [(0, 1), (0.9, 2)]), "point 0 (0, 1): p is not"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 1), (1.5, 2)]), "point 1 (1.5, 2): p is not"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 1), (0.9, float("nan"))]),
         "point 1 (0.9, nan): x is not a finite number"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 1), (0.5, 2)]), "the two points have the same p"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 2), (0.9, 1)]), "x does not rise with p"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 2), (0.9, 2)]), "x does not rise with p"),
        (lambda: dubrix.from_quantiles("lognormal", [(0.5, 0), (0.9, 2)]), "point 0 (0.5, 0): x is not positive"),
        (lambda: dubrix.from_quantiles("normal", [(0.5, 1), (0.9, 2)], pieces=0), "pieces 0 is below 1"),
        (lambda: dubrix.truncated_normal(0, 0, -1, 1), "TruncatedNormal: sd 0 is not positive"),
        (lambda: dubrix.truncated_normal(0, 1, 2, 1), "TruncatedNormal: lo 2 is not below hi 1"),
        (lambda: dubrix.truncated_normal(0, 1, 40, 41), "[40, 41] holds no probability"),
    ],
)
def test_bad_arguments_raise_value_error_naming_them(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert message in str(raised.value)
    assert str(raised.value).startswith("Dubrix: ")
