"""How serving ends, in both libraries: the Python module's serve() and the C library's
quelvra_serve_with_reset (through ctypes), each against a scripted coordinator on a real
loopback socket."""
import ctypes
import os
import socket
import struct
import threading
import unittest

from quelvra_substructure import ServeResult, Substructure, __version__

C_ENDED, C_REFUSED, C_LINK_LOST, C_BAD_ARGUMENT = 0, -1, -2, -3


class Coordinator:
    """Accepts one substructure, answers its Hello and plays a script: "T" sends Targets and
    reads the Forces, "R" Reset, "S" Stop; then closes."""

    def __init__(self, script):
        self.server = socket.create_server(("127.0.0.1", 0))
        self.port = self.server.getsockname()[1]
        self.forces = []
        self.thread = threading.Thread(target=self._play, args=(script,))
        self.thread.start()

    def _read(self, connection, size):
        data = b""
        while len(data) < size:
            chunk = connection.recv(size - len(data))
            if not chunk:
                return None
            data += chunk
        return data

    def _play(self, script):
        connection, _ = self.server.accept()
        with connection, self.server:
            self._read(connection, 1)
            connection.sendall(b"\x01" + struct.pack("<i", 1))
            for step, action in enumerate(script, 1):
                if action == "T":
                    connection.sendall(struct.pack("<biid", 4, step, 1, 0.5 * step))
                    answer = self._read(connection, 1)
                    if answer != b"\x03":  # closed, or a Text saying why there is no force
                        return
                    self.forces.append(struct.unpack("<iid", self._read(connection, 16))[2])
                else:
                    connection.sendall(b"\x05" if action == "R" else b"\x06")

    def join(self):
        self.thread.join(10)


# name, script, keep, how serve() ends, what quelvra_serve returns, the Resets seen
CASES = [
    ("Stop", "TTS", False, ServeResult.STOPPED, C_ENDED, 0),
    ("Reset without keep", "TTRT", False, ServeResult.RESET, C_ENDED, 1),
    ("closing after Reset with keep", "TRTTR", True, ServeResult.RESET, C_ENDED, 2),
    ("closing in the middle of the run", "TRT", True, ServeResult.LINK_LOST, C_LINK_LOST, 1),
    ("closing before any Targets", "", True, ServeResult.LINK_LOST, C_LINK_LOST, 0),
]

FORCE = ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int,
                         ctypes.POINTER(ctypes.c_double), ctypes.c_int,
                         ctypes.POINTER(ctypes.c_double), ctypes.c_int)
RESET = ctypes.CFUNCTYPE(None, ctypes.c_void_p)


def c_library():
    library = ctypes.CDLL(os.environ["QUELVRA_LIBRARY"])
    library.quelvra_connect.restype = ctypes.c_void_p
    library.quelvra_connect.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_double]
    library.quelvra_close.argtypes = [ctypes.c_void_p]
    library.quelvra_serve_with_reset.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                 FORCE, RESET, ctypes.c_void_p]
    library.quelvra_version.restype = ctypes.c_char_p
    return library


class ServeTest(unittest.TestCase):
    def test_python_serve_tells_how_the_run_ended(self):
        for name, script, keep, ended, _, resets in CASES:
            coordinator = Coordinator(script)
            seen = []
            with Substructure(port=coordinator.port, retry=5.0) as rig:
                result = rig.serve(lambda step, targets: [2.0 * t for t in targets], keep=keep,
                                   on_reset=lambda: seen.append(len(coordinator.forces)))
            coordinator.join()
            self.assertEqual(result, ended, name)
            self.assertEqual(len(seen), resets, name)

    def test_c_serve_tells_how_the_run_ended(self):
        library = c_library()

        @FORCE
        def measure(user, step, targets, count, forces, force_count):
            forces[0] = 2.0 * targets[0]
            return None

        for name, script, keep, _, code, resets in CASES:
            coordinator = Coordinator(script)
            seen = []
            link = library.quelvra_connect(b"127.0.0.1", coordinator.port, 5.0)
            self.assertTrue(link, name)
            result = library.quelvra_serve_with_reset(link, 1, int(keep), measure,
                                                      RESET(lambda user: seen.append(1)), None)
            library.quelvra_close(link)
            coordinator.join()
            self.assertEqual(result, code, name)
            self.assertEqual(len(seen), resets, name)

    def test_c_serve_refuses_without_making_up_a_force(self):
        library = c_library()

        @FORCE
        def fails_second(user, step, targets, count, forces, force_count):
            if step == 2:
                return b"load cell saturated"
            forces[0] = 1.0
            return None

        coordinator = Coordinator("TTT")
        link = library.quelvra_connect(b"127.0.0.1", coordinator.port, 5.0)
        self.assertEqual(library.quelvra_serve_with_reset(link, 1, 1, fails_second, RESET(), None),
                         C_REFUSED)
        library.quelvra_close(link)
        coordinator.join()
        self.assertEqual(coordinator.forces, [1.0])
        # A NULL force function receives nothing.
        self.assertEqual(library.quelvra_serve_with_reset(None, 1, 1, FORCE(), RESET(), None),
                         C_BAD_ARGUMENT)
        # The two libraries are one version.
        self.assertEqual(library.quelvra_version().decode(), __version__)


if __name__ == "__main__":
    unittest.main()
