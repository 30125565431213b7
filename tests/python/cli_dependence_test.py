"""The command line's --dependence A,B=KIND."""

import re
import subprocess
import sys

import pytest

import dubrix
from conftest import package_env

UNIFORMS = ["A=uniform(0,1)", "B=uniform(0,1)", "C=uniform(2,3)"]


def run(*args, cwd):
    return subprocess.run([sys.executable, "-m", "dubrix", "eval", *args], capture_output=True,
                          text=True, cwd=cwd, env=package_env(), timeout=120)


def lines_of(stdout):
    return dict(line.split(None, 1) for line in stdout.splitlines())


@pytest.mark.parametrize("kind, dependence, p50, support", [
    ("comonotone", "comonotone", 3.5, (2.0, 5.0)),
    ("countermonotone", "countermonotone", 3.5, (3.0, 4.0)),
    ("gaussian(0.6)", dubrix.gaussian(0.6), 3.5, (2.0, 5.0)),
])
def test_named_dependence_rows_are_the_packages(tmp_path, kind, dependence, p50, support):
    done = run("A + B + C", *UNIFORMS, "--dependence", f"B,A={kind}", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    a, b, c = dubrix.uniform(0, 1), dubrix.uniform(0, 1), dubrix.uniform(2, 3)
    expected = dubrix.add(dubrix.add(a, b, dependence=dependence), c).normalized()
    lines = lines_of(done.stdout)
    assert lines["P50"] == f"{expected.quantile(0.5):.6g}"
    assert abs(float(lines["P50"]) - p50) < 1e-3
    assert lines["support"] == f"[{expected.support()[0]:.6g}, {expected.support()[1]:.6g}]"
    lo, hi = (float(v) for v in lines["support"].strip("[]").split(","))
    assert abs(lo - support[0]) < 1e-6 and abs(hi - support[1]) < 1e-6


def test_unknown_prints_the_bounds(tmp_path):
    done = run("A + B", *UNIFORMS[:2], "--dependence", "A,B=unknown", "--plot", "box.png",
               cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    text = done.stdout
    assert text.startswith("bounds over every dependence of A and B")

    def interval(label):
        found = re.search(rf"^{label}\s+\[([-0-9.e]+), ([-0-9.e]+)\]", text, re.M)
        return float(found.group(1)), float(found.group(2))

    assert all(abs(v - e) < 0.02 for v, e in zip(interval("P50"), (0.5, 1.5)))
    assert all(abs(v - e) < 0.02 for v, e in zip(interval("mean"), (0.5, 1.5)))
    assert all(abs(v - e) < 0.02 for v, e in zip(interval("P90"), (0.9, 1.9)))
    band = re.search(r"^CDF band\s+widest ([0-9.]+)", text, re.M)
    assert float(band.group(1)) > 0.99  # near 1, P(A + B <= 1) may be 0 or 1
    assert (tmp_path / "box.png").stat().st_size > 10000


def test_the_rest_of_an_unknown_expression_is_bounded_too(tmp_path):
    done = run("A + B + C", *UNIFORMS, "--dependence", "A,B=unknown", cwd=tmp_path)
    assert done.returncode == 0, done.stderr
    lo, hi = (float(v) for v in lines_of(done.stdout)["P50"].strip("[]").split(","))
    assert lo < 3.5 < hi  # the median of every sum holds the independent one


@pytest.mark.parametrize("expression, option, message", [
    ("A + B - A", "A,B=comonotone", "A is used 2 times"),
    ("A + B * C", "A,B=comonotone", "combines A with B directly"),
    ("-A + B", "A,B=comonotone", "combines A with B directly"),
    ("A + B", "A,C=comonotone", "the expression does not use C"),
    ("A + B", "A,A=comonotone", "two different names"),
    ("A + B", "A,B=gaussian(2)", "rho 2.0"),
    ("A + B", "A,B=gaussian(x)", "rho is not a number"),
    ("A + B", "A,B=together", "'together'"),
    ("A + B", "A;B=comonotone", "is not A,B=KIND"),
])
def test_an_expression_that_cannot_honour_the_pair_is_refused(tmp_path, expression, option,
                                                             message):
    done = run(expression, *UNIFORMS, "--dependence", option, cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    assert done.stderr.count("\n") == 1 and done.stderr.startswith("dubrix: error: ")
    assert message in done.stderr


@pytest.mark.parametrize("extra, message", [
    (["--xml"], "--xml prints one distribution"),
    (["--dependence", "A,B=comonotone"], "more than once"),
])
def test_options_that_do_not_go_with_it(tmp_path, extra, message):
    done = run("A + B", *UNIFORMS[:2], "--dependence", "A,B=unknown", *extra, cwd=tmp_path)
    assert done.returncode == 2 and done.stderr.count("\n") == 1 and message in done.stderr
