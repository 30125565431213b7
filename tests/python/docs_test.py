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


# The README's tours: each block runs as written, and every number its comments say a
# print gives is what the print gives, to the digits shown.
_NUMBER = re.compile(r"-?\d+(?:\.\d+)?(\.\.\.)?")


def _readme_block(heading, language):
    from conftest import REPO

    text = (REPO / "README.md").read_text()
    start = text.index(heading)
    block = re.search(rf"```{language}\n(.*?)```", text[start:], re.S)
    return block.group(1)


def _shown_matches(shown, printed):
    """Whether the numbers of a comment are those printed: as many, each the printed
    one rounded to the decimals shown, or cut to them when it ends with "..."."""
    expected = list(_NUMBER.finditer(shown))
    actual = [float(m.group(0)) for m in _NUMBER.finditer(printed)]
    if len(expected) != len(actual):
        return False
    for e, a in zip(expected, actual):
        text = e.group(0).removesuffix("...")
        step = 10.0 ** -(len(text.split(".")[1]) if "." in text else 0)
        off = abs(a) - abs(float(text))
        if not (0 <= off < step if e.group(1) else abs(off) <= 0.5 * step * (1 + 1e-9)):
            return False
    return True


def test_the_python_tour_prints_what_the_readme_shows(tmp_path, monkeypatch):
    code = _readme_block("### A ten-line tour", "python")
    prints = [line for line in code.splitlines() if line.startswith("print(")]
    assert prints, "the tour prints nothing"
    printed = []
    monkeypatch.chdir(tmp_path)
    exec(compile(code, "README tour", "exec"),
         {"print": lambda *args: printed.append(" ".join(str(a) for a in args))})
    plt.close("all")
    assert len(printed) == len(prints)
    for line, out in zip(prints, printed):
        comment = line.split("#", 1)[1]
        shown = comment.rsplit(": ", 1)[1] if ": " in comment else comment
        call = line.split("#", 1)[0].strip()
        assert _shown_matches(shown, out), \
            f"the README shows {shown.strip()!r}; {call} prints {out!r}"
    assert (tmp_path / "total.png").stat().st_size > 5000


@pytest.mark.parametrize("shown, printed, matches", [
    ("[18.198 21.242 24.522]", "[18.19819561 21.24188518 24.52173974]", True),
    ("[18.198 21.242 24.523]", "[18.19819561 21.24188518 24.52173974]", False),
    ("0.0709...", "0.07095519606210818", True),
    ("0.0710...", "0.07095519606210818", False),
    (" RealPUD(15 pieces, support [15.8904, 27.76], probability 0.971053)",
     "RealPUD(15 pieces, support [15.8904, 27.76], probability 0.971053)", True),
    ("RealPUD(15 pieces, support [15.245, 27.5066], probability 0.976588)",
     "RealPUD(15 pieces, support [15.8904, 27.76], probability 0.971053)", False),
    ("1 2", "1 2 3", False),
])
def test_a_shown_number_is_compared_to_its_digits(shown, printed, matches):
    assert _shown_matches(shown, printed) == matches
