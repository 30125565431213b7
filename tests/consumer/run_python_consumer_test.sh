#!/usr/bin/env bash
# Installs a built Dubrix, Python package included, into a temporary prefix and
# imports the package from there with a fresh interpreter that sees nothing of the
# build tree: the module loads, computes, and is the installed copy.
#   run_python_consumer_test.sh BUILD_DIR PYTHON PACKAGE_DIR
# PACKAGE_DIR is the package directory relative to the prefix (lib/python3.X/...).
set -euo pipefail
build_dir=$1
python=$2
package_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
for f in __init__.py __main__.py cli.py expression.py plot.py _operations.py _precision.py \
  _shared.py; do
  [ -f "$work/prefix/$package_dir/dubrix/$f" ] || { echo "not installed: $package_dir/dubrix/$f"; exit 1; }
done

cd "$work"
env -u PYTHONPATH PYTHONPATH="$work/prefix/$package_dir" PYTHONNOUSERSITE=1 "$python" - "$work/prefix" "$package_dir" <<'PY'
import pickle
import site
import sys

import dubrix

prefix, package_dir = sys.argv[1], sys.argv[2]
assert dubrix.__file__.startswith(prefix), dubrix.__file__
# Installed with the prefix /usr/local, the package lands in a directory this
# interpreter searches by itself (on Debian /usr/local/lib/python3.X/dist-packages).
local = [p for p in site.getsitepackages() if p.startswith("/usr/local/")]
assert not local or "/usr/local/" + package_dir in local, (package_dir, local)
x = dubrix.RealPUD([0.0], [1.0], [1.0])
y = dubrix.RealPUD([2.0], [4.0], [1.0])
s = x + y
# The default precision: at most 4096 pieces, within 1e-4 of the exact sum.
assert 2 <= len(s) <= 4096 and 3.49 < s.mean() < 3.51, (len(s), s.mean())
assert s.error_bound is not None and s.error_bound <= 1e-4, s.error_bound
assert pickle.loads(pickle.dumps(s)) == s
print(f"dubrix from {dubrix.__file__}: sum of {len(s)} pieces, mean {s.mean():.6g} (ok)")
PY
# The command line of the installed copy.
summary=$(env -u PYTHONPATH PYTHONPATH="$work/prefix/$package_dir" PYTHONNOUSERSITE=1 \
  "$python" -m dubrix eval "max(1, 2) + 0.5")
grep -q "^mean  *2.5$" <<<"$summary" || { echo "unexpected summary: $summary"; exit 1; }
echo "python3 -m dubrix eval from the prefix (ok)"
