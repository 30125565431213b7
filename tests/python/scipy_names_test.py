"""SciPy's names on RealPUD: the same answers as the queries they name, the moments of
the normalised distribution, and draws that are reproducible with a seed and fresh
without one."""

import numpy as np
import pytest

import dubrix
from conftest import bits

# Probability 0.8 kept of a piece and a point mass: the normalised reading matters.
LOSSY = dubrix.RealPUD([0, 3], [2, 3], [0.6, 0.2])


def test_ppf_sf_isf_median_interval_are_the_queries_they_name():
    q = np.array([[0.0, 0.1], [0.5, 1.0]])
    assert bits(LOSSY.ppf(q)) == bits(LOSSY.quantile(q))
    assert LOSSY.ppf(0.3) == LOSSY.quantile(0.3) and isinstance(LOSSY.ppf(0.3), float)
    t = [-1.0, 0.5, 2.9, 3.0]
    assert bits(LOSSY.sf(t)) == bits(LOSSY.exceedance(t))
    assert bits(LOSSY.isf(q)) == bits(LOSSY.quantile(1.0 - q))
    assert LOSSY.median() == LOSSY.quantile(0.5) == 4 / 3
    lo, hi = LOSSY.interval(0.5)
    assert (lo, hi) == (LOSSY.quantile(0.25), LOSSY.quantile(0.75))
    assert dubrix.uniform(0, 10).interval(1.0) == (0.0, 10.0)
    lows, highs = dubrix.uniform(0, 10).interval([0.2, 0.6])
    assert lows.tolist() == [4.0, 2.0] and highs.tolist() == [6.0, 8.0]


@pytest.mark.parametrize("call, message", [
    (lambda: LOSSY.isf(1.5), r"RealPUD.isf: q 1.5 is outside \[0, 1\]"),
    (lambda: LOSSY.isf([0.5, np.nan]), r"RealPUD.isf: q\[1\] nan is outside"),
    (lambda: LOSSY.interval(-0.1), r"RealPUD.interval: confidence -0.1 is outside"),
    (lambda: LOSSY.ppf(2.0), r"RealPUD.ppf: q 2.0 is outside"),
    (lambda: dubrix.RealPUD().median(), "unknown"),
    (lambda: LOSSY.rvs(size=-1), "negative dimension"),
])
def test_bad_arguments_name_the_call_and_the_value(call, message):
    with pytest.raises(ValueError, match=message):
        call()


def test_mean_std_var_answer_for_the_normalised_distribution():
    # Normalised: 0.75 uniform on [0, 2] and 0.25 at 3.
    mean = 0.75 * 1 + 0.25 * 3
    second = 0.75 * 4 / 3 + 0.25 * 9
    assert LOSSY.mean() == pytest.approx(mean, rel=1e-15)
    assert LOSSY.var() == pytest.approx(second - mean ** 2, rel=1e-14)
    assert LOSSY.std() == pytest.approx((second - mean ** 2) ** 0.5, rel=1e-15)
    # They agree with the queries' reading of a reduced sum, and with the samples'.
    s = dubrix.add(dubrix.pert(2, 4, 9), dubrix.pert(3, 5, 8), pieces=15)  # drops its tails
    assert s.total_probability() < 1
    assert s.mean() == s.normalized().mean()
    assert s.mean() == pytest.approx(np.mean(s.sample(200_000, seed=3)), abs=0.01)
    for moment in (dubrix.RealPUD.mean, dubrix.RealPUD.std, dubrix.RealPUD.var):
        with pytest.raises(ValueError, match=rf"RealPUD.{moment.__name__}: the distribution is "
                                             "unknown"):
            moment(dubrix.RealPUD())
        with pytest.raises(ValueError, match=rf"RealPUD.{moment.__name__}: "):
            moment(dubrix.RealPUD([0], [1], [0.0]))


@pytest.mark.parametrize("random_state", [
    7, np.int64(7), lambda: np.random.default_rng(7), lambda: np.random.RandomState(7)])
def test_rvs_is_reproducible_with_a_seed(random_state):
    x = dubrix.normal(0, 1)

    def state():
        return random_state() if callable(random_state) else random_state

    a, b = x.rvs(size=(3, 4), random_state=state()), x.rvs(size=(3, 4), random_state=state())
    assert a.shape == (3, 4) and bits(a) == bits(b)
    assert isinstance(x.rvs(random_state=state()), float)
    assert x.rvs(size=5, random_state=state()).shape == (5,)
    if not isinstance(state(), (int, np.integer)):
        # A generator advances, as SciPy's does: the next call draws anew.
        generator = state()
        assert bits(x.rvs(4, generator)) != bits(x.rvs(4, generator))
    with pytest.raises(TypeError, match="random_state of type str"):
        x.rvs(random_state="seven")


def test_draws_without_a_seed_are_fresh_and_independent():
    x, y = dubrix.uniform(0, 1), dubrix.normal(5, 2)
    assert bits(x.sample(10)) != bits(x.sample(10))
    assert bits(x.rvs(10)) != bits(x.rvs(10))
    # Two different distributions, drawn without a seed: uncorrelated (the standard
    # error of the correlation of 1e5 independent pairs is 0.003).
    assert abs(np.corrcoef(x.sample(100_000), y.sample(100_000))[0, 1]) < 0.02
    assert abs(np.corrcoef(x.rvs(100_000), y.rvs(100_000))[0, 1]) < 0.02
    assert bits(x.sample(5, seed=0)) == bits(x.sample(5, 0))


def test_a_scipy_style_caller_takes_a_dubrix_distribution():
    def summary(dist):  # written for a frozen scipy.stats distribution
        return dist.mean(), dist.std(), dist.ppf([0.05, 0.95]), dist.sf(0.0), dist.interval(0.9)

    mean, std, (p5, p95), tail, (lo, hi) = summary(dubrix.uniform(-1, 3))
    assert (mean, std ** 2, tail) == (1.0, pytest.approx(16 / 12), 0.75)
    assert (p5, p95) == (lo, hi) == (pytest.approx(-0.8), pytest.approx(2.8))
