"""The Python example runs and draws its picture."""

import pathlib
import subprocess
import sys

from conftest import REPO, package_env


def test_schedule_example_prints_percentiles_and_writes_its_plot(tmp_path):
    script = REPO / "examples" / "python" / "schedule.py"
    done = subprocess.run([sys.executable, str(script)], cwd=tmp_path, capture_output=True,
                          text=True, env=package_env(), timeout=120)
    assert done.returncode == 0, done.stderr
    assert "P10" in done.stdout and "P50" in done.stdout and "P90" in done.stdout
    png = pathlib.Path(tmp_path / "schedule.png")
    assert png.stat().st_size > 20000
    import matplotlib.image

    pixels = matplotlib.image.imread(png)
    assert pixels.shape[1] > 1000 and pixels.std() > 0.05  # a picture, not a blank page
