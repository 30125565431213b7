#!/usr/bin/env bash
# `pip install .` from a copy of the source tree, offline, into a fresh virtual
# environment that sees the system's packages (pybind11, NumPy, setuptools from the
# distribution); then a fresh interpreter of that environment imports the installed
# package and computes, to the bit what the build tree's package computes.
#   run_pip_install_test.sh SOURCE_DIR PYTHON BUILD_PYTHON_DIR
set -euo pipefail
source_dir=$1
python=$2
build_python_dir=$3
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
cat >"$work/bits.py" <<'PY'
import dubrix

x = dubrix.pert(2, 4, 9) * dubrix.normal(6, 1) + dubrix.uniform(0, 1)
print(dubrix.__file__)
print(" ".join(v.hex() for v in [*x.lows, *x.highs, *x.probs, x.quantile(0.9)]))
PY
installed=$(env -u PYTHONPATH PYTHONNOUSERSITE=1 "$work/venv/bin/python" "$work/bits.py")
built=$(env -u PYTHONPATH PYTHONPATH="$build_python_dir" PYTHONNOUSERSITE=1 "$python" "$work/bits.py")
case $(head -1 <<<"$installed") in
  "$work/venv/"*) ;;
  *) echo "not the installed package: $(head -1 <<<"$installed")"; exit 1 ;;
esac
[ "$(tail -1 <<<"$installed")" = "$(tail -1 <<<"$built")" ] ||
  { echo "the pip-installed package computes other bits than the build tree's"; exit 1; }

env -u PYTHONPATH PYTHONNOUSERSITE=1 "$work/venv/bin/python" - "$work/venv" <<'PY'
import pickle
import sys

import dubrix

venv = sys.argv[1]
assert dubrix._dubrix.__file__.startswith(venv), dubrix._dubrix.__file__
x = dubrix.uniform(0, 1)
s = x + dubrix.uniform(2, 4)
assert 3.49 < s.mean() < 3.51 and pickle.loads(pickle.dumps(s)) == s, s
assert x.ppf(0.25) == x.quantile(0.25) == 0.25
print(f"pip-installed dubrix {dubrix.__version__} from {dubrix.__file__}, the build's bits (ok)")
PY
