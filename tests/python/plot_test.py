"""The plots: files written, the axes and what they hold."""

import subprocess
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402
import pytest  # noqa: E402

import dubrix  # noqa: E402
from conftest import package_env  # noqa: E402

# A piece, a point mass at 2.5 and a piece after a gap.
X = dubrix.RealPUD([0, 2.5, 3], [2, 2.5, 4], [0.5, 0.2, 0.3])


@pytest.fixture(autouse=True)
def close_figures():
    yield
    plt.close("all")


def test_importing_the_package_does_not_import_matplotlib():
    code = "import sys, dubrix; sys.exit('matplotlib' in sys.modules)"
    assert subprocess.run([sys.executable, "-c", code], env=package_env()).returncode == 0


def test_cdf_is_the_piecewise_linear_curve_through_the_pieces_ends(tmp_path):
    ax = X.plot(kind="cdf", quantiles=[0.1, 0.5, 0.9])
    xs, ys = ax.lines[0].get_data()
    # Through every end, linear between: the curve agrees with the CDF at the midpoints too.
    inside = (xs > 0) & (xs < 4)
    for a, b, ya, yb in zip(xs[:-1], xs[1:], ys[:-1], ys[1:]):
        if a < b and 0 <= a and b <= 4:
            assert X.cdf((a + b) / 2) == pytest.approx((ya + yb) / 2)
    assert inside.any() and ys[0] == 0.0 and ys[-1] == 1.0
    # The point mass is a vertical step of its probability.
    at_point = ys[np.isclose(xs, 2.5)]
    assert at_point.max() - at_point.min() == pytest.approx(0.2)
    assert ax.get_xlabel() and ax.get_ylabel()
    assert len(ax.texts) == 3  # the quantile markers
    ax.figure.savefig(tmp_path / "cdf.png")
    assert (tmp_path / "cdf.png").stat().st_size > 5000


@pytest.mark.parametrize("x, p, text", [
    (dubrix.RealPUD([-1], [1 + 1e-9], [1]), 0.5, "P50 = 0.000"),  # a few ulps from 0
    (dubrix.RealPUD([0], [3000], [1]), 0.1, "P10 = 300"),
    (dubrix.RealPUD([0], [0.002], [1]), 0.25, "P25 = 0.000500"),
    (dubrix.RealPUD([1e300], [1.5e300], [1]), 0.5, "P50 = 1.25e+300"),
    (dubrix.RealPUD([1e-300], [1.5e-300], [1]), 0.5, "P50 = 1.25e-300"),
    (dubrix.RealPUD([1e9], [1e9 + 1], [1]), 0.5, "P50 = 1000000000.5"),
])
def test_quantile_labels_read_to_the_plotted_range(x, p, text):
    ax = x.plot(quantiles=[p])
    assert [t.get_text() for t in ax.texts] == [text]


def test_pdf_is_steps_with_point_masses_as_stems():
    ax = X.plot(kind="pdf")
    steps = [p for p in ax.patches]
    assert steps, "the density is drawn as stairs"
    stems = [other for other in ax.figure.axes if other is not ax]
    assert len(stems) == 1 and "point mass" in stems[0].get_ylabel()
    assert ax.get_ylabel() == "density"
    assert ax.get_ylim()[1] == pytest.approx(1.08 * 0.3)  # 0.3 over [3, 4]


def test_plot_draws_on_a_given_axes_and_rejects_other_kinds():
    fig, ax = plt.subplots()
    assert X.plot(ax=ax) is ax
    with pytest.raises(ValueError, match="kind 'box'"):
        X.plot(kind="box")


def test_compare_labels_each_distribution(tmp_path):
    y = X + 1.0
    ax = dubrix.plot.compare([X, y], labels=["X", "X + 1"])
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["X", "X + 1"]
    assert len(ax.lines) == 2
    # Both curves run over the common range, flat at 0 and 1 out to its ends.
    (xa, ya), (xb, yb) = (line.get_data() for line in ax.lines)
    assert (xa[0], xa[-1]) == (xb[0], xb[-1]) and xa[0] < 0 and xa[-1] > 5
    assert (ya[0], ya[-1], yb[0], yb[-1]) == (0.0, 1.0, 0.0, 1.0)
    # Densities: the y range holds the highest of them, whichever is drawn last.
    ax = dubrix.plot.compare([dubrix.uniform(0, 1), dubrix.uniform(0, 4)], kind="pdf",
                             quantiles=[0.5])
    assert ax.get_ylim()[1] == pytest.approx(1.08)
    # Each distribution's quantile label takes its own colour and line.
    first, second = ax.texts
    assert first.get_color() != second.get_color()
    assert first.xyann[1] != second.xyann[1]
    with pytest.raises(ValueError, match="1 labels for 2 distributions"):
        dubrix.plot.compare([X, y], labels=["X"])


def test_band_of_a_y_uncertain_function():
    g = dubrix.YUncertainPLFunction()
    g.add_point(0, dubrix.RealPUD([1], [2], [1]))
    g.add_point(10, dubrix.RealPUD([3], [6], [1]))
    ax = g.plot()
    assert len(ax.collections) == 1  # the band
    xs, mean = ax.lines[0].get_data()
    assert mean[list(xs).index(10.0)] == 4.5
    with pytest.raises(ValueError, match="no points"):
        dubrix.YUncertainPLFunction().plot()


def test_a_lossy_result_is_drawn_with_what_it_kept():
    lossy = dubrix.RealPUD([0, 1], [1, 2], [0.5, 0.3])  # kept 0.8
    ax = lossy.plot(label="lossy", quantiles=[0.5])
    xs, ys = ax.lines[0].get_data()
    assert ys[-1] == pytest.approx(0.8) and ys.max() == pytest.approx(0.8)
    assert lossy.cdf(1.0) * 0.8 == pytest.approx(ys[np.flatnonzero(xs == 1.0)[0]])
    assert [t.get_text() for t in ax.get_legend().get_texts()] == ["lossy (probability kept 0.8)"]
    # The quantile's point sits on the drawn curve.
    (marker,) = [line for line in ax.lines[1:] if line.get_marker() == "o"]
    assert marker.get_ydata()[0] == pytest.approx(0.5 * 0.8)
    # The density adds up to the kept total too; a loss too small for four digits
    # still reads as a loss.
    ax = lossy.plot(kind="pdf")
    assert ax.get_ylim()[1] == pytest.approx(1.08 * 0.5)
    assert ax.get_legend().get_texts()[0].get_text() == "probability kept 0.8"
    nearly = dubrix.RealPUD([0], [1], [1 - 1e-6]).plot()
    assert nearly.get_legend().get_texts()[0].get_text() == "probability kept 0.999999"
    assert X.plot().get_legend() is None  # a whole distribution needs no word


def test_plots_in_a_loop_leave_nothing_in_pyplot(recwarn):
    for i in range(25):
        X.plot(kind="cdf" if i % 2 else "pdf")
        dubrix.plot.compare([X, X + 1.0], labels=["a", "b"])
    assert plt.get_fignums() == []
    assert not [w for w in recwarn if "More than 20 figures" in str(w.message)]
