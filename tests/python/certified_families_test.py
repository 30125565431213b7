"""The families carry their fit's proven distance, their pieces unchanged."""

import numpy as np
import pytest
from scipy import stats

import dubrix
from dubrix import _dubrix

# (family, arguments, the exact distribution it stands for)
CASES = [
    ("normal", (10, 2), stats.norm(10, 2)),
    ("lognormal", (1, 1), stats.lognorm(1, scale=np.e)),
    ("exponential", (0.5,), stats.expon(scale=2)),
    ("triangular", (1, 2, 5), stats.triang(0.25, loc=1, scale=4)),
    ("pert", (2, 4, 9), stats.beta(1 + 8 / 7, 1 + 20 / 7, loc=2, scale=7)),
    ("beta", (0.5, 1.5, 0, 1), stats.beta(0.5, 1.5)),
    ("truncated_normal", (0, 1, -1, 2), stats.truncnorm(-1, 2)),
    ("from_quantiles", ("lognormal", [(0.5, 1000), (0.9, 2000)]),
     stats.lognorm(np.log(2) / stats.norm.ppf(0.9), scale=1000)),
]


def measured_distance(x, exact):
    """The largest |CDF - exact| on 200 points in every piece and next to its ends."""
    t = np.concatenate([np.linspace(lo, hi, 200) for lo, hi in zip(x.lows, x.highs)])
    t = np.concatenate([t, np.nextafter(x.lows, -np.inf), np.nextafter(x.highs, np.inf)])
    return float(np.max(np.abs(x.cdf(t) - exact.cdf(t))))


@pytest.mark.parametrize("name, args, exact", CASES, ids=[c[0] for c in CASES])
def test_a_family_carries_a_proven_bound_on_the_same_pieces(name, args, exact):
    x = getattr(dubrix, name)(*args)
    raw = getattr(_dubrix, name)(*args)
    assert x.to_xml() == raw.to_xml()
    assert np.array_equal(x.lows, raw.lows) and np.array_equal(x.probs, raw.probs)
    # SciPy's CDF differs from the one the bound is proven against by far less than
    # the bound's own slack.
    assert measured_distance(x, exact) - 1e-9 <= x.error_bound <= 1.25 * measured_distance(x, exact)


def test_uniform_and_percentiles_are_exact_and_a_sum_of_families_is_bounded():
    assert dubrix.uniform(0, 1).error_bound == 0.0
    assert dubrix.from_percentiles([(0, 1), (0.5, 2), (1, 5)]).error_bound == 0.0
    a, b = dubrix.pert(2, 4, 9), dubrix.normal(6, 1)
    total = a + b
    assert a.error_bound + b.error_bound < total.error_bound <= a.error_bound + b.error_bound + 1e-4
    with dubrix.precision():  # the operators' rule proves nothing
        assert (a + b).error_bound is None


def test_from_samples_is_bounded_by_its_exact_distance_from_the_empirical_cdf():
    rng = np.random.default_rng(7)
    # Ties matter: the empirical CDF jumps by their count at once.
    samples = np.concatenate([rng.normal(size=5000), np.repeat([0.25, 1.5], 300)])
    x = dubrix.from_samples(samples, pieces=20)
    values, counts = np.unique(samples, return_counts=True)
    at = np.cumsum(counts) / samples.size
    exact = max(np.max(np.abs(x.cdf(values) - at)),
                np.max(np.abs(x.cdf(np.nextafter(values, -np.inf)) - (at - counts / samples.size))))
    assert exact <= x.error_bound <= exact + 1e-9
    assert np.array_equal(x.lows, _dubrix.from_samples(samples, pieces=20).lows)


def test_bad_parameters_are_the_familys_errors():
    with pytest.raises(ValueError, match="Pert"):
        dubrix.pert(0, 5, 4)
    with pytest.raises(ValueError, match="from_quantiles"):
        dubrix.from_quantiles("gamma", [(0.5, 1), (0.9, 2)])
    with pytest.raises(OverflowError, match="normal"):
        dubrix.normal(0, 1, pieces=2**40)
