"""Every binding's main path gives the C++ library's answer, bit for bit: the inputs
and results come from python_reference, which calls the library directly."""

import numpy as np
import pytest

import dubrix
from conftest import assert_same_bits, assert_same_pud, pud


@pytest.fixture(autouse=True)
def operators_rule():
    """The library's defaults are the operators' rule, which the package's default
    precision is not."""
    with dubrix.precision():
        yield


def _precision(case):
    return dict(pieces=int(case["pieces"]), segment_probability=case["segment_probability"],
                conserve=case["conserve"])


# case name -> the package's computation of the result from the case's fields
PUD_CASES = {
    "add": lambda c: pud(c["x"]) + pud(c["y"]),
    "multiply": lambda c: pud(c["x"]) * pud(c["y"]),
    "negate": lambda c: -pud(c["x"]),
    "shift": lambda c: pud(c["x"]) + c["c"],
    "scale": lambda c: pud(c["x"]) * c["c"],
    "discretize": lambda c: pud(c["x"]).discretize(int(c["n"])),
    "prob_bound_interval": lambda c: dubrix.prob_bound_interval(
        [pud(c["x"]), pud(c["y"])], c["low"], c["high"], c["prob"]),
    "template": lambda c: dubrix.from_template(c["template"], [pud(c["x"]), pud(c["y"])]),
    "uniform": lambda c: dubrix.uniform(*c["args"]),
    "normal": lambda c: dubrix.normal(c["args"][0], c["args"][1], pieces=int(c["args"][2])),
    "lognormal": lambda c: dubrix.lognormal(c["args"][0], c["args"][1], pieces=int(c["args"][2])),
    "exponential": lambda c: dubrix.exponential(c["args"][0], pieces=int(c["args"][1])),
    "triangular": lambda c: dubrix.triangular(*c["args"][:3], pieces=int(c["args"][3])),
    "pert": lambda c: dubrix.pert(*c["args"][:3], pieces=int(c["args"][3])),
    "beta": lambda c: dubrix.beta(*c["args"][:4], pieces=int(c["args"][4])),
    "from_samples": lambda c: dubrix.from_samples(c["samples"], pieces=int(c["pieces"])),
    "from_percentiles": lambda c: dubrix.from_percentiles(list(zip(c["p"], c["x"]))),
    "subtract": lambda c: pud(c["x"]) - pud(c["y"]),
    "divide": lambda c: pud(c["x"]) / pud(c["y"]),
    "shift_left": lambda c: c["c"] + pud(c["x"]),
    "scale_left": lambda c: c["c"] * pud(c["x"]),
    "subtract_number": lambda c: pud(c["x"]) - c["c"],
    "divide_number": lambda c: pud(c["x"]) / c["c"],
    "add_fine": lambda c: dubrix.add(pud(c["x"]), pud(c["y"]), **_precision(c)),
    "multiply_fine": lambda c: dubrix.multiply(pud(c["x"]), pud(c["y"]), **_precision(c)),
    "subtract_fine": lambda c: dubrix.subtract(pud(c["x"]), pud(c["y"]), **_precision(c)),
    "divide_fine": lambda c: dubrix.divide(pud(c["x"]), pud(c["y"]), **_precision(c)),
    "maximum": lambda c: dubrix.maximum(pud(c["x"]), pud(c["y"])),
    "add_preset_fine": lambda c: dubrix.add(pud(c["x"]), pud(c["y"]), **dubrix.fine_precision()),
    "minimum_fine": lambda c: dubrix.minimum(pud(c["x"]), pud(c["y"]), **_precision(c)),
    "reduce_fine": lambda c: dubrix.reduce(pud(c["x"]), **_precision(c)),
    "map_square": lambda c: dubrix.map(pud(c["x"]), lambda t: t * t),
}


@pytest.mark.parametrize("name", sorted(PUD_CASES))
def test_distribution_results(reference, name):
    case = reference[name]
    assert_same_pud(PUD_CASES[name](case), case["result"])


def test_moments(reference):
    x = pud(reference["moments"]["x"])
    assert_same_bits([x.mean(), x.std()], reference["moments"]["result"])


def test_integer_pud(reference):
    c = reference["integer_pud"]
    x = dubrix.IntegerPUD([0, 2], [3, 5], [0.4, 0.6])
    assert_same_bits([x.mean(), x.std()], c["moments"])
    n = x.normalized()
    assert np.column_stack([n.lows, n.highs]).ravel().tolist() == c["ends"]
    assert_same_bits(n.probs, c["probs"])


def test_functions(reference):
    c = reference["certain_function"]
    f = dubrix.CertainPLFunction(c["xs"], c["ys"])
    assert_same_bits(f(np.array(c["t"])), c["result"])
    assert_same_bits([f(t) for t in c["t"]], c["result"])

    c = reference["y_uncertain_function"]
    g = dubrix.YUncertainPLFunction()
    g.add_point(0.0, dubrix.RealPUD([1, 2], [2, 3], [0.5, 0.5]))
    g.add_point(10.0, dubrix.RealPUD([3, 5], [4, 7], [0.25, 0.75]))
    low, high = g.apply(c["t"])
    assert_same_bits(low, c["low"])
    assert_same_bits(high, c["high"])
    assert_same_bits(g.mean_function()(c["t"]), c["mean"])


def test_queries(reference):
    c = reference["queries"]
    x, s = pud(c["x"]), pud(c["x"]) + pud(c["y"])
    t = np.array(c["t"])
    assert_same_bits(x.cdf(t), c["cdf"])
    assert_same_bits(x.exceedance(t), c["exceedance"])
    assert_same_bits(x.pdf(t), c["pdf"])
    assert_same_bits(x.probability(0.5, t), c["probability"])
    assert_same_bits(x.quantile(c["p"]), c["quantile"])
    assert_same_bits([x.cdf(v) for v in t], c["cdf"])  # the scalar path too
    assert_same_bits([s.total_probability()], [c["total"]])
    assert_same_bits(s.support(), c["support"])
    assert_same_pud(s.normalized(), c["normalized"])
    assert_same_bits(x.sample(5, seed=42), c["sample"])
    assert_same_bits([dubrix.kolmogorov_distance(x, pud(c["y"]))], [c["kolmogorov"]])


@pytest.mark.parametrize("combine", [dubrix.add, dubrix.multiply, dubrix.maximum, dubrix.minimum],
                         ids=lambda f: f.__name__)
def test_conserved_results_do_not_depend_on_the_operands_order(combine):
    x = dubrix.RealPUD([0, 1, 2.5], [1, 2.5, 2.5], [0.3, 0.6, 0.1])
    y = dubrix.pert(1, 2, 6, pieces=20)
    assert combine(x, y, conserve=True, pieces=25) == combine(y, x, conserve=True, pieces=25)
