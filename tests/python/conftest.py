"""Shared fixtures: the library's own answers (python_reference) and the helpers that
rebuild their inputs and compare results bit for bit."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

import dubrix

REPO = pathlib.Path(__file__).resolve().parents[2]


def _decode(value):
    if isinstance(value, str) and (value.startswith("0x") or value.startswith("-0x")
                                   or value in ("inf", "-inf", "nan")):
        return float.fromhex(value)
    if isinstance(value, list):
        return [_decode(v) for v in value]
    if isinstance(value, dict):
        return {k: _decode(v) for k, v in value.items()}
    return value


@pytest.fixture(scope="session")
def reference():
    """{case: fields} as the C++ library computed them; skipped outside a build tree."""
    program = pathlib.Path(dubrix.__file__).resolve().parents[1] / "python_reference"
    if not program.exists():
        pytest.skip("python_reference is built with the tests only")
    out = subprocess.run([program], check=True, capture_output=True, text=True).stdout
    cases = {}
    for line in out.splitlines():
        fields = _decode(json.loads(line))
        cases[fields.pop("case")] = fields
    return cases


def pud(fields):
    """The RealPUD of a reference's {"unknown": ..., "pieces": [[low, high, prob], ...]}."""
    pieces = np.array(fields["pieces"], dtype=float).reshape(-1, 3)
    return dubrix.RealPUD(pieces[:, 0], pieces[:, 1], pieces[:, 2], unknown=fields["unknown"])


def bits(values):
    return np.asarray(values, dtype=np.float64).view(np.uint64).tolist()


def assert_same_pud(x, fields):
    assert x.unknown == fields["unknown"]
    expected = np.array(fields["pieces"], dtype=float).reshape(-1, 3)
    assert len(x) == len(expected)
    assert bits(x.lows) == bits(expected[:, 0])
    assert bits(x.highs) == bits(expected[:, 1])
    assert bits(x.probs) == bits(expected[:, 2])


def assert_same_bits(actual, expected):
    assert bits(actual) == bits(expected)


def package_env(**extra):
    """The environment for a child interpreter that imports this same package."""
    path = str(pathlib.Path(dubrix.__file__).resolve().parents[1])
    rest = os.environ.get("PYTHONPATH")
    return {**os.environ, "PYTHONPATH": path + (os.pathsep + rest if rest else ""),
            "MPLBACKEND": "Agg", **extra}
