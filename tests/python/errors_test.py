"""How the library's errors reach Python: the exception class and the C++ message
that names the operation and the value."""

import numpy as np
import pytest

import dubrix

X = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])


def _mixture():
    mix = dubrix.UncertainPLFunction()
    mix.add(dubrix.YUncertainPLFunction(), 1.0)
    return mix


ROWS = [
    # bad input checked by the bindings
    (lambda: dubrix.RealPUD([0, 1], [1], [1, 1]), ValueError, "Dubrix: RealPUD: lows, highs and probs"),
    (lambda: dubrix.RealPUD([[0]], [[1]], [[1]]), ValueError, "lows must be one-dimensional"),
    (lambda: dubrix.CertainPLFunction([0, 1], [0]), ValueError, "xs and ys must have one value"),
    (lambda: dubrix.YUncertainPLFunction().add_point(0, X + X), ValueError,
     "YUncertainPLFunction.add_point: the distribution at x 0 is not valid"),
    (lambda: X + dubrix.IntegerPUD(1), TypeError, ""),
    (lambda: X.cdf("abc"), TypeError, "Dubrix: RealPUD.cdf: t of type str is neither a number"),
    (lambda: X.quantile([[0.5], [0.1, 0.2]]), TypeError, "RealPUD.quantile: p of type list"),
    (lambda: X.probability(0, 1j), TypeError, "RealPUD.probability: b of type complex"),
    (lambda: dubrix.CertainPLFunction([0], [1])(["a"]), TypeError, "CertainPLFunction: t of type list"),
    (lambda: X.cdf(10**400), OverflowError, "RealPUD.cdf: t, an integer of 1329 bits, does not fit"),
    (lambda: dubrix.add(X, -10**400), OverflowError, "add: the operand, an integer of 1329 bits"),
    (lambda: dubrix.map(X, lambda t: "s"), TypeError, "Dubrix: map: f returned a str, not a number"),
    (lambda: X.sample(3, seed=-1), ValueError, "RealPUD.sample: seed -1 is outside 0 ... 2**64 - 1"),
    (lambda: X.sample(3, seed=2**64), ValueError, "seed 18446744073709551616 is outside"),
    # the library's own checks
    (lambda: dubrix.CertainPLFunction()(1.0), ValueError, "Dubrix: CertainPLFunction::getYatX"),
    (lambda: dubrix.CertainPLFunction([0, 0], [0, 1]) + dubrix.CertainPLFunction([0, 1], [0, 1]),
     ValueError, "Dubrix: "),
    (lambda: dubrix.YUncertainPLFunction().apply(1.0), ValueError, "Dubrix: "),
    (lambda: dubrix.YUncertainPLFunction().add_point(float("nan"), X), ValueError, "x nan"),
    (lambda: dubrix.RealPUD([1], [0], [1]) + X, ValueError, "Dubrix: "),
    (lambda: dubrix.from_template("<tpud><piece prob='1' low='0' high='1'><term index='1' "
                                  "low_coef='1' high_coef='1'/></piece></tpud>", [X]),
     ValueError, "index 1 is outside 0 … 0"),
    (lambda: dubrix.prob_bound_interval([X], [1.0], [1.0, 1.0], 1.0), ValueError, "Dubrix: "),
    (lambda: dubrix.multiply(X, 1e308), OverflowError,
     "Dubrix: Multiply: first operand piece 1 [1, 3] times 1e+308 overflows to inf"),
    # a combination whose working set would pass the memory limit, refused before it starts
    (lambda: dubrix.add(X, X, segment_probability=1e-4), MemoryError,
     "100000000 segment pairs need about 7.6 GB"),
    # indexes
    (lambda: _mixture().prob_at(1), IndexError, "index 1 is outside 0 … 0"),
    (lambda: _mixture().function_at(-1), IndexError, "index -1"),
    # 32 bits
    (lambda: dubrix.IntegerInterval(0, 2**31), OverflowError,
     "Dubrix: IntegerInterval: upper 2147483648 does not fit a 32-bit integer"),
    (lambda: dubrix.IntegerInterval(0, 2**30) * dubrix.IntegerInterval(0, 4), OverflowError, "Dubrix: "),
    (lambda: dubrix.IntegerPUD([0], [2**33], [1.0]), OverflowError, "highs 8589934592"),
    (lambda: dubrix.RealPUD([1e12], [2e12], [1.0]).discretize(1), ValueError, "32-bit"),
    # XML
    (lambda: dubrix.RealPUD.from_xml("<pud><piece"), dubrix.XmlError, "offset"),
    (lambda: dubrix.RealPUD.from_xml("<other/>"), dubrix.XmlError, '"pud"'),
    (lambda: dubrix.RealPUD.from_xml('<pud><piece prob="1" low="0"/></pud>'), dubrix.XmlError, "high"),
    (lambda: dubrix.RealPUD.from_xml('<pud><piece prob="x" low="0" high="1"/></pud>'), ValueError, '"x"'),
    (lambda: dubrix.CertainPLFunction.from_xml("<interval/>"), dubrix.XmlError, '"plf"'),
    (lambda: dubrix.IntegerPUD.from_xml('<pud><piece prob="1" low="0.5" high="1"/></pud>'),
     ValueError, "0.5"),
    (lambda: dubrix.from_template("<tpud>", [X]), dubrix.XmlError, "offset"),
]


@pytest.mark.parametrize("call, error, message", ROWS)
def test_error_mapping(call, error, message):
    with pytest.raises(error) as raised:
        call()
    assert message in str(raised.value)


def test_xml_error_is_a_value_error():
    assert issubclass(dubrix.XmlError, ValueError)


def test_a_failed_read_leaves_the_operands_as_they_were():
    before = X.lows.tolist(), X.highs.tolist(), X.probs.tolist()
    with pytest.raises(ValueError):
        dubrix.RealPUD([1], [0], [1]) + X
    assert (X.lows.tolist(), X.highs.tolist(), X.probs.tolist()) == before
    g = dubrix.YUncertainPLFunction()
    g.add_point(1.0, X)
    with pytest.raises(ValueError):
        g.add_point(2.0, X + X)
    assert len(g) == 1 and g.to_xml().count("<v1>") == 1


@pytest.mark.parametrize("call, message", [
    (lambda: dubrix.RealPUD().cdf(0.0), "Dubrix: "),
    (lambda: dubrix.RealPUD([0], [1], [0.0]).quantile(0.5), "Dubrix: "),
    (lambda: X.quantile(1.5), "1.5"),
    (lambda: X.cdf(float("nan")), "NaN"),
    (lambda: X.cdf(np.array([0.0, np.nan])), "t[1] is NaN"),
    (lambda: X.sample(-1), "n -1 is negative"),
])
def test_query_errors(call, message):
    with pytest.raises(ValueError) as raised:
        call()
    assert message in str(raised.value)


@pytest.mark.parametrize("call", [
    lambda: dubrix.normal(0, 0),
    lambda: dubrix.pert(3, 1, 2),
    lambda: dubrix.uniform(1, 1),
    lambda: dubrix.normal(0, 1, pieces=0),
    lambda: dubrix.from_samples([1.0]),
    lambda: dubrix.from_percentiles([(0.1, 1), (1, 2)]),
])
def test_family_errors(call):
    with pytest.raises(ValueError, match="Dubrix: "):
        call()


@pytest.mark.parametrize("call, error", [
    (lambda: X / dubrix.RealPUD([-1], [1], [1]), ValueError),
    (lambda: X / 0.0, ValueError),
    (lambda: dubrix.add(X, X, pieces=0), ValueError),
    (lambda: dubrix.add(X, X, segment_probability=1.5), ValueError),
    (lambda: dubrix.add(X, X, pieces=2**40), OverflowError),
    (lambda: dubrix.map(X, lambda t: float("nan")), ValueError),
    (lambda: dubrix.map(X, lambda t: 1 / 0), ZeroDivisionError),  # f's own error
    (lambda: dubrix.add(X, "1"), TypeError),
])
def test_precision_errors(call, error):
    with pytest.raises(error):
        call()
