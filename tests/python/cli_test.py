"""The command line: python3 -m dubrix eval ..."""

import subprocess
import sys

import pytest

import dubrix
from conftest import package_env

X_XML = '<pud><piece prob="1" low="0" high="1"/></pud>'
Y_XML = '<pud><piece prob="0.5" low="2" high="3"/><piece prob="0.5" low="3" high="5"/></pud>'


def run(*args, cwd):
    return subprocess.run([sys.executable, "-m", "dubrix", *args], capture_output=True, text=True,
                          cwd=cwd, env=package_env(), timeout=120)


@pytest.fixture
def files(tmp_path):
    (tmp_path / "x.xml").write_text(X_XML)
    (tmp_path / "y.xml").write_text(Y_XML)
    (tmp_path / "bad.xml").write_text("<pud><piece")
    return tmp_path


def test_summary_of_a_sum(files):
    done = run("eval", "X + Y", "X=x.xml", "Y=y.xml", "--quantiles", "0.1,0.5,0.9", cwd=files)
    assert done.returncode == 0, done.stderr
    x, y = dubrix.RealPUD.from_xml(X_XML), dubrix.RealPUD.from_xml(Y_XML)
    kept = (x + y).normalized()
    lines = dict(line.split(None, 1) for line in done.stdout.splitlines())
    assert lines["pieces"] == "15"
    assert lines["kept"] == f"probability {(x + y).total_probability():.6g}"
    assert lines["mean"] == f"{kept.mean():.6g}" and lines["sd"] == f"{kept.std():.6g}"
    assert lines["P90"] == f"{kept.quantile(0.9):.6g}"


def test_fine_precision_is_the_library_preset_with_overrides(files):
    x, y = dubrix.RealPUD.from_xml(X_XML), dubrix.RealPUD.from_xml(Y_XML)
    for extra, keywords in [([], {}), (["--pieces", "40"], {"pieces": 40})]:
        done = run("eval", "X + Y", "X=x.xml", "Y=y.xml", "--fine", "--xml", *extra, cwd=files)
        assert done.returncode == 0, done.stderr
        expected = dubrix.add(x, y, **{**dubrix.fine_precision(), **keywords})
        assert done.stdout.strip() == expected.to_xml()


def test_xml_output_with_precision_and_plot(files):
    done = run("eval", "max(X, Y - 2) * 2 + (1 - X) / 4", "X=x.xml", "Y=y.xml", "--pieces", "30",
               "--conserve", "--xml", "--plot", "out.png", cwd=files)
    assert done.returncode == 0, done.stderr
    x, y = dubrix.RealPUD.from_xml(X_XML), dubrix.RealPUD.from_xml(Y_XML)
    k = dict(pieces=30, conserve=True)
    expected = dubrix.add(dubrix.multiply(dubrix.maximum(x, dubrix.subtract(y, 2.0, **k), **k), 2.0, **k),
                          dubrix.divide(dubrix.subtract(1.0, x, **k), 4.0, **k), **k)
    assert done.stdout.strip() == expected.to_xml()
    assert (files / "out.png").stat().st_size > 10000


@pytest.mark.parametrize("args, message", [
    (["eval", "X +", "X=x.xml"], "bad expression: expected a number, a name or '(' at position 4"),
    (["eval", "X ** 2", "X=x.xml"], "bad expression"),
    (["eval", "__import__('os')", "X=x.xml"], "bad expression"),
    (["eval", "X; 1", "X=x.xml"], "unexpected character ';'"),
    (["eval", "max(X)", "X=x.xml"], "needs at least two arguments"),
    (["eval", "X + Z", "X=x.xml"], "no file for Z"),
    (["eval", "X", "X=missing.xml"], "X=missing.xml: cannot read the file: No such file"),
    (["eval", "X", "X=bad.xml"], "X=bad.xml: Dubrix: XML:"),
    (["eval", "X", "X=x.xml", "X=y.xml"], "X is given twice"),
    (["eval", "X", "x.xml"], "'x.xml' is not NAME=FILE"),
    (["eval", "X", "X=x.xml", "--quantiles", "0.5,2"], "2 is outside [0, 1]"),
    (["eval", "X + X", "X=x.xml", "--pieces", "0"], "Dubrix: "),
    (["eval", "X / (X - 0.5)", "X=x.xml"], "Dubrix: "),
    (["eval", "X + X", "X=x.xml", "--segment-probability", "1e-4"], "segment pairs need about"),
    (["eval", "1 / 0"], "division of 1 by zero"),
    (["eval", "X + 1e999", "X=x.xml"], "the number 1e999 at position 5 is too large"),
    (["eval", "2 3"], "expected an operator or the end at position 3, found '3'"),
    (["eval", "X + X", "X=x.xml", "--pieces", str(2**40)], "pieces 1099511627776 does not fit"),
    (["eval", "X", "X=x.xml", "--plot", "."], "not a directory"),
    (["eval", "X", "X=x.xml", "--plot", ""], "not a directory"),
    # the summary is not printed when the plot cannot be written
    (["eval", "X", "X=x.xml", "--plot", "out.nosuchformat"], "--plot out.nosuchformat: Format"),
    (["eval", "X", "X=x.xml", "--plot", "no/such/dir/out.png"], "No such file or directory"),
    (["eval", "X", "X=x.xml", "--pieces", "many"], "invalid int value"),
    (["frobnicate"], "invalid choice"),
])
def test_bad_input_gives_one_line_and_status_2(files, args, message):
    done = run(*args, cwd=files)
    assert done.returncode == 2
    assert done.stdout == ""
    assert done.stderr.count("\n") == 1 and done.stderr.startswith("dubrix: error: ")
    assert message in done.stderr
