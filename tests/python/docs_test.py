"""Every public class, method and function says what it does; the queries also say
what they raise and show an example; and every example in a docstring runs and gives
what it shows."""

import doctest
import inspect
import re

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import pytest  # noqa: E402

import dubrix  # noqa: E402
import dubrix.plot  # noqa: E402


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


def _examples():
    """(name, docstring) of every docstring with an example, the package's and the
    plot module's included."""
    seen = set()
    sources = [("dubrix", dubrix), ("dubrix.plot", dubrix.plot)]
    sources += [(name, value) for name, value in _public()]
    sources += [(f"dubrix.plot.{name}", getattr(dubrix.plot, name)) for name in dubrix.plot.__all__]
    for name, value in sources:
        doc = inspect.getdoc(value) or ""
        if ">>>" in doc and name not in seen:
            seen.add(name)
            yield name, doc


@pytest.mark.parametrize("name, value", list(_public()), ids=[n for n, _ in _public()])
def test_documented(name, value):
    assert (inspect.getdoc(value) or "").strip(), f"{name} has no docstring"


def test_help_of_a_query_tells_what_it_does_its_errors_and_an_example():
    doc = dubrix.RealPUD.quantile.__doc__
    assert doc.startswith("quantile(p) -> float | numpy.ndarray")
    assert "smallest t with cdf(t) >= p" in doc
    assert "Raises ValueError" in doc and "outside [0, 1]" in doc and ">>> " in doc


EXAMPLES = list(_examples())


@pytest.mark.parametrize("name, doc", EXAMPLES, ids=[n for n, _ in EXAMPLES])
def test_examples_give_what_they_show(name, doc, tmp_path, monkeypatch):
    monkeypatch.chdir(tmp_path)
    test = doctest.DocTestParser().get_doctest(doc, {"dubrix": dubrix}, name, None, 0)
    runner = doctest.DocTestRunner(optionflags=doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE)
    report = []
    runner.run(test, out=report.append)
    plt.close("all")
    assert runner.failures == 0, "".join(report)


def test_version_is_the_projects():
    from conftest import REPO

    project = re.search(r"project\(Dubrix VERSION (\S+)", (REPO / "CMakeLists.txt").read_text())
    assert dubrix.__version__ == project.group(1)
