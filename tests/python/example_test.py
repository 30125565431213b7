"""The Python example runs and draws its picture."""

import pathlib
import re
import runpy
import subprocess
import sys

from conftest import REPO, package_env


def test_schedule_example_prints_percentiles_and_writes_its_plot(tmp_path):
    script = REPO / "examples" / "python" / "schedule.py"
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True,
                          text=True, env=package_env(), timeout=120)
    assert done.returncode == 0, done.stderr
    # The printed percentiles are the library's quantiles of the example's own finish.
    example = runpy.run_path(str(script))
    total = example["finish"](example["ESTIMATES"])
    printed = re.findall(r"P(10|50|90) ([0-9.]+) days", done.stdout)
    assert [p for p, _ in printed] == ["10", "50", "90"]
    expected = total.quantile([0.1, 0.5, 0.9])
    assert [float(v) for _, v in printed] == [round(q, 1) for q in expected]
    png = pathlib.Path(tmp_path / "schedule.png")
    assert png.stat().st_size > 20000
    import matplotlib.image

    pixels = matplotlib.image.imread(png)
    assert pixels.shape[1] > 1000 and pixels.std() > 0.05  # a picture, not a blank page
