"""The precision context: get_precision, set_precision, with precision(...), per thread
and per task, and the keywords a call gives."""

import asyncio
import threading

import numpy as np
import pytest

import dubrix
from dubrix import _precision
from conftest import bits

X = dubrix.RealPUD([0, 1], [1, 3], [0.5, 0.5])
Y = dubrix.RealPUD([2, 3], [3, 5], [0.5, 0.5])


def same(a, b):
    return bits(a.lows) == bits(b.lows) and bits(a.highs) == bits(b.highs) and \
        bits(a.probs) == bits(b.probs)


def test_default_at_import_and_operators_rule():
    assert dubrix.get_precision() == _precision._DEFAULT_AT_IMPORT == _precision.CERTIFIED
    assert _precision.OPERATORS_RULE == {"pieces": 15, "segment_probability": 0.01,
                                         "conserve": False, "exact": False, "target": 0.0}
    assert _precision.CERTIFIED == {"pieces": 4096, "segment_probability": 0.01,
                                    "conserve": True, "exact": True, "target": 1e-4}
    got = dubrix.get_precision()
    got["pieces"] = 1  # a copy: the context is not changed through it
    assert dubrix.get_precision() == _precision._DEFAULT_AT_IMPORT


def test_operators_and_functions_follow_the_context_and_keywords_make_a_whole_precision():
    with dubrix.precision(pieces=40, conserve=True):
        assert dubrix.get_precision()["pieces"] == 40
        inside = X + Y
        assert same(inside, dubrix.add(X, Y, pieces=40, conserve=True))
        assert same(dubrix.maximum(X, Y), dubrix.maximum(X, Y, pieces=40, conserve=True))
        # a call with keywords takes the rest from the operators' rule, not the context
        assert same(dubrix.add(X, Y, segment_probability=0.01), dubrix._dubrix.add(X, Y))
    assert len(inside) > 15
    with dubrix.precision():
        assert same(X * Y, dubrix._dubrix.multiply(X, Y))
        assert same(X - Y, dubrix._dubrix.subtract(X, Y))


def test_set_precision_takes_keywords_as_precision_does():
    try:
        dubrix.set_precision(exact=True)
        assert dubrix.get_precision() == {**_precision.OPERATORS_RULE, "exact": True,
                                          "conserve": True}
        dubrix.set_precision(pieces=30)
        assert dubrix.get_precision() == {**_precision.OPERATORS_RULE, "pieces": 30}
    finally:
        dubrix.set_precision(**_precision._DEFAULT_AT_IMPORT)


@pytest.mark.parametrize("keywords, error, message", [
    ({"exact": True, "conserve": False}, ValueError, "exact=True needs conserve=True"),
    ({"target": 1e-3}, ValueError, "target 0.001 needs exact=True"),
    ({"exact": True, "target": -1.0}, ValueError, "target -1 is not a finite number"),
    ({"exact": True, "target": float("nan")}, ValueError, "target nan"),
    ({"pieces": 0}, ValueError, "pieces 0 is below 1"),
    ({"pieces": 2**40}, OverflowError, "does not fit"),
    ({"pieces": 2.5}, TypeError, "pieces 2.5 is not an integer"),
    ({"segment_probability": 0.0}, ValueError, "segment_probability 0 is not in (0, 1]"),
    ({"precise": True}, TypeError, "unknown precision keyword 'precise'"),
])
def test_bad_precision_is_refused_and_changes_nothing(keywords, error, message):
    before = dubrix.get_precision()
    for call in (lambda: dubrix.set_precision(**keywords), lambda: dubrix.precision(**keywords)
                 .__enter__(), lambda: dubrix.add(X, Y, **keywords)):
        with pytest.raises(error, match=message.replace("(", r"\(").replace(")", r"\)")
                           .replace("*", r"\*").replace(".", r"\.")):
            call()
        assert dubrix.get_precision() == before


def test_the_library_receives_exact_and_target():
    # The library's own checks of the combination answer through the keywords.
    with pytest.raises(ValueError, match="Combining::Exact needs Reduction::Conserve"):
        dubrix._dubrix.add(X, Y, exact=True)
    with pytest.raises(ValueError, match="needs Combining::Exact"):
        dubrix._dubrix.reduce(X, target=1e-3)


def test_precision_block_restores_on_an_exception():
    before = dubrix.get_precision()
    with pytest.raises(RuntimeError):
        with dubrix.precision(pieces=7):
            raise RuntimeError("inside")
    assert dubrix.get_precision() == before


def test_each_thread_and_task_has_its_own_precision():
    seen = {}

    def worker():
        dubrix.set_precision(pieces=33)
        seen["thread"] = dubrix.get_precision()["pieces"]

    thread = threading.Thread(target=worker)
    thread.start()
    thread.join()
    assert seen["thread"] == 33 and dubrix.get_precision() == _precision._DEFAULT_AT_IMPORT

    async def task(pieces):
        with dubrix.precision(pieces=pieces):
            await asyncio.sleep(0.01)
            return dubrix.get_precision()["pieces"], len(X + Y) <= pieces

    async def both():
        return await asyncio.gather(task(20), task(60))

    assert asyncio.run(both()) == [(20, True), (60, True)]
    assert dubrix.get_precision() == _precision._DEFAULT_AT_IMPORT


def test_the_default_keeps_all_probability_the_exact_support_and_a_bound():
    die = dubrix.RealPUD(np.arange(100.0), np.arange(100.0), np.full(100, 0.01))
    two = die + dubrix.iid(die)
    assert two.total_probability() == pytest.approx(1.0, abs=1e-12)
    assert two.support() == (0.0, 198.0)
    assert abs(two.quantile(0.9) - 154.0) <= 1.0
    assert two.error_bound <= 1e-4
    lo, hi = two.cdf_bounds(99.0)
    assert lo <= 0.505 <= hi   # exactly 5050 of the 10^4 pairs sum to 99 or less
