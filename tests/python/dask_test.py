"""Past one machine: a sweep of schedule scenarios mapped over a dask.distributed
cluster (two worker processes, on the loopback interface only) gives the serial
results bit for bit, distributions included."""

import logging
import sys

import numpy as np
import pytest

import dubrix
from conftest import bits

distributed = pytest.importorskip("distributed")
cloudpickle = pytest.importorskip("cloudpickle")

# The workers do not see this test module on their path: send its functions by value.
cloudpickle.register_pickle_by_value(sys.modules[__name__])


# Design, then backend and frontend in parallel, then integration: days as
# (optimistic, most likely, pessimistic).
BASE = [(3, 5, 10), (8, 12, 20), (6, 10, 18), (2, 4, 8)]
_tasks = {}


def tasks():
    """The tasks' PERT distributions, made once per process."""
    if not _tasks:
        _tasks.update(enumerate(dubrix.pert(*e, pieces=30) for e in BASE))
    return _tasks


def finish(scenario):
    """A scenario scales and shifts each task's estimates: (factor, days) per task."""
    design, backend, frontend, integration = (tasks()[i] * f + d for i, (f, d) in enumerate(scenario))
    return design + dubrix.maximum(backend, frontend) + integration


def p90(scenario):
    return finish(scenario).quantile(0.9)


def sweep(n=200):
    rng = np.random.default_rng(2024)
    return [[(float(f), float(d)) for f, d in zip(rng.uniform(0.8, 1.3, 4), rng.uniform(-1, 2, 4))]
            for _ in range(n)]


def test_a_sweep_on_a_local_cluster_equals_the_serial_results():
    scenarios = sweep()
    serial = [p90(s) for s in scenarios]
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address=None,
                                  silence_logs=logging.ERROR) as cluster, \
            distributed.Client(cluster, timeout=60) as client:
        futures = client.map(p90, scenarios)
        distributed.wait(futures, timeout=240)
        assert bits(client.gather(futures)) == bits(serial)
        # A whole distribution crosses the wire both ways unchanged.
        remote = client.submit(finish, scenarios[0]).result(timeout=60)
        assert remote == finish(scenarios[0])
        shifted = client.submit(lambda x: x + 1.0, remote).result(timeout=60)
        assert shifted == remote + 1.0
