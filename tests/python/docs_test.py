"""Every public class, method and function says what it does; the queries also say
what they raise and show an example."""

import inspect

import pytest

import dubrix


def _public():
    for name in sorted(dir(dubrix)):
        value = getattr(dubrix, name)
        if name.startswith("_") or inspect.ismodule(value):
            continue
        yield name, value
        if inspect.isclass(value):
            for member in sorted(vars(value)):
                if not member.startswith("_") or member in ("__init__", "__call__"):
                    yield f"{name}.{member}", getattr(value, member)


@pytest.mark.parametrize("name, value", list(_public()), ids=[n for n, _ in _public()])
def test_documented(name, value):
    assert (inspect.getdoc(value) or "").strip(), f"{name} has no docstring"


@pytest.mark.skipif(not hasattr(dubrix.RealPUD, "quantile"), reason="no queries yet")
def test_help_of_a_query_tells_what_it_does_its_errors_and_an_example():
    doc = dubrix.RealPUD.quantile.__doc__
    assert "smallest t with cdf(t) >= p" in doc
    assert "Raises ValueError" in doc and ">>> " in doc
