"""The dependence example runs, prints its table and draws its picture."""

import re
import runpy
import subprocess
import sys

from conftest import REPO, package_env


def test_dependence_example_prints_each_view_and_writes_its_plot(tmp_path):
    script = REPO / "examples" / "python" / "dependence.py"
    done = subprocess.run([sys.executable, str(script), "cost.png"], cwd=tmp_path,
                          capture_output=True, text=True, env=package_env(), timeout=120)
    assert done.returncode == 0, done.stderr
    example = runpy.run_path(str(script))
    answers = example["costs"]()
    rows = {line.split("|")[0].strip(): line for line in done.stdout.splitlines() if "|" in line}
    for name in ("independent", "Gaussian copula, rho 0.6", "comonotone"):
        assert f"{answers[name].quantile(0.9):.2f}" in rows[name]
    box = answers["unknown (bounds)"]
    p90 = re.findall(r"\[([0-9.]+), ([0-9.]+)\]", rows["unknown (bounds)"])[1]
    assert [float(v) for v in p90] == [round(q, 2) for q in box.quantile(0.9)]
    # A high quantile rises with the dependence, inside the bounds.
    named = [answers[n].quantile(0.9) for n in ("independent", "Gaussian copula, rho 0.6",
                                                "comonotone")]
    assert named == sorted(named) and box.quantile(0.9)[0] < named[0] < named[-1] < \
        box.quantile(0.9)[1]
    import matplotlib.image

    pixels = matplotlib.image.imread(tmp_path / "cost.png")
    assert pixels.shape[1] > 800 and pixels.std() > 0.05
