"""The results reader on the folder a real run of the two-storey demo writes (pelvaro-run and
two subsim processes), checked against the files' own text."""
import csv
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from quelvra_results import COMMIT_FILES, RESULT_FILES, TRACE_FILES, Run

EXAMPLE = os.path.join(os.environ.get("QUELVRA_EXAMPLES", ""), "two-storey")


def run_demo(folder):
    """The demo's evaluation and test, controllers numbered in their order; True when it ran
    to its end."""
    for name in ("two-storey.crd", "ground-motion.txt"):
        shutil.copy(os.path.join(EXAMPLE, name), folder)
    log = open(os.path.join(folder, "run.log"), "w+")
    runner = subprocess.Popen([os.environ["PELVARO_RUN"], "two-storey.crd", "--port", "0", "--sub",
                               "1=1,2", "--sub", "2=1", "--evaluate", "default", "--test"],
                              cwd=folder, stdout=log, stderr=subprocess.STDOUT)
    controllers = []

    def await_line(start):
        for _ in range(600):
            with open(log.name) as text:
                for line in text:
                    if line.startswith(start):
                        return line
            if runner.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    try:
        listening = await_line("Listening on port")
        port = listening.split()[3].rstrip(",")
        for k, waits_for in (("150000,-150000;-150000,150000", "Sub-1,"), ("200000", None)):
            controllers.append(subprocess.Popen([os.environ["SUBSIM"], "--port", port, "--k", k,
                                                 "--keep"], stdout=subprocess.DEVNULL))
            if waits_for:
                await_line(waits_for)
        return runner.wait(120) == 0 and all(c.wait(30) == 0 for c in controllers)
    finally:
        for process in [runner] + controllers:
            if process.poll() is None:
                process.kill()
        log.close()


def text_rows(path):
    """The file's fields as written, the empty one after the last tab dropped."""
    with open(path, newline="") as file:
        return [row[:-1] if row and row[-1] == "" else row
                for row in csv.reader(file, delimiter="\t")]


class ResultsReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.temp = tempfile.TemporaryDirectory()
        cls.folder = cls.temp.name
        assert run_demo(cls.folder), open(os.path.join(cls.folder, "run.log")).read()
        cls.results = Run(cls.folder)

    @classmethod
    def tearDownClass(cls):
        cls.temp.cleanup()

    def test_result_and_commit_files_are_their_text_by_column(self):
        for name in RESULT_FILES + COMMIT_FILES:
            rows = text_rows(os.path.join(self.folder, name))
            table = self.results.table(name)
            self.assertEqual(table.columns, rows[0], name)
            self.assertEqual(len(table), len(rows) - 1, name)
            for j, column in enumerate(rows[0]):
                convert = int if column in ("Step", "TotalStep") else float
                self.assertEqual([convert(v) for v in table[column]],
                                 [convert(r[j]) for r in rows[1:]], name + " " + column)

    def test_trace_files_give_sub_step_and_values(self):
        for name in TRACE_FILES:
            rows = text_rows(os.path.join(self.folder, name))[1:]
            table = self.results.table(name)
            self.assertEqual([int(s) for s in table["Sub"]], [int(r[0]) for r in rows], name)
            self.assertEqual([int(s) for s in table["Step"]], [int(r[1]) for r in rows], name)
            prefix = "Senddata-" if name == "SendData.txt" else "Receivedata-"
            for i, row in enumerate(rows):
                values = [float(v) for v in row[2].split(",") if v]
                self.assertEqual([float(table[prefix + str(j + 1)][i]) for j in range(len(values))],
                                 values, name)
            # Each substructure's evaluation exchanges (its forces with step 0) come first.
            forces = text_rows(os.path.join(self.folder, "ReceiveForce.txt"))[1:]
            for sub in (1, 2):
                patterns = sum(1 for r in forces if r[0] == str(sub) and r[1] == "0")
                mine = [i for i, r in enumerate(rows) if r[0] == str(sub)]
                test = len(mine) - patterns
                self.assertEqual([int(table["Evaluation"][i]) for i in mine],
                                 [1] * patterns + [0] * test, name)
                self.assertEqual([int(table["Exchange"][i]) for i in mine],
                                 list(range(1, patterns + 1)) + list(range(1, test + 1)), name)

    def test_forces_by_substructure_and_dof(self):
        header = text_rows(os.path.join(self.folder, "CommitRestoreForce.txt"))[0]
        forces = self.results.substructure_forces(commit=True)
        self.assertEqual(sorted(forces), [(1, 1), (1, 2), (2, 1), (2, 2)])
        table = self.results.table("CommitRestoreForce.txt")
        for (sub, dof), column in forces.items():
            self.assertIn("Sub-%d-CRF-%d" % (sub, dof), header)
            self.assertEqual(list(column), list(table["Sub-%d-CRF-%d" % (sub, dof)]))

    def test_parameters_and_stiffness_as_written(self):
        with open(os.path.join(self.folder, "StructualParameterss.txt")) as file:
            lines = file.read().splitlines()
        at = lines.index("InitK:")
        written = [[float(v) for v in lines[at + 1 + i].split("\t") if v] for i in range(2)]
        self.assertEqual(self.results.stiffness, written)
        parameters = self.results.parameters
        self.assertEqual(parameters.pattern_count, int(lines[0].split(":")[1]))
        frequency = lines.index("Frequency:")
        self.assertEqual(parameters.values("Frequency:"),
                         [float(lines[frequency + 1 + i].rstrip("\t")) for i in range(2)])
        self.assertEqual(len(parameters.all("Equivalent K:")), 1)

    def test_acceleration_solves_carry_the_step_of_their_row(self):
        table = self.results.table("IntermediateForce.txt")
        rows = text_rows(os.path.join(self.folder, "IntermediateForce.txt"))[1:]
        self.assertEqual(len(table), len(rows))
        self.assertEqual([float(v) for v in table["UnbalForce"]], [float(r[2]) for r in rows])
        displacement = self.results.table("Displacemnet.txt")
        # The second correction of DOF 2 belongs to the third row of the results.
        self.assertEqual(int(table["TotalStep"][5]), int(displacement["TotalStep"][2]))
        self.assertEqual(int(table["DOF"][5]), 2)

    def test_summary_tells_peaks_and_the_end(self):
        out = subprocess.run([sys.executable, "-m", "quelvra_results", "summary", self.folder],
                             capture_output=True, text=True, check=True).stdout
        self.assertIn("Hybrid test completed: step 400 of 400 reached", out)
        rows = text_rows(os.path.join(self.folder, "CommitDisplacemnet.txt"))
        peak = max(abs(float(r[4])) for r in rows[1:])
        self.assertIn("Peak |CommitDisplacemnet-2| = %f" % peak, out)

    def test_an_archived_run_finds_its_project(self):
        archived = os.path.join(self.folder, "archive", "2027-01-01_00-00-00")
        os.makedirs(archived)
        for name in RESULT_FILES:
            shutil.copy(os.path.join(self.folder, name), archived)
        run = Run(archived)
        self.assertEqual(run.project.steps, 400)
        self.assertEqual(run.files(), list(RESULT_FILES))

    def test_units_the_project_names_are_each_columns(self):
        units = os.path.join(self.folder, "two-storey.units")
        with open(units, "w") as file:  # as the programs write it
            file.write("# Units of the project\nlength = mm\nforce = kN\n")
        try:
            run = Run(self.folder)
            self.assertEqual(run.units, {"length": "mm", "force": "kN"})
            velocity = run.table("CommitVelocity.txt").units
            self.assertEqual(velocity["Time"], "s")
            self.assertEqual(velocity["CommitVelocity-2"], "mm/s")
            self.assertNotIn("Step", velocity)
            self.assertEqual(run.table("Acceleration.txt").units["Acceleration-1"], "mm/s^2")
            self.assertEqual(run.table("ReceiveForce.txt").units["Receivedata-1"], "kN")
        finally:
            os.remove(units)
        self.assertEqual(Run(self.folder).table("Displacemnet.txt").units, {})

    def test_pandas_frame_when_installed(self):
        if importlib.util.find_spec("pandas") is None:
            self.skipTest("pandas is not installed")
        frame = self.results.table("CommitDisplacemnet.txt").frame()
        self.assertEqual(list(frame.columns), self.results.table("CommitDisplacemnet.txt").columns)


if __name__ == "__main__":
    unittest.main()
