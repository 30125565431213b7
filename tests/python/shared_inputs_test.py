"""Shared inputs: a distribution used twice in one computation is one quantity."""

import math
import pickle

import numpy as np
import pytest

import dubrix
from conftest import bits

U01 = dubrix.uniform(0, 1)


def product_of_two_u12_cdf(z):
    """P(X * Y <= z) for independent X, Y ~ U(1, 2), in closed form."""
    z = np.asarray(z, dtype=float)
    low = z * np.log(np.where(z > 0, z, 1.0)) - (z - 1.0)
    high = z - 3.0 + z * np.log(4.0 / np.where(z > 0, z, 1.0))
    return np.where(z <= 1, 0.0, np.where(z <= 2, low, np.where(z <= 4, high, 1.0)))


def test_product_reference_agrees_with_quadrature():
    from scipy import integrate
    for z in (1.3, 2.0, 2.7, 3.9):
        quad = integrate.quad(lambda x: min(max(z / x - 1.0, 0.0), 1.0), 1, 2, points=[z / 2])[0]
        assert abs(quad - product_of_two_u12_cdf(z)) < 1e-10


def same(a, b):
    return bits(a.lows) == bits(b.lows) and bits(a.highs) == bits(b.highs) and \
        bits(a.probs) == bits(b.probs)


@pytest.mark.parametrize("x", [U01, dubrix.normal(3, 1),
                               dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.4])],
                         ids=["uniform", "normal", "lossy"])
def test_one_input_affine_expressions_are_exact(x):
    zero = x - x
    assert (len(zero), zero.lows[0], zero.highs[0]) == (1, 0.0, 0.0)
    assert zero.total_probability() == pytest.approx(x.total_probability(), rel=1e-12)
    assert same(x + x, x * 2.0)
    assert same(-x + x * 3 - x, x * 1.0)
    assert dubrix.evaluate("(X + X) / 2", X=x) == x
    assert dubrix.evaluate("max(X, X) - min(X, X)", X=x) == zero
    assert x.error_bound == (0.0 if "_error" not in x.__dict__ else x.__dict__["_error"])


def test_one_input_function_goes_through_its_monotone_stretches():
    # x*x - x over U(-1, 2) falls to -1/4 at 1/2 and rises again
    x = dubrix.uniform(-1, 2)
    with dubrix.precision(pieces=100, conserve=True):
        y = x * x - x
    z = np.linspace(-0.25, 2.0, 400)
    root = np.sqrt(0.25 + z)
    exact = (np.clip(0.5 + root, -1, 2) - np.clip(0.5 - root, -1, 2)) / 3.0
    assert np.max(np.abs(y.cdf(z) - exact)) < 2e-3
    assert y.total_probability() == pytest.approx(1.0, abs=1e-9)
    assert y.support()[0] == pytest.approx(-0.25, abs=1e-3)


def test_a_times_b_plus_a_follows_the_product_of_two_u12():
    a, b = dubrix.uniform(1, 2), dubrix.uniform(0, 1)
    z = np.linspace(1, 4, 601)
    for result in (dubrix.evaluate("A*B + A", A=a, B=b), a * b + a):
        assert np.max(np.abs(result.cdf(z) - product_of_two_u12_cdf(z))) < 2e-3


def test_a_plus_b_minus_a_is_b():
    a, b = dubrix.normal(0, 1), dubrix.pert(2, 4, 9)
    assert same((a + b) - a, b)
    assert same(dubrix.evaluate("(a + b) - a", a=a, b=b), b)
    c = dubrix.uniform(0, 1)
    with dubrix.precision(pieces=100, conserve=True):
        r = (c + b) - c
    t = np.linspace(2, 9, 300)
    assert np.max(np.abs(r.cdf(t) - b.cdf(t))) < 2e-3


def _monte_carlo_cdf(inputs, model, t, n=10**7, chunk=10**6, seed=20261230):
    """P(model <= t) from n draws of the inputs by inverse CDF from their pieces."""
    rng = np.random.default_rng(seed)
    below = np.zeros(len(t))
    for _ in range(n // chunk):
        draws = [x.normalized().quantile(rng.random(chunk)) for x in inputs]
        values = np.sort(model(*draws))
        below += np.searchsorted(values, t, side="right")
    return below / n


def test_profit_model_matches_monte_carlo_of_the_same_model():
    units, price = dubrix.pert(800, 1000, 1500), dubrix.normal(10, 1)
    cost = dubrix.triangular(4, 6, 9)
    profit = units * price - units * cost   # at the default precision
    via_text = dubrix.evaluate("units*price - units*cost", units=units, price=price, cost=cost)
    assert same(profit, via_text)
    lo, hi = profit.support()
    t = np.linspace(lo, hi, 200)
    sampled = _monte_carlo_cdf([units, price, cost], lambda u, p, c: u * p - u * c, t)
    assert np.max(np.abs(profit.normalized().cdf(t) - sampled)) < 2e-3
    # the independent copies the operators would otherwise combine are visibly wrong
    independent = units * price - dubrix.iid(units) * cost
    assert np.max(np.abs(independent.normalized().cdf(t) - sampled)) > 1e-2


def test_several_inputs_each_used_twice():
    a, b = dubrix.uniform(1, 2), dubrix.uniform(0, 1)
    with dubrix.precision(pieces=100, conserve=True):
        r = a * b + a - a * b            # is a, through a conditioning on both
    t = np.linspace(1, 2, 101)
    assert np.max(np.abs(r.cdf(t) - a.cdf(t))) < 5e-3
    assert r.error_bound is None


def test_max_min_and_iid():
    x = dubrix.normal(0, 1)
    assert same(dubrix.maximum(x, x), x * 1.0)
    copy = dubrix.iid(x)
    assert copy == x and copy.error_bound == x.error_bound
    assert dubrix.maximum(x, copy).mean() > 0.5  # E max of two N(0, 1) is 1/sqrt(pi)
    m = dubrix.maximum(U01, dubrix.uniform(0, 2), 1.5, dubrix.uniform(-1, 1))
    assert m.support() == (1.5, 2.0)
    assert dubrix.minimum(U01, 0.25, dubrix.uniform(0, 3)).support() == (0.0, 0.25)
    with pytest.raises(TypeError, match="two or more operands"):
        dubrix.maximum(x)
    with pytest.raises(TypeError, match="not a RealPUD"):
        dubrix.iid(1.0)


def test_sum_iid_by_doubling():
    s = dubrix.sum_iid(U01, 10, pieces=100, conserve=True)
    assert s.mean() == pytest.approx(5.0, abs=1e-3)
    assert s.std() ** 2 == pytest.approx(10 / 12, abs=1e-2)
    assert dubrix.sum_iid(U01, 1) == U01
    two = dubrix.sum_iid(U01, 2)
    assert two.support()[1] - two.support()[0] > 1.5  # not 2 * U01's one piece
    with pytest.raises(ValueError, match="n 0 is below 1"):
        dubrix.sum_iid(U01, 0)
    with pytest.raises(TypeError, match="not an integer"):
        dubrix.sum_iid(U01, 2.0)


def test_pickling_keeps_identity_lineage_and_bound():
    x, y = dubrix.normal(0, 1), dubrix.uniform(0, 1)
    s = x + y
    back_x, back_s = pickle.loads(pickle.dumps((x, s)))
    assert same(back_s - back_x, y)
    assert same(pickle.loads(pickle.dumps(x)) - x, x - x)
    assert pickle.loads(pickle.dumps(x)).error_bound == x.error_bound > 0.0
    assert pickle.loads(pickle.dumps(U01)).error_bound == 0.0
    assert pickle.loads(pickle.dumps(s)).error_bound == s.error_bound > 0.0


def test_beyond_the_stated_size_is_refused():
    xs = [dubrix.uniform(i, i + 1) for i in range(5)]
    with dubrix.precision():  # quick operands; the refusal comes before any work
        twice = sum((x * x for x in xs[1:]), xs[0] * xs[0])
        once = sum(xs[1:], xs[0])
    with pytest.raises(ValueError, match="uses 5 inputs more than once"):
        twice + once


def test_a_mapped_input_remembers_it():
    x = dubrix.uniform(1, 2)
    z = dubrix.map(x, math.exp) - x          # increasing on [1, 2]: e^x - x
    t = np.linspace(*z.support(), 200)
    from scipy.optimize import brentq
    lo, hi = math.e - 1, math.exp(2) - 2
    exact = [0.0 if v <= lo else 1.0 if v >= hi else
             brentq(lambda u, v=v: math.exp(u) - u - v, 1, 2) - 1 for v in t]
    assert np.max(np.abs(z.cdf(t) - exact)) <= z.error_bound <= 2e-4   # a proven bound
    assert (dubrix.map(x, math.log) - dubrix.map(x, math.log)).support() == (0.0, 0.0)
    # a function that pickles keeps the lineage; a lambda leaves a new input
    kept = pickle.loads(pickle.dumps(dubrix.map(x, math.sqrt)))
    assert (kept - dubrix.map(x, math.sqrt)).support() == (0.0, 0.0)
    lost = pickle.loads(pickle.dumps(dubrix.map(x, lambda v: v * v)))
    assert "_program" not in lost.__dict__ and lost.error_bound is None


def test_normalized_is_the_same_quantity_and_claims_no_bound_it_lacks():
    x, y = dubrix.uniform(0, 1), dubrix.normal(0, 1)
    assert (x.normalized() - x).support() == (0.0, 0.0)
    with dubrix.precision():  # the operators' rule: no proven bound
        s = x + y
    assert s.normalized().error_bound is None
    assert same((s.normalized() - x) * 1.0, (s - x) * 1.0)
    lossy = dubrix.RealPUD([0], [1], [0.5])
    assert lossy.normalized().error_bound == 0.0
    assert y.normalized().error_bound == y.error_bound > 0.0
    assert dubrix.prob_bound_interval([x], [1, -1], [1, 1], 1.0).error_bound is None


def test_unknown_input_gives_the_unknown_distribution():
    u = dubrix.RealPUD()
    with dubrix.precision():  # the operators' rule, where the unknown stays unknown
        assert (u - u).unknown and (u + u).unknown


def test_error_bounds_and_the_bounds_they_give():
    x = dubrix.uniform(0, 2)
    assert x.error_bound == 0.0 and (x - x).error_bound == 0.0
    with dubrix.precision():
        assert (x + dubrix.uniform(0, 1)).error_bound is None  # the operators' rule
    with dubrix.precision(exact=True, target=1e-4, pieces=4096):
        total = x + dubrix.uniform(0, 1) + dubrix.uniform(0, 3)
        assert 0.0 < total.error_bound <= 2e-4   # bounds add along the expression
        assert (total * 2 - 1).error_bound == total.error_bound
        assert dubrix.reduce(total, pieces=5, exact=True).error_bound > total.error_bound
    assert x.cdf_bounds(0.5) == pytest.approx((0.25, 0.25), abs=1e-15)
    lo, hi = x.quantile_bounds(np.array([0.25, 0.75]))
    assert lo == pytest.approx([0.5, 1.5], abs=1e-14) and hi == pytest.approx([0.5, 1.5], abs=1e-14)
    certified = dubrix.RealPUD([0], [1], [1])
    certified.__dict__["_error"] = 0.1
    assert certified.cdf_bounds(0.5) == pytest.approx((0.4, 0.6))
    assert certified.quantile_bounds(0.95) == pytest.approx((0.85, 1.0))
    with pytest.raises(ValueError, match="cdf_bounds: the distribution carries no proven bound"):
        dubrix.add(x, dubrix.uniform(0, 1), pieces=15).cdf_bounds(1.0)
    with pytest.raises(ValueError, match="quantile_bounds"):
        dubrix.add(x, dubrix.normal(0, 1), pieces=15).quantile_bounds(0.5)
    normal = dubrix.normal(0, 1)  # a family's bound is its fit's distance
    lo, hi = normal.quantile_bounds(0.975)
    assert lo <= 1.959963984540054 <= hi and hi - lo < 5e-3


def test_an_expression_that_comes_out_as_an_input_leaves_the_input_as_it_was():
    a, b = dubrix.uniform(0, 1), dubrix.normal(0, 1)
    before = dict(b.__dict__)
    back = (a + b) - a
    assert back is not b and b.__dict__ == before
    assert same(back, b) and (b - b).support() == (0.0, 0.0)
