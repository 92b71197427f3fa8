"""A rig adapter whose measurement fails at the third Targets. Usage: failing_adapter.py PORT"""
import sys

from quelvra_substructure import Substructure

calls = []


def measure(step, targets):
    calls.append(step)
    if len(calls) == 3:
        raise RuntimeError("load cell 2 saturated")
    return [100000.0 * d for d in targets]


with Substructure(port=int(sys.argv[1]), retry=20.0) as rig:
    try:
        rig.serve(measure, keep=True)
    except RuntimeError:
        sys.exit(1)
