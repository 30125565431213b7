#!/usr/bin/env bash
# `pip install .` from a copy of the source tree, offline, into a fresh virtual
# environment that sees the system's packages (pybind11, NumPy, setuptools from the
# distribution); then a fresh interpreter of that environment imports the installed
# package and computes.
#   run_pip_install_test.sh SOURCE_DIR PYTHON
set -euo pipefail
source_dir=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A copy as a clone has it: no build trees, no repository metadata.
mkdir "$work/src"
tar -C "$source_dir" --exclude=./build --exclude='./build*' --exclude=./.git -cf - . |
  tar -C "$work/src" -xf -

"$python" -m venv --system-site-packages "$work/venv"
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index "$work/src" \
  >"$work/pip.log" 2>&1 || { cat "$work/pip.log"; exit 1; }

cd "$work"
env -u PYTHONPATH PYTHONNOUSERSITE=1 "$work/venv/bin/python" - "$work/venv" <<'PY'
import pickle
import sys

import dubrix

venv = sys.argv[1]
assert dubrix.__file__.startswith(venv), dubrix.__file__
assert dubrix._dubrix.__file__.startswith(venv), dubrix._dubrix.__file__
x = dubrix.uniform(0, 1)
s = x + dubrix.uniform(2, 4)
assert 3.49 < s.mean() < 3.51 and pickle.loads(pickle.dumps(s)) == s, s
assert x.ppf(0.25) == x.quantile(0.25) == 0.25
print(f"pip-installed dubrix {dubrix.__version__} from {dubrix.__file__} (ok)")
PY
"$work/venv/bin/python" -m pip show --quiet dubrix >/dev/null
