"""The files of a Quelvra run as data: a project folder (or one run moved to archive/TIME/)
read into named columns, standard library only; columns are numpy arrays and tables give
pandas frames when those are installed.

    from quelvra_results import Run

    run = Run("two-storey")                       # the folder holding the result files
    d = run.table("CommitDisplacemnet.txt")       # Step, TotalStep, Time, CommitDisplacemnet-1 ...
    d["CommitDisplacemnet-1"]
    run.substructure_forces(commit=True)[1, 2]    # Sub-1's force at DOF 2, per committed step
    run.stiffness                                 # the evaluation's initial stiffness, by rows
    frame = d.frame()                             # a pandas DataFrame (pandas needed)

    python3 -m quelvra_results summary FOLDER     # peaks per DOF and how the run ended

File and column names are those the programs write, misspellings included.
"""

from __future__ import annotations

import math
import os
import sys
from typing import Any, Dict, Iterator, List, Optional, Sequence, Tuple, Union

from quelvra_substructure import __version__  # one package, one version

__all__ = ["Run", "Table", "StructuralParameters", "Project", "find_project", "read_result_file",
           "read_units", "summary", "how_it_ended", "RESULT_FILES", "COMMIT_FILES",
           "TRACE_FILES", "INTERMEDIATE_FORCE", "PARAMETERS", "__version__"]

try:
    import numpy
except ImportError:  # the standard library suffices
    numpy = None  # type: ignore[assignment]


#: One row per exchange of a hybrid test.
RESULT_FILES = ("Displacemnet.txt", "Velocity.txt", "Acceleration.txt", "RestoreForce.txt")
#: One row per committed step (Pelvaro only).
COMMIT_FILES = ("CommitDisplacemnet.txt", "CommitVelocity.txt", "CommitAcceleration.txt",
                "CommitRestoreForce.txt")
#: One line per message: Targets sent, Forces received.
TRACE_FILES = ("SendData.txt", "ReceiveForce.txt")
INTERMEDIATE_FORCE = "IntermediateForce.txt"
PARAMETERS = "StructualParameterss.txt"
#: A column: a list of int or float, or a numpy array when numpy is installed.
Column = Any
#: Values of a column while a file is read.
Values = List[Union[int, float]]

#: What the values of each file measure, for their units.
_QUANTITIES = {"Displacemnet.txt": "length", "CommitDisplacemnet.txt": "length",
               "Velocity.txt": "velocity", "CommitVelocity.txt": "velocity",
               "Acceleration.txt": "acceleration", "CommitAcceleration.txt": "acceleration",
               "RestoreForce.txt": "force", "CommitRestoreForce.txt": "force",
               "SendData.txt": "length", "ReceiveForce.txt": "force",
               "IntermediateForce.txt": "force"}
#: The integer columns of a result file; every other column is a real number.
_INTEGER_COLUMNS = ("Step", "TotalStep", "Sub", "Exchange", "Evaluation", "DOF")
# IntermediateForce.txt names three of the five values of a correction's lines.
_INTERMEDIATE_COLUMNS = ("ExForce", "GMForce", "UnbalForce", "InertiaForce", "RestoreForce")


def _number(text: str) -> float:
    return float(text)  # "%f" writes nan, -nan and inf as float() reads them


class Table:
    """Named columns of equal length, in the file's order. table[name] is a column: a list,
    or a numpy array when numpy is installed."""

    def __init__(self, name: str, columns: Dict[str, Values]) -> None:
        self.name = name
        self._columns = {key: numpy.asarray(values) if numpy is not None else values
                         for key, values in columns.items()}
        #: The unit of each column that has one, from the project's units; empty when the
        #: project names none.
        self.units: Dict[str, str] = {}

    @property
    def columns(self) -> List[str]:
        return list(self._columns)

    def __getitem__(self, column: str) -> Column:
        return self._columns[column]

    def __contains__(self, column: object) -> bool:
        return column in self._columns

    def __len__(self) -> int:
        return len(next(iter(self._columns.values()), ()))

    def rows(self) -> Iterator[Tuple[Any, ...]]:
        """The rows as tuples, in the order of `columns`."""
        return zip(*self._columns.values())

    def frame(self) -> Any:
        """A pandas DataFrame of the columns (needs pandas)."""
        import pandas  # type: ignore[import]
        return pandas.DataFrame({key: list(values) if numpy is None else values
                                 for key, values in self._columns.items()})

    def __repr__(self) -> str:
        return "Table(%r, %d rows, %s)" % (self.name, len(self), ", ".join(self.columns))


def _lines(path: str) -> List[List[str]]:
    """The tab-separated fields of every line; the empty field after the last tab is dropped."""
    with open(path, encoding="ascii", errors="replace", newline="") as file:
        rows = []
        for line in file.read().splitlines():
            fields = line.split("\t")
            if fields and fields[-1] == "":
                fields.pop()
            rows.append(fields)
        return rows


def _typed(name: str, text: str) -> Union[int, float]:
    return int(text) if name in _INTEGER_COLUMNS else _number(text)


def read_result_file(path: str) -> Table:
    """A result or commit file: its header's columns, one value per row. A last line cut off in
    the middle (a run killed while writing) is left out."""
    lines = _lines(path)
    header = lines[0] if lines else []
    columns: Dict[str, Values] = {name: [] for name in header}
    for fields in lines[1:]:
        if len(fields) != len(header):
            continue
        for name, text in zip(header, fields):
            columns[name].append(_typed(name, text))
    return Table(os.path.basename(path), columns)


class StructuralParameters:
    """StructualParameterss.txt: its sections in file order, each a label ("InitK:",
    "InitK Step-2:", "Equivalent K:", ...) and its rows of numbers. A label written more than
    once (every test start appends "Equivalent K:") has every copy."""

    def __init__(self, path: str) -> None:
        self.sections: List[Tuple[str, List[List[float]]]] = []
        #: "SE Steps:", the number of patterns of the evaluation.
        self.pattern_count: Optional[int] = None
        with open(path, encoding="ascii", errors="replace", newline="") as file:
            for line in file.read().splitlines():
                label, colon, rest = line.rpartition(":")
                if colon:
                    if label == "SE Steps":
                        self.pattern_count = int(rest)
                        self.sections.append(("SE Steps:", [[float(rest)]]))
                        continue
                    # "InitKD:" has no line break: its first row follows on the label's line.
                    self.sections.append((label + ":", []))
                    line = rest
                    if not line:
                        continue
                if self.sections:
                    self.sections[-1][1].append([_number(t) for t in line.split("\t") if t])

    def labels(self) -> List[str]:
        return [label for label, _ in self.sections]

    def all(self, label: str) -> List[List[List[float]]]:
        """Every copy of a section, in file order."""
        return [rows for name, rows in self.sections if name == label]

    def last(self, label: str) -> Optional[List[List[float]]]:
        """The last copy of a section, or None."""
        copies = self.all(label)
        return copies[-1] if copies else None

    def values(self, label: str) -> Optional[List[float]]:
        """A section of one value per line ("D:", "Frequency:", "Period:") as a list."""
        rows = self.last(label)
        return None if rows is None else [row[0] for row in rows if row]


class Project:
    """What the results reader needs of the project file (NAME.crd): the program, the number
    of DOFs and substructures, the interval and the steps."""

    def __init__(self, path: str) -> None:
        self.path = path
        sections: Dict[str, List[str]] = {}
        with open(path, encoding="latin-1", newline="") as file:
            lines = file.read().splitlines()
        self.program = lines[0].lstrip("*") if lines else ""
        current = None
        for line in lines[1:]:
            if line.startswith("*") and not line.startswith("**"):
                current = line[1:]
                sections[current] = []
            elif current is not None and not line.startswith("**"):
                sections[current].append(line)

        def first(name: str) -> Optional[str]:
            values = sections.get(name)
            return values[0].strip() if values else None

        self.dofs = int(first("ControlDOFs") or 0)
        self.substructures = int(first("SubNum") or 0)
        self.interval = float(first("Interval") or "nan")
        self.steps = int(first("Steps") or 0)


def find_project(folder: str) -> Optional[str]:
    """The project file of a run folder: the .crd in it, or that of the project folder an
    archived run (PROJECT/archive/TIME/) was moved out of."""
    folder = os.path.abspath(folder)
    candidates = [folder]
    if os.path.basename(os.path.dirname(folder)) == "archive":
        candidates.append(os.path.dirname(os.path.dirname(folder)))
    for place in candidates:
        files = sorted(name for name in os.listdir(place) if name.endswith(".crd"))
        if files:
            return os.path.join(place, files[0])
    return None


def read_units(project_file: str) -> Dict[str, str]:
    """NAME.units beside the project file, as the programs write it (`key = value` lines,
    '#' comments): {"length": "m", "force": "N", ...}; empty without the file."""
    path = os.path.splitext(project_file)[0] + ".units"
    units: Dict[str, str] = {}
    if not os.path.isfile(path):
        return units
    with open(path, encoding="utf-8-sig") as file:
        for line in file:
            key, equals, value = line.strip().partition("=")
            if equals and not key.startswith("#"):
                units[key.strip()] = value.strip()
    return units


class Run:
    """The files of one run folder, read when first asked for."""

    def __init__(self, folder: str) -> None:
        self.folder = folder
        project = find_project(folder)
        #: The project file's settings, or None when the folder has none.
        self.project = Project(project) if project else None
        #: The units the project names (NAME.units: length, force, mass, time); empty when it
        #: names none, and then every value is in the units the rig and the model use.
        self.units: Dict[str, str] = read_units(project) if project else {}
        self._tables: Dict[str, Table] = {}

    def path(self, name: str) -> str:
        return os.path.join(self.folder, name)

    def has(self, name: str) -> bool:
        return os.path.isfile(self.path(name))

    def files(self) -> List[str]:
        """The result, commit, trace and parameter files the folder holds."""
        known = RESULT_FILES + COMMIT_FILES + TRACE_FILES + (INTERMEDIATE_FORCE, PARAMETERS)
        return [name for name in known if self.has(name)]

    def table(self, name: str) -> Table:
        """A result, commit, trace or IntermediateForce file as named columns."""
        if name not in self._tables:
            if name in TRACE_FILES:
                table = self._trace(name)
            elif name == INTERMEDIATE_FORCE:
                table = self._intermediate_force()
            else:
                table = read_result_file(self.path(name))
            table.units = self._column_units(name, table.columns)
            self._tables[name] = table
        return self._tables[name]

    @property
    def parameters(self) -> Optional[StructuralParameters]:
        """StructualParameterss.txt, or None when the folder has none."""
        return StructuralParameters(self.path(PARAMETERS)) if self.has(PARAMETERS) else None

    @property
    def stiffness(self) -> Optional[List[List[float]]]:
        """The evaluated initial stiffness by rows ("InitK:", the patterns' mean), or None when
        the file has none (Zivudideduz writes each pattern's only: pattern_stiffness)."""
        parameters = self.parameters
        return parameters.last("InitK:") if parameters is not None else None

    @property
    def pattern_stiffness(self) -> List[List[List[float]]]:
        """The stiffness evaluated for each pattern, "InitK Step-1:" first."""
        parameters = self.parameters
        if parameters is None:
            return []
        return [rows for label, rows in parameters.sections if label.startswith("InitK Step-")]

    def substructure_forces(self, commit: bool = False) -> Dict[Tuple[int, int], Column]:
        """Each substructure's restoring force per DOF, keyed (substructure, DOF), from the
        columns Sub-k-RF-i of RestoreForce.txt (Sub-k-CRF-i of CommitRestoreForce.txt)."""
        name, marker = ("CommitRestoreForce.txt", "-CRF-") if commit else ("RestoreForce.txt",
                                                                           "-RF-")
        table = self.table(name)
        forces = {}
        for column in table.columns:
            if column.startswith("Sub-") and marker in column:
                sub, dof = column[len("Sub-"):].split(marker)
                forces[int(sub), int(dof)] = table[column]
        return forces

    def _column_units(self, name: str, columns: List[str]) -> Dict[str, str]:
        """The unit of each column of file `name` that has one, from the project's units; time
        is in seconds while the project names no time unit, as the interval always was."""
        if not self.units:
            return {}
        length, force = self.units.get("length", ""), self.units.get("force", "")
        time_unit = self.units.get("time") or "s"
        unit = {"length": length,
                "velocity": length and length + "/" + time_unit,
                "acceleration": length and length + "/" + time_unit + "^2",
                "force": force}[_QUANTITIES[name]]
        units = {"Time": time_unit}
        for column in columns:
            if unit and column not in _INTEGER_COLUMNS and column != "Time":
                units[column] = unit
        return units

    def _trace(self, name: str) -> Table:
        """Sub, Step, Evaluation (1 for a line of the stiffness evaluation), Exchange (the
        substructure's message in its evaluation or test, from 1), Time (Step x interval in the
        test), and one column per value: Senddata-1 ... or Receivedata-1 ... (NaN past a
        substructure's own count)."""
        lines = _lines(self.path(name))
        value_name = lines[0][-1] if lines and lines[0] else "values"
        parsed = [(int(f[0]), int(f[1]), [_number(v) for v in f[2].split(",") if v])
                  for f in lines[1:] if len(f) == 3]
        evaluation_lines = self._evaluation_lines()
        width = max((len(values) for _, _, values in parsed), default=0)
        columns: Dict[str, Values] = {key: [] for key in ("Sub", "Step", "Evaluation", "Exchange",
                                                        "Time")}
        for j in range(1, width + 1):
            columns["%s-%d" % (value_name, j)] = []
        seen: Dict[int, int] = {}
        interval = self.project.interval if self.project else math.nan
        for sub, step, values in parsed:
            seen[sub] = seen.get(sub, 0) + 1
            in_evaluation = (step == 0 if name == "ReceiveForce.txt"
                             else seen[sub] <= evaluation_lines.get(sub, 0))
            exchange = seen[sub] - (0 if in_evaluation else evaluation_lines.get(sub, 0))
            columns["Sub"].append(sub)
            columns["Step"].append(step)
            columns["Evaluation"].append(1 if in_evaluation else 0)
            columns["Exchange"].append(exchange)
            columns["Time"].append(math.nan if in_evaluation else step * interval)
            for j in range(width):
                columns["%s-%d" % (value_name, j + 1)].append(
                    values[j] if j < len(values) else math.nan)
        return Table(name, columns)

    def _evaluation_lines(self) -> Dict[int, int]:
        """Per substructure, how many of its trace lines belong to the stiffness evaluation: the
        forces it answered there, with step 0."""
        counts: Dict[int, int] = {}
        if self.has("ReceiveForce.txt"):
            for fields in _lines(self.path("ReceiveForce.txt"))[1:]:
                if len(fields) == 3 and fields[1] == "0":
                    counts[int(fields[0])] = counts.get(int(fields[0]), 0) + 1
        return counts

    def _intermediate_force(self) -> Table:
        """One row per DOF of every acceleration solve, with the Step, TotalStep and Time of
        the Displacemnet.txt row it led to: the start's, then each correction's. A line of three
        values (the start's, and every step's under AlphaOS and ChenRicles, whose UnbalForce is
        the right-hand side solved) has InertiaForce and RestoreForce NaN."""
        lines = _lines(self.path(INTERMEDIATE_FORCE))[1:]
        n = self.project.dofs if self.project and self.project.dofs else 1
        rows = self.table("Displacemnet.txt") if self.has("Displacemnet.txt") else None
        columns: Dict[str, Values] = {key: [] for key in ("Step", "TotalStep", "Time", "DOF")
                                    + _INTERMEDIATE_COLUMNS}
        for index, fields in enumerate(lines):
            solve, dof = divmod(index, n)
            if rows is None or solve >= len(rows):
                break
            columns["Step"].append(int(rows["Step"][solve]))
            columns["TotalStep"].append(int(rows["TotalStep"][solve]))
            columns["Time"].append(float(rows["Time"][solve]))
            columns["DOF"].append(dof + 1)
            values = [_number(text) for text in fields]
            for j, key in enumerate(_INTERMEDIATE_COLUMNS):
                columns[key].append(values[j] if j < len(values) else math.nan)
        return Table(INTERMEDIATE_FORCE, columns)


def _peaks(table: Table) -> List[Tuple[str, float, int]]:
    """Per value column: the largest absolute value and the first step it was reached at."""
    peaks = []
    for column in table.columns[3:]:
        values = [float(v) for v in table[column]]
        finite = [(abs(v), i) for i, v in enumerate(values) if not math.isnan(v)]
        if not finite:
            continue
        peak, at = max(finite, key=lambda pair: (pair[0], -pair[1]))
        peaks.append((column, peak, int(table["Step"][at])))
    return peaks


def how_it_ended(run: Run) -> List[str]:
    """What the files tell of how the evaluation and the test ended."""
    told = []
    parameters = run.parameters
    if parameters is not None and parameters.pattern_count is not None:
        done = len(run.pattern_stiffness)
        told.append("Stiffness evaluation: %d of %d patterns evaluated%s" % (
            done, parameters.pattern_count,
            ", frequencies derived" if parameters.values("Frequency:") else ""))
    if not run.has("Displacemnet.txt"):
        told.append("No hybrid test in this folder.")
        return told
    rows = run.table("Displacemnet.txt")
    steps = run.project.steps if run.project else 0
    last = int(rows["Step"][-1]) if len(rows) else 0
    exchanges = int(rows["TotalStep"][-1]) if len(rows) else 0
    committed = ""
    if run.has("CommitDisplacemnet.txt") and len(run.table("CommitDisplacemnet.txt")):
        committed = ", step %d the last committed" % int(
            run.table("CommitDisplacemnet.txt")["Step"][-1])
    if steps and last >= steps:
        told.append("Hybrid test completed: step %d of %d reached, TotalStep %d%s" % (
            last, steps, exchanges, committed))
    else:
        told.append("Hybrid test ended early at step %d of %s, TotalStep %d%s: stopped, held or "
                    "a connection lost (the files do not say which)" % (
                        last, steps or "?", exchanges, committed))
    return told


def summary(run: Run) -> str:
    """Peaks per column of the committed (or, in Zivudideduz, the exchanged) state and how the
    run ended."""
    out = ["Run folder: %s" % os.path.abspath(run.folder)]
    if run.project:
        out.append("Project: %s (%s), %d DOFs, %d substructures, %d steps of %g s" % (
            os.path.basename(run.project.path), run.project.program, run.project.dofs,
            run.project.substructures, run.project.steps, run.project.interval))
    out += how_it_ended(run)
    def by_rows(matrix: List[List[float]]) -> str:
        return "; ".join(", ".join("%g" % v for v in row) for row in matrix)

    if run.stiffness:
        out.append("Evaluated stiffness (InitK): " + by_rows(run.stiffness))
    elif run.pattern_stiffness:
        out.append("Stiffness of the last pattern (InitK Step-%d): %s" % (
            len(run.pattern_stiffness), by_rows(run.pattern_stiffness[-1])))
    files = COMMIT_FILES if run.has(COMMIT_FILES[0]) else RESULT_FILES
    for name in files:
        if run.has(name):
            for column, peak, step in _peaks(run.table(name)):
                out.append("Peak |%s| = %f at step %d" % (column, peak, step))
    return "\n".join(out)


def main(arguments: Sequence[str]) -> int:
    if len(arguments) != 2 or arguments[0] != "summary" or not os.path.isdir(arguments[1]):
        print("usage: python3 -m quelvra_results summary FOLDER", file=sys.stderr)
        return 2
    print(summary(Run(arguments[1])))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
