"""The value classes as Python values: construction from array-likes, the arrays,
len, repr, equality on bits, hashing, pickle and copy."""

import copy
import pickle
import re

import numpy as np
import pytest

import dubrix


def test_real_pud_from_array_likes_keeps_every_piece_as_given():
    x = dubrix.RealPUD((2.0, 0), np.array([3, 1], dtype=np.int32), [0.25, 0.75])
    assert len(x) == 2 and not x.unknown
    assert x.lows.dtype == np.float64
    assert x.lows.tolist() == [2.0, 0.0]  # order kept, nothing sorted
    assert x.highs.tolist() == [3.0, 1.0]
    assert x.probs.tolist() == [0.25, 0.75]
    x.lows[0] = 99.0  # a copy: the distribution does not change
    assert x.lows[0] == 2.0


@pytest.mark.parametrize("make, pieces, unknown", [
    (lambda: dubrix.RealPUD(), 1, True),
    (lambda: dubrix.RealPUD(2.5), 1, False),
    (lambda: dubrix.RealPUD(dubrix.RealInterval(1, 4)), 1, False),
    (lambda: dubrix.RealPUD([], [], []), 0, False),
    (lambda: dubrix.RealPUD([0], [1], [1], unknown=True), 1, True),
])
def test_real_pud_constructors(make, pieces, unknown):
    x = make()
    assert (len(x), x.unknown) == (pieces, unknown)


def test_repr_shows_pieces_support_and_kept_probability():
    assert repr(dubrix.RealPUD()) == "RealPUD(unknown)"
    x = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])
    with dubrix.precision():  # the operators' rule, which loses some probability
        text = repr(x + dubrix.iid(x))
    assert text.startswith("RealPUD(15 pieces")
    assert "support [" in text and "probability 0.9" in text
    assert repr(dubrix.RealPUD([0, 5], [1, 6], [1.0, 0.0])) == \
        "RealPUD(2 pieces, support [0, 1], probability 1)"
    assert repr(dubrix.RealPUD([], [], [])) == "RealPUD(0 pieces, no support, probability 0)"
    assert repr(dubrix.IntegerPUD([4, 0, 9], [6, 1, 9], [0.5, 0.25, 0.0])) == \
        "IntegerPUD(3 pieces, support [0, 6], probability 0.75)"
    assert repr(dubrix.IntegerPUD()) == "IntegerPUD(unknown)"
    assert repr(dubrix.RealInterval(1.5, 2)) == "RealInterval(1.5, 2)"
    assert repr(dubrix.IntegerInterval()) == "IntegerInterval(unknown)"


def test_equality_is_on_bits():
    a = dubrix.RealPUD([0.0], [1.0], [1.0])
    assert a == dubrix.RealPUD([0.0], [1.0], [1.0])
    assert hash(a) == hash(dubrix.RealPUD([0.0], [1.0], [1.0]))
    assert a != dubrix.RealPUD([-0.0], [1.0], [1.0])  # equal as numbers, not as bits
    assert a != dubrix.RealPUD([0.0], [1.0], [1.0], unknown=True)
    assert a != dubrix.RealPUD([0.0], [1.0], [np.nextafter(1.0, 0)])
    assert a != "not a distribution"
    nan = dubrix.RealPUD([np.nan], [1.0], [1.0])
    assert nan == dubrix.RealPUD([np.nan], [1.0], [1.0])  # the same NaN
    assert dubrix.RealInterval(0.0, 1) != dubrix.RealInterval(-0.0, 1)
    # The mixture compares its entries: the probabilities and the functions' bits.
    one, two = _mixture(), _mixture()
    assert one == two
    two.add(_y_function(), 0.0)
    assert one != two
    third = dubrix.UncertainPLFunction()
    third.add(_y_function(), np.nextafter(1 / 3, 1))
    assert third != one
    with pytest.raises(TypeError):
        hash(one)  # mutable, as the functions are


def _y_function():
    g = dubrix.YUncertainPLFunction()
    g.add_point(0.0, dubrix.RealPUD([1, 2], [2, 3], [0.1, 0.9]))
    g.add_point(1 / 3, dubrix.RealPUD([0.1, 0.2], [0.2, 0.7], [0.3, 0.7]))
    return g


def _mixture():
    mix = dubrix.UncertainPLFunction()
    mix.add(_y_function(), 1 / 3)
    return mix


@pytest.mark.parametrize("make", [
    # thirds and sums: numbers that six digits of XML would not keep
    lambda: dubrix.RealPUD([0, 1 / 3], [1 / 3, 1], [1 / 3, 2 / 3]) * dubrix.RealPUD([1], [1.1], [1]),
    lambda: dubrix.RealPUD(),
    lambda: dubrix.RealPUD(dubrix.RealInterval(1, 2, True)),  # a piece's own unknown flag
    lambda: dubrix.RealInterval(1 / 3, 2 / 3),
    lambda: dubrix.IntegerInterval(-2**31, 2**31 - 1),
    lambda: dubrix.IntegerPUD([0, 2], [3, 5], [1 / 3, 2 / 3]),
    lambda: dubrix.CertainPLFunction([0, 1 / 3], [1 / 7, 2]),
    _y_function,
    _mixture,
], ids=["RealPUD", "unknown", "unknown piece", "RealInterval", "IntegerInterval",
        "IntegerPUD", "CertainPLFunction", "YUncertainPLFunction", "UncertainPLFunction"])
def test_pickle_and_copy_keep_every_bit(make):
    value = make()
    for other in (pickle.loads(pickle.dumps(value)), copy.copy(value), copy.deepcopy(value)):
        assert type(other) is type(value)
        assert other == value
        if isinstance(value, dubrix.UncertainPLFunction):
            assert other.mean_function() == value.mean_function()


@pytest.mark.parametrize("cls, state, why", [
    (dubrix.RealPUD, (False, "abc", [1.0], [1.0], [False]), "field 1 (of type str)"),
    (dubrix.RealPUD, (False, [0.0], [1.0], [1.0], False), "field 4 is not one flag per piece"),
    (dubrix.RealPUD, (False, [0.0], [1.0], [1.0], [[False]]), "field 4 is not one flag per piece"),
    (dubrix.RealPUD, (object(), [0.0], [1.0], [1.0], [False]), "field 0 (of type object)"),
    (dubrix.RealPUD, (False, [0.0]), "it has 2 fields, not 5"),
    (dubrix.IntegerPUD, (False, [0], [1], [1.0], True), "field 4 is not one flag per piece"),
    (dubrix.IntegerPUD, (False, ["x"], [1], [1.0], [False]), "field 1 (of type list)"),
    (dubrix.RealInterval, ("low", 1.0, False), "field 0 (of type str)"),
    (dubrix.IntegerInterval, (0, 2 ** 40, False), "field 1 (of type int)"),
    (dubrix.IntegerInterval, (0, 1), "it has 2 fields, not 3"),
    (dubrix.CertainPLFunction, ([0.0], "y"), "field 1 (of type str)"),
    (dubrix.YUncertainPLFunction, ([(0.0, 1.0)],), "field 0 (of type float)"),
    (dubrix.YUncertainPLFunction, ([(0.0,)],), "not (x, pud)"),
    (dubrix.YUncertainPLFunction, ([(0.0, dubrix.RealPUD([0], [1], [0.5]))],), "not valid"),
    (dubrix.UncertainPLFunction, ([(0.5, "g")],), "field 0 (of type str)"),
    (dubrix.UncertainPLFunction, (3,), "field 0 (of type int)"),
])
def test_a_crafted_pickle_state_is_refused_as_bad_input(cls, state, why):
    value = cls.__new__(cls)
    with pytest.raises(ValueError, match=rf"{cls.__name__}.__setstate__: the state is not a "
                                         rf"pickled {cls.__name__}: .*{re.escape(why)}"):
        value.__setstate__(state)


def test_pickle_keeps_what_xml_rounds():
    x = dubrix.RealPUD([0, 1 / 3], [1 / 3, 1], [1 / 3, 2 / 3])
    assert dubrix.RealPUD.from_xml(x.to_xml()) != x  # six significant digits
    assert pickle.loads(pickle.dumps(x)) == x
    assert x.to_xml() == ('<pud><piece prob="0.333333" low="0" high="0.333333"/>'
                          '<piece prob="0.666667" low="0.333333" high="1"/></pud>')


@pytest.mark.parametrize("cls, text", [
    (dubrix.RealInterval, '<interval><bound lower="1.5" upper="2.25"/></interval>'),
    (dubrix.IntegerInterval, '<interval><bound lower="-3" upper="7"/></interval>'),
    (dubrix.RealPUD, '<pud><piece prob="0.5" low="0" high="1"/><piece prob="0.5" low="2" high="4"/></pud>'),
    (dubrix.IntegerPUD, '<pud><piece prob="0.5" low="0" high="1"/><piece prob="0.5" low="2" high="4"/></pud>'),
    (dubrix.CertainPLFunction, "<plf><v1>0</v1><v2>1</v2><v1>10</v1><v2>3.5</v2></plf>"),
    (dubrix.YUncertainPLFunction, '<plf><v1>0</v1><v2><pud><piece prob="1" low="1" high="2"/></pud></v2>'
                                  '<v1>10</v1><v2>3</v2></plf>'),
])
def test_xml_round_trip_of_six_digit_values(cls, text):
    value = cls.from_xml(text)
    assert value.to_xml() == text.replace("<v2>3</v2>", '<v2><pud><piece prob="1" low="3" high="3"/></pud></v2>')
    assert cls.from_xml(value.to_xml()) == value


def test_integer_pud():
    x = dubrix.IntegerPUD([0, 2], [3, 5], [0.4, 0.6])
    n = x.normalized()
    assert (n.lows.tolist(), n.highs.tolist()) == ([0, 2, 4], [1, 3, 5])
    assert n.probs.tolist() == pytest.approx([0.2, 0.5, 0.3])
    assert x.lows.tolist() == [0, 2]  # normalized() leaves x as it was
    assert dubrix.IntegerPUD([0], [10], [1.0]).std() == pytest.approx(10 ** 0.5)
    assert dubrix.IntegerPUD().mean() == -99.0


def test_intervals():
    a, b = dubrix.RealInterval(1, 2), dubrix.RealInterval(3, 4)
    assert (a + b, b - a, a * b) == (dubrix.RealInterval(4, 6), dubrix.RealInterval(2, 2),
                                     dubrix.RealInterval(3, 8))
    assert (-a, 1 + a, a * -3, -3 * a) == (dubrix.RealInterval(-2, -1), dubrix.RealInterval(2, 3),
                                           dubrix.RealInterval(-6, -3), dubrix.RealInterval(-6, -3))
    assert dubrix.RealInterval.intersection(a, b).is_empty()
    assert dubrix.RealInterval.union(a, b) == dubrix.RealInterval(1, 4)
    assert dubrix.IntegerInterval(-1, 2) * dubrix.IntegerInterval(3, 4) == dubrix.IntegerInterval(-4, 8)


def test_y_uncertain_function_points_and_range():
    g = _y_function()
    assert len(g) == 2 and g.xs.tolist() == [0.0, 1 / 3]
    assert g.distributions[0] == dubrix.RealPUD([1, 2], [2, 3], [0.1, 0.9])
    assert g.hull(0.0) == (1.0, 3.0) and g.hull(5.0) == (0.0, 0.0)
    assert g.apply(dubrix.RealInterval(-1, 1)) == (0.1, 3.0)
    g.add_point(-0.0, dubrix.RealPUD(7.0))  # an equal x replaces the point
    assert len(g) == 2 and g.hull(0.0) == (7.0, 7.0)
    mix = _mixture()
    assert mix.mean_function()(0.0) == pytest.approx((0.1 * 1.5 + 0.9 * 2.5) / 3)
