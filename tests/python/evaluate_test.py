"""dubrix.evaluate: the command line's grammar from Python, without recursion."""

import sys

import pytest

import dubrix
from dubrix import expression

X = dubrix.uniform(0, 1)


def test_a_name_used_twice_is_one_quantity_and_keywords_are_the_precision():
    assert dubrix.evaluate("A - A", A=X).support() == (0.0, 0.0)
    y = dubrix.uniform(2, 3)
    assert dubrix.evaluate("A + B", A=X, B=y, pieces=40, conserve=True) == \
        dubrix.add(X, y, pieces=40, conserve=True)
    c = dubrix.uniform(0, 2)
    assert dubrix.evaluate("max(A, B, 2.5) - -C", A=X, B=y, C=c) == \
        dubrix.maximum(X, y, 2.5) - (-c)
    assert dubrix.evaluate("2 * (3 - 1) / 4") == 1.0
    assert dubrix.evaluate("A * 2", A=1.5) == 3.0


def test_precedence_and_unary_minus_follow_the_grammar():
    for text, value in [("1 - 2 - 3", -4.0), ("2 * 3 + 4 * 5", 26.0), ("-2 * 3", -6.0),
                        ("2 * -3", -6.0), ("--2", 2.0), ("8 / 4 / 2", 1.0), ("-(1 + 2) * 2", -6.0),
                        ("max(1, min(5, 3), 2) + 1", 4.0)]:
        assert dubrix.evaluate(text) == value, text


def test_depth_and_length_need_no_recursion():
    limit = sys.getrecursionlimit()
    sys.setrecursionlimit(200)  # far below what a recursive parser would need
    try:
        nested = dubrix.evaluate("(" * 300 + "A + 1" + ")" * 300, A=X)
        assert nested.support() == (1.0, 2.0)
        names = {f"X{i}": dubrix.uniform(0, 1) for i in range(1000)}
        total = dubrix.evaluate(" + ".join(names), **names)
        assert total.normalized().mean() == pytest.approx(500.0, rel=1e-2)
        assert dubrix.evaluate(" + ".join(["A"] * 1000), A=X) == X * 1000.0
        program = expression.parse("max(" * 300 + "A" + ", 1)" * 300)
        assert len(program) == 601
    finally:
        sys.setrecursionlimit(limit)


@pytest.mark.parametrize("text, message", [
    ("", "the expression is empty"),
    ("A +", "expected a number, a name or '(' at position 4, found the end"),
    ("(" * 300 + "A", "expected ')' at position 302, found the end"),
    ("A)", "expected an operator or the end at position 2, found ')'"),
    ("(A, 1)", "expected ')' at position 3, found ','"),
    ("max(A)", "max() at position 1 needs at least two arguments"),
    ("max A", "expected '(' at position 5, found 'A'"),
    ("A $ 1", "unexpected character '$' at position 3"),
    ("B", "B has no value"),
])
def test_bad_text_is_one_clear_error(text, message):
    with pytest.raises(expression.ExpressionError) as raised:
        dubrix.evaluate(text, A=X)
    assert message in str(raised.value)


def test_a_value_that_is_not_a_distribution_is_a_type_error():
    with pytest.raises(TypeError, match="A is a str"):
        dubrix.evaluate("A + 1", A="x.xml")


@pytest.mark.parametrize("text", ["1e308 * 1e308 * A + A", "A / -320 * A / 1e-320"])
def test_a_shared_expression_that_overflows_says_so_without_warnings(text, recwarn):
    # Found by the expression fuzzer: NumPy warned on the way and the error named an
    # unrelated operation (a NaN bound in a reduction, a negative list length).
    a = dubrix.uniform(1, 2)
    with pytest.raises((OverflowError, ValueError), match="largest double|is not finite"):
        dubrix.evaluate(text, A=a)
    assert not [w for w in recwarn if issubclass(w.category, RuntimeWarning)]
