# SPDX-License-Identifier: MIT
"""References and memory: no growth over many calls."""

import gc
import sys
import tracemalloc

import pytest

import mesa
from mesa_support import BY_NAME


LEAK_CALLS = 100_000


@pytest.mark.unit
def test_no_reference_or_memory_growth(glew):
    for name in ("glWindowPos2dMESA", "glWindowPos3fvMESA", "glWindowPos4ivMESA"):
        glew.install(BY_NAME[name], record=False)
    glew.set_flag("MESA_window_pos")
    x, y = float("1.25"), 10**6 + 1
    items = [float("2.5"), 10**6 + 3, float("3.5")]
    vector = list(items)
    table = {0: 10**6 + 5, 1: 10**6 + 6, 2: 10**6 + 7, 3: 10**6 + 8}
    bad = "bad"

    def failing(call, exception):
        def run():
            try:
                call()
            except exception:
                pass
        return run

    workloads = {
        "scalar": lambda: mesa.glWindowPos2dMESA(x, y),
        "keywords": lambda: mesa.glWindowPos2dMESA(y=y, x=x),
        "list": lambda: mesa.glWindowPos3fvMESA(vector),
        "dict": lambda: mesa.glWindowPos4ivMESA(table),
        "flag": lambda: mesa.GLEW_MESA_window_pos(),
        "bad scalar": failing(lambda: mesa.glWindowPos2dMESA(x, bad), TypeError),
        "short list": failing(lambda: mesa.glWindowPos3fvMESA(vector[:2]), IndexError),
        "missing key": failing(lambda: mesa.glWindowPos4ivMESA({0: 1}), KeyError),
        "unavailable": failing(lambda: mesa.glResizeBuffersMESA(), mesa.VexilError),
        "missing argument": failing(lambda: mesa.glWindowPos2dMESA(x), TypeError),
        "unknown keyword": failing(lambda: mesa.glWindowPos2dMESA(x, y, z=x), TypeError),
        "str fails": failing(lambda: str(mesa.VexilArrayError("f", bad)), TypeError),
    }
    watched = [x, y, bad, vector, table, *items, *table.values(), 0, 1, 2, 3]

    def counts():
        return [sys.getrefcount(obj) for obj in watched]

    tracemalloc.start()
    try:
        for label, workload in workloads.items():
            for _ in range(1000):
                workload()
            gc.collect()
            before_counts = counts()
            before_memory = tracemalloc.get_traced_memory()[0]
            for _ in range(LEAK_CALLS):
                workload()
            gc.collect()
            after_memory = tracemalloc.get_traced_memory()[0]
            after_counts = counts()
            # Small ints are shared with the interpreter; anything near one reference per call is a leak.
            for obj, before, after in zip(watched, before_counts, after_counts):
                if isinstance(obj, int) and obj < 256:
                    assert abs(after - before) < LEAK_CALLS // 10, (label, obj)
                else:
                    assert after == before, (label, obj)
            assert after_memory - before_memory < 64 * 1024, label
    finally:
        tracemalloc.stop()
