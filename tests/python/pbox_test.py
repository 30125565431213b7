"""dubrix.PBox: its answers, pickling, plot and errors."""

import pickle

import numpy as np
import pytest

import dubrix


@pytest.fixture
def box():
    return dubrix.add(dubrix.uniform(0, 1), dubrix.uniform(0, 1), dependence="unknown")


def test_answers_are_the_bounds_cdfs_and_quantiles(box):
    ts = np.array([-1.0, 0.25, 1.0, 1.75, 3.0])
    lo, hi = box.cdf(ts)
    assert np.array_equal(lo, box.right.cdf(ts)) and np.array_equal(hi, box.left.cdf(ts))
    above_lo, above_hi = box.exceedance(ts)
    assert np.array_equal(above_lo, 1 - hi) and np.array_equal(above_hi, 1 - lo)
    assert isinstance(box.cdf(0.5)[0], float) and box.exceedance(0.5) == (1 - box.cdf(0.5)[1],
                                                                          1 - box.cdf(0.5)[0])
    ps = np.array([0.0, 0.1, 0.9, 1.0])
    q_lo, q_hi = box.quantile(ps)
    assert np.array_equal(q_lo, box.left.quantile(ps)) and np.all(q_lo <= q_hi)
    mean_lo, mean_hi = box.mean()
    assert abs(mean_lo - 0.5) < 1e-3 and abs(mean_hi - 1.5) < 1e-3


def test_a_box_made_from_two_distributions():
    b = dubrix.PBox(dubrix.uniform(0, 2), dubrix.uniform(1, 3))
    assert b.cdf(1.5) == (0.25, 0.75) and b.mean() == (1.0, 2.0)
    point = dubrix.PBox(2, 2.0)
    assert point.quantile(0.3) == (2.0, 2.0)


def test_pickle_is_exact(box):
    copy = pickle.loads(pickle.dumps(box))
    for a, b in [(copy.left, box.left), (copy.right, box.right)]:
        assert a.to_xml() == b.to_xml() and np.array_equal(a.lows, b.lows)


@pytest.mark.parametrize("make, error, message", [
    (lambda: dubrix.PBox(dubrix.uniform(1, 2), dubrix.uniform(0, 1)), ValueError,
     "left is not left of its right"),
    (lambda: dubrix.PBox(dubrix.uniform(0, 2), dubrix.uniform(0.5, 1.5)), ValueError,
     "left is not left of its right"),
    (lambda: dubrix.PBox(dubrix.RealPUD([0], [1], [0.0]), dubrix.uniform(0, 1)), ValueError,
     "probability"),
    (lambda: dubrix.PBox("a", dubrix.uniform(0, 1)), TypeError, "str"),
])
def test_bad_boxes_are_refused(make, error, message):
    with pytest.raises(error) as caught:
        make()
    assert message in str(caught.value) and str(caught.value).startswith("Dubrix: ")


@pytest.mark.parametrize("query, argument, message", [
    ("cdf", float("nan"), "NaN"),
    ("exceedance", [0.0, float("nan")], "NaN"),
    ("quantile", 1.5, "not in [0, 1]"),
    ("quantile", [-0.1, 0.5], "not in [0, 1]"),
])
def test_bad_queries_name_the_value(box, query, argument, message):
    with pytest.raises(ValueError, match=None) as caught:
        getattr(box, query)(argument)
    assert message in str(caught.value)


def test_a_bad_state_is_refused(box):
    fresh = dubrix.PBox.__new__(dubrix.PBox)
    with pytest.raises(ValueError, match="not a pickled PBox"):
        fresh.__setstate__((box.left,))


def test_plot_draws_both_bounds_and_the_band(box, tmp_path):
    ax = box.plot()
    assert [t.get_text() for t in ax.get_legend().get_texts()] == [
        "left (upper CDF)", "band", "right (lower CDF)"]
    upper, lower = ax.lines[0].get_ydata(), ax.lines[1].get_ydata()
    assert np.all(upper >= lower) and len(ax.collections) == 1
    path = tmp_path / "box.png"
    ax.figure.savefig(path)
    import matplotlib.image

    pixels = matplotlib.image.imread(path)
    assert pixels.std() > 0.05  # a picture, not a blank page
    from matplotlib.figure import Figure

    mine = Figure().add_subplot()
    assert box.plot(ax=mine, label="cost") is mine
    assert [t.get_text() for t in mine.get_legend().get_texts()] == ["cost: band"]
