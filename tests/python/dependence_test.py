"""dependence= on the combining functions, and dubrix.gaussian."""

import math

import numpy as np
import pytest

import dubrix

GRID = np.linspace(-0.5, 2.5, 3001)


def uniform():
    return dubrix.uniform(0, 1)


def uniform12():
    return dubrix.uniform(1, 2)


def clamp(v):
    return np.clip(v, 0.0, 1.0)


# (operation, dependence, x, y, exact CDF, where to look)
EXACT = [
    (dubrix.add, "comonotone", uniform, uniform, lambda z: clamp(z / 2), GRID),
    (dubrix.add, dubrix.gaussian(1), uniform, uniform, lambda z: clamp(z / 2), GRID),
    (dubrix.subtract, "countermonotone", uniform, uniform, lambda z: clamp((z + 1) / 2),
     np.linspace(-1.5, 1.5, 3001)),
    (dubrix.multiply, "comonotone", uniform12, uniform12,
     lambda z: clamp(np.sqrt(np.maximum(z, 0.0)) - 1), np.linspace(0.5, 4.5, 4001)),
    (dubrix.maximum, "countermonotone", uniform, uniform, lambda z: clamp(2 * z - 1), GRID),
    (dubrix.minimum, "countermonotone", uniform, uniform, lambda z: clamp(2 * z), GRID),
    (dubrix.maximum, "comonotone", uniform, uniform, lambda z: clamp(z), GRID),
]


@pytest.mark.parametrize("operation, dependence, x, y, exact, ts", EXACT)
def test_exact_cases_within_the_stated_bound(operation, dependence, x, y, exact, ts):
    result = operation(x(), y(), dependence=dependence)
    error = np.max(np.abs(result.cdf(ts) - exact(ts)))
    assert result.error_bound is not None and result.error_bound <= 1e-4
    assert error <= 1e-4 and error <= result.error_bound + 1e-12


@pytest.mark.parametrize("operation, dependence, point", [
    (dubrix.add, "countermonotone", 1.0),
    (dubrix.add, dubrix.gaussian(-1), 1.0),
    (dubrix.subtract, "comonotone", 0.0),
    (dubrix.divide, "comonotone", 1.0),
])
def test_perfectly_joined_operands_give_a_point(operation, dependence, point):
    x, y = (uniform12(), uniform12()) if operation is dubrix.divide else (uniform(), uniform())
    lo, hi = operation(x, y, dependence=dependence).support()
    assert abs(lo - point) < 1e-9 and abs(hi - point) < 1e-9


def test_gaussian_zero_and_the_default_are_independent_to_the_bit():
    x, y = dubrix.pert(2, 4, 9), dubrix.uniform(0, 3)
    plain = dubrix.add(x, y)
    for dependence in ("independent", dubrix.gaussian(0.0)):
        joined = dubrix.add(x, y, dependence=dependence)
        for field in ("lows", "highs", "probs"):
            assert np.array_equal(getattr(joined, field), getattr(plain, field))
        assert joined.error_bound == plain.error_bound
    with dubrix.precision():  # the operators' rule
        assert dubrix.add(x, y, dependence="independent").to_xml() == (x + y).to_xml()


def test_gaussian_copula_of_normals_is_the_normal_of_the_summed_variance():
    x, y = dubrix.normal(0, 1), dubrix.normal(0, 1)
    ts = np.linspace(-6, 6, 1201)
    for rho in (-0.6, 0.3, 0.8):
        total = dubrix.add(x, y, dependence=dubrix.gaussian(rho))
        sd = math.sqrt(2 + 2 * rho)
        exact = np.array([0.5 * math.erfc(-t / (sd * math.sqrt(2))) for t in ts])
        assert np.max(np.abs(total.cdf(ts) - exact)) < 3e-3


def test_every_named_dependence_lies_inside_the_unknown_bounds():
    x, y = dubrix.pert(20, 30, 60), dubrix.normal(40, 8)
    box = dubrix.add(x, y, dependence="unknown")
    ts = np.linspace(0, 140, 2801)
    lo, hi = box.cdf(ts)
    for dependence in ("independent", "comonotone", "countermonotone", dubrix.gaussian(0.6),
                       dubrix.gaussian(-0.4)):
        cdf = dubrix.add(x, y, dependence=dependence).cdf(ts)
        assert np.all(cdf >= lo - 1e-4) and np.all(cdf <= hi + 1e-4), dependence


def test_unknown_sum_of_uniforms_encloses_the_known_envelope_closely():
    box = dubrix.add(uniform(), uniform(), dependence="unknown")
    assert isinstance(box, dubrix.PBox)
    lo, hi = box.cdf(GRID)
    lower, upper = clamp(GRID - 1), clamp(GRID)
    assert np.all(lo <= lower + 1e-12) and np.all(hi >= upper - 1e-12)  # never inside
    assert np.max(lower - lo) <= 0.02 and np.max(hi - upper) <= 0.02
    q_lo, q_hi = box.quantile(0.5)
    assert abs(q_lo - 0.5) <= 0.02 and abs(q_hi - 1.5) <= 0.02


def test_unknown_dependence_composes_with_boxes_distributions_and_numbers():
    u = uniform()
    box = dubrix.add(u, uniform(), dependence="unknown")
    chain = dubrix.add(box, uniform(), dependence="unknown")
    ts = np.linspace(-0.5, 3.5, 2001)
    lo, hi = chain.cdf(ts)
    # The envelope of a sum of three uniforms under unknown dependence holds the
    # comonotone sum (U(0, 3)) and the independent one.
    for cdf in (clamp(ts / 3), dubrix.add(dubrix.add(u, uniform()), uniform()).cdf(ts)):
        assert np.all(lo <= cdf + 1e-9) and np.all(hi >= cdf - 1e-9)
    shifted = dubrix.add(box, 10.0, dependence="unknown")
    # Read again at its levels, outward: within a level of the box moved by 10.
    (s_lo, s_hi), (b_lo, b_hi) = shifted.quantile(0.5), box.quantile(0.5)
    assert b_lo + 10 - 1e-3 <= s_lo <= b_lo + 10 and b_hi + 10 <= s_hi <= b_hi + 10 + 1e-3
    folded = dubrix.maximum(u, uniform(), uniform(), dependence="unknown")
    assert isinstance(folded, dubrix.PBox)


def test_three_comonotone_operands_fold():
    result = dubrix.maximum(uniform(), uniform(), uniform(), dependence="comonotone")
    assert np.max(np.abs(result.cdf(GRID) - clamp(GRID))) <= 2e-4


def test_a_joined_result_is_one_quantity_and_refuses_its_own_operands():
    x, y, z = uniform(), uniform(), uniform()
    joined = dubrix.add(x, y, dependence="comonotone")
    assert (joined - joined).support() == (0.0, 0.0)
    assert (joined + z).support()[1] == pytest.approx(3.0)
    other = dubrix.add(x, z, dependence="countermonotone")
    for a, b in [(joined, x), (y, joined), (joined * 2 + 1, x + 1), (joined, other)]:
        with pytest.raises(ValueError, match="joined under a named dependence"):
            a - b
        with pytest.raises(ValueError, match="joined under a named dependence"):
            dubrix.add(a, b, dependence="comonotone")
    # Pickled, it remembers what it was joined from.
    import pickle

    with pytest.raises(ValueError, match="joined under a named dependence"):
        pickle.loads(pickle.dumps(joined)) + x


def test_the_operators_rule_gives_no_bound():
    result = dubrix.add(uniform(), uniform(), dependence="comonotone", pieces=15)
    assert result.error_bound is None
    assert np.max(np.abs(result.cdf(GRID) - clamp(GRID / 2))) < 0.05


@pytest.mark.parametrize("make, error, message", [
    (lambda: dubrix.gaussian(1.5), ValueError, "rho 1.5"),
    (lambda: dubrix.gaussian(-1.0000001), ValueError, "rho -1.0000001"),
    (lambda: dubrix.gaussian(float("nan")), ValueError, "rho nan"),
    (lambda: dubrix.gaussian("0.5"), TypeError, "rho '0.5'"),
    (lambda: dubrix.add(uniform(), uniform(), dependence="comonotonic"), ValueError,
     "'comonotonic'"),
    (lambda: dubrix.add(uniform(), uniform(), dependence=0.6), TypeError, "dependence 0.6"),
    (lambda: dubrix.maximum(uniform(), uniform(), uniform(), dependence="countermonotone"),
     ValueError, "not 3"),
    (lambda: dubrix.add(dubrix.add(uniform(), uniform(), dependence="unknown"), uniform(),
                        dependence="comonotone"), TypeError, "PBox"),
    (lambda: dubrix.divide(uniform(), dubrix.add(uniform(), uniform(), dependence="unknown"),
                           dependence="unknown"), ValueError, "0"),
    (lambda: dubrix.add(uniform(), "x", dependence="unknown"), TypeError, "str"),
    (lambda: dubrix.maximum(dubrix.add(uniform(), uniform(), dependence="unknown"), 1.0),
     TypeError, "needs dependence=\"unknown\""),
])
def test_bad_dependences_name_the_value(make, error, message):
    with pytest.raises(error, match=None) as caught:
        make()
    assert message in str(caught.value) and str(caught.value).startswith("Dubrix: ")


def test_a_named_dependence_of_operands_that_share_an_input_is_refused():
    x, y = uniform(), uniform()
    before = (x.lows.copy(), x.probs.copy())
    shared = x + y
    for a, b in [(x, x), (shared, x), (shared, y)]:
        with pytest.raises(ValueError, match="share an input"):
            dubrix.add(a, b, dependence="comonotone")
    assert np.array_equal(x.lows, before[0]) and np.array_equal(x.probs, before[1])
    # The default keeps the shared-input rule: x - x is the point 0.
    assert dubrix.subtract(x, x).support() == (0.0, 0.0)
