"""The command line with families, shared names, the error bound, refused files and
failures that are one line."""

import pytest

import dubrix
from dubrix import cli, expression
from cli_test import run


def summary(done):
    assert done.returncode == 0, done.stderr
    return dict(line.split(None, 1) if not line.startswith(("kept", "error")) else
                (line[:16].strip(), line[16:].strip()) for line in done.stdout.splitlines())


def test_families_beside_files_follow_the_exact_quantiles(tmp_path):
    (tmp_path / "b.xml").write_text(dubrix.pert(3, 5, 8).to_xml())
    for b, *precision in [("B=pert(3,5,8)",), ("B=b.xml",),
                          ("B=pert(3,5,8)", "--pieces", "200", "--conserve")]:
        done = run("eval", "max(A, B) + C", "A=pert(2,4,9)", b, "C=normal(6, 1, pieces=100)",
                   "--quantiles", "0.8,0.95", *precision, cwd=tmp_path)
        lines = summary(done)
        assert float(lines["P80"]) == pytest.approx(12.6876, rel=2e-3)
        assert float(lines["P95"]) == pytest.approx(13.7862, rel=2e-3)
        # The families carry their fit's proven distance, so the default's sum does;
        # a segmented combination has none.
        if precision:
            assert lines["error bound"] == "none (not certified)"
        else:
            assert 0.0 < float(lines["error bound"]) < 1e-3


def test_a_name_used_twice_is_one_quantity_and_drop_is_the_operators_rule(tmp_path):
    lines = summary(run("eval", "A - A", "A=pert(2,4,9)", cwd=tmp_path))
    assert lines["support"] == "[0, 0]" and lines["pieces"] == "1"
    (tmp_path / "x.xml").write_text('<pud><piece prob="1" low="0" high="1"/></pud>')
    lines = summary(run("eval", "2 * X - X - X", "X=x.xml", cwd=tmp_path))
    assert lines["support"] == "[0, 0]" and lines["error bound"] == "0"
    drop = run("eval", "A + B", "A=uniform(0,1)", "B=uniform(0,1)", "--drop", "--xml",
               cwd=tmp_path)
    a, b = dubrix.uniform(0, 1), dubrix.uniform(0, 1)
    assert drop.stdout.strip() == dubrix._dubrix.add(a, b).to_xml()


@pytest.mark.parametrize("content, message", [
    ('<pud><piece prob="-0.1" low="0" high="1"/><piece prob="1.1" low="1" high="2"/></pud>',
     "piece 0 has prob -0.1"),
    ('<pud><piece prob="0.7" low="0" high="1"/><piece prob="0.7" low="1" high="2"/></pud>',
     "the probabilities add to 1.4, above 1"),
])
def test_files_with_impossible_probabilities_are_refused(tmp_path, content, message):
    (tmp_path / "p.xml").write_text(content)
    done = run("eval", "P + 1", "P=p.xml", cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    assert done.stderr.count("\n") == 1 and message in done.stderr


def test_a_total_within_rounding_of_1_is_accepted(tmp_path):
    thirds = "".join(f'<piece prob="0.3333333333334" low="{i}" high="{i + 1}"/>' for i in range(3))
    (tmp_path / "t.xml").write_text(f"<pud>{thirds}</pud>")
    assert run("eval", "T", "T=t.xml", cwd=tmp_path).returncode == 0


@pytest.mark.parametrize("args, message", [
    (["eval", "A", "A=pert(2,4)"], "A=pert(2,4): pert takes 3 numbers, got 2"),
    (["eval", "A", "A=normal(0,x)"], "'x' is not a number"),
    (["eval", "A", "A=normal(0,1,bins=3)"], "'bins' is not a parameter"),
    (["eval", "A", "A=pert(9,4,2)"], "A=pert(9,4,2): Dubrix: "),
    (["eval", "A", "A=gamma(1,2)"], "A=gamma(1,2): cannot read the file"),
    (["eval", "A + B", "A=uniform(0,1)", "B=uniform(0,1)", "--drop", "--conserve"], "--drop"),
    (["eval", "(" * 300 + "A", "A=uniform(0,1)"], "expected ')' at position 302"),
])
def test_failures_are_one_line_with_status_2(tmp_path, args, message):
    done = run(*args, cwd=tmp_path)
    assert done.returncode == 2 and done.stdout == ""
    assert done.stderr.count("\n") == 1 and message in done.stderr, done.stderr
    assert "Traceback" not in done.stderr


def test_deep_and_long_expressions_evaluate(tmp_path):
    nested = "(" * 300 + "A + 1" + ")" * 300
    assert summary(run("eval", nested, "A=uniform(0,1)", cwd=tmp_path))["support"] == "[1, 2]"
    long_sum = " + ".join(["A"] * 1000)
    assert summary(run("eval", long_sum, "A=uniform(0,1)", cwd=tmp_path))["support"] == "[0, 1000]"


@pytest.mark.parametrize("error", [MemoryError(), RecursionError("deep"), OverflowError("big"),
                                   ZeroDivisionError("zero"), KeyError("k")])
def test_any_exception_is_one_line(monkeypatch, capsys, error):
    def fail(*args, **keywords):
        raise error

    monkeypatch.setattr(expression, "evaluate", fail)
    assert cli.main(["eval", "A + 1", "A=uniform(0,1)"]) == 2
    err = capsys.readouterr().err
    assert err.startswith("dubrix: error: ") and err.count("\n") == 1


def test_help_says_families_keep_full_precision(capsys):
    with pytest.raises(SystemExit):
        cli.main(["eval", "--help"])
    text = " ".join(capsys.readouterr().out.split())
    assert "A family keeps full precision" in text and "pert(a, b, c)" in text
