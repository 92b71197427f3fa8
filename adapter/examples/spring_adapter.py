#!/usr/bin/env python3
"""A rig adapter: Hello, then every Targets answered with the forces of `measure`.
Usage: spring_adapter.py PORT K, with K one stiffness for every DOF (200000) or a matrix by
rows (150000,-150000;-150000,150000)."""
import sys

from quelvra_substructure import Substructure

port = int(sys.argv[1])
rows = [[float(value) for value in row.split(",")] for row in sys.argv[2].split(";")]


def stiffness(i, j):
    if len(rows) == 1 and len(rows[0]) == 1:
        return rows[0][0] if i == j else 0.0
    return rows[i][j]


def measure(step, targets):
    # A rig would command its actuators to the targets here and read its load cells.
    n = len(targets)
    return [sum(stiffness(i, j) * targets[j] for j in range(n)) for i in range(n)]


# A connection lost during the run is made again (trying for 30 s) and takes its number back.
with Substructure(port=port, reconnect=True) as rig:
    rig.serve(measure, keep=True)
