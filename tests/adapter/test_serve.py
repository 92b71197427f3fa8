"""How serving ends, in both libraries: the Python module's serve() and the C library's
quelvra_serve_with_reset (through ctypes), each against a scripted coordinator on a real
loopback socket."""
import ctypes
import os
import socket
import struct
import threading
import unittest

from quelvra_substructure import MessageType, ServeResult, Substructure, __version__

# linux/tcp.h: a socket in repair mode closes without a FIN or a reset.
TCP_REPAIR = 19

C_ENDED, C_REFUSED, C_LINK_LOST, C_BAD_ARGUMENT = 0, -1, -2, -3
# A first connection's Hello, and that of one made again, which asks for the number it had.
PLAIN_HELLO, ASKING_HELLO = b"\x01", b"\x01" + struct.pack("<i", 1)


class Coordinator:
    """Accepts one substructure, answers its Hello and plays a script: "T" sends Targets and
    reads the Forces, "R" Reset, "S" Stop, "X" sends Targets and cuts the connection before
    their answer, then takes the substructure back on its next connection (a Hello that asks
    for number 1, the reply with it) and sends the same Targets again; "V" vanishes from the
    connection without a word, as a host cut off from the network, and takes the substructure
    back on its next connection (needs CAP_NET_ADMIN); "G" closes and goes away for good. It
    keeps the Hellos it read."""

    def __init__(self, script):
        self.server = socket.create_server(("127.0.0.1", 0))
        # A substructure that does not come back fails the test instead of hanging it.
        self.server.settimeout(10)
        self.port = self.server.getsockname()[1]
        self.forces = []
        self.numbers = []  # the number each Forces carried
        self.hellos = []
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

    def _accept(self, again=False):
        connection, _ = self.server.accept()
        self.hellos.append(self._read(connection, len(ASKING_HELLO if again else PLAIN_HELLO)))
        connection.sendall(b"\x01" + struct.pack("<i", 1))
        return connection

    def _play(self, script):
        connection = self._accept()
        try:
            for step, action in enumerate(script, 1):
                if action in "TX":
                    targets = struct.pack("<biid", 4, step, 1, 0.5 * step)
                    connection.sendall(targets)
                    if action == "X":
                        connection.close()
                        connection = self._accept(again=True)
                        connection.sendall(targets)
                    answer = self._read(connection, 1)
                    if answer != b"\x03":  # closed, or a Text saying why there is no force
                        return
                    number, _, force = struct.unpack("<iid", self._read(connection, 16))
                    self.numbers.append(number)
                    self.forces.append(force)
                elif action == "V":
                    # The Forces acknowledged first, or their retransmission would learn at
                    # once that nothing is there any more; then only a probe does.
                    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_QUICKACK, 1)
                    connection.setsockopt(socket.IPPROTO_TCP, TCP_REPAIR, 1)
                    connection.close()
                    connection = self._accept(again=True)
                elif action == "G":
                    return
                else:
                    connection.sendall(b"\x05" if action == "R" else b"\x06")
        except socket.timeout:
            pass  # the substructure never came back: its Hellos say so
        finally:
            connection.close()
            self.server.close()

    def join(self):
        self.thread.join(10)


# name, script, keep, reconnect, how serve() ends, what quelvra_serve returns, the Resets seen
CASES = [
    ("Stop", "TTS", False, False, ServeResult.STOPPED, C_ENDED, 0),
    ("Reset without keep", "TTRT", False, False, ServeResult.RESET, C_ENDED, 1),
    ("closing after Reset with keep", "TRTTR", True, False, ServeResult.RESET, C_ENDED, 2),
    ("closing in the middle of the run", "TRT", True, False, ServeResult.LINK_LOST, C_LINK_LOST,
     1),
    ("closing before any Targets", "", True, False, ServeResult.LINK_LOST, C_LINK_LOST, 0),
    # With reconnect only a connection lost in the middle of a run is made again.
    ("a cut in the exchange, reconnect", "TXTR", True, True, ServeResult.RESET, C_ENDED, 1),
    ("closing after Reset, reconnect", "TRTTR", True, True, ServeResult.RESET, C_ENDED, 2),
    ("closing before any Targets, reconnect", "", True, True, ServeResult.LINK_LOST,
     C_LINK_LOST, 0),
    ("the coordinator gone for good, reconnect", "TG", True, True, ServeResult.LINK_LOST,
     C_LINK_LOST, 0),
]

def served(script, keep):
    """The steps of a script the substructure takes part in: up to Stop, or Reset without
    keep."""
    for step, action in enumerate(script, 1):
        yield step, action
        if action == "S" or (action == "R" and not keep):
            return


def measured_steps(script, keep):
    """An "X" step is measured twice, once for the answer the cut lost."""
    steps = []
    for step, action in served(script, keep):
        steps += {"T": [step], "X": [step, step]}.get(action, [])
    return steps


def answered(script, keep):
    """Each Targets is answered once, with 2 x its target: the step."""
    return [float(step) for step, action in served(script, keep) if action in "TX"]


FORCE = ctypes.CFUNCTYPE(ctypes.c_char_p, ctypes.c_void_p, ctypes.c_int,
                         ctypes.POINTER(ctypes.c_double), ctypes.c_int,
                         ctypes.POINTER(ctypes.c_double), ctypes.c_int)
RESET = ctypes.CFUNCTYPE(None, ctypes.c_void_p)


class Message(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("step", ctypes.c_int), ("count", ctypes.c_int),
                ("values", ctypes.POINTER(ctypes.c_double)), ("text", ctypes.c_char_p)]


def c_library():
    library = ctypes.CDLL(os.environ["QUELVRA_LIBRARY"])
    library.quelvra_connect.restype = ctypes.c_void_p
    library.quelvra_connect.argtypes = [ctypes.c_char_p, ctypes.c_int, ctypes.c_double]
    library.quelvra_close.argtypes = [ctypes.c_void_p]
    library.quelvra_set_reconnect.argtypes = [ctypes.c_void_p, ctypes.c_int]
    library.quelvra_set_silence.argtypes = [ctypes.c_void_p, ctypes.c_int]
    library.quelvra_receive.argtypes = [ctypes.c_void_p, ctypes.POINTER(Message), ctypes.c_int]
    library.quelvra_send_forces.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_double),
                                            ctypes.c_int]
    library.quelvra_last_error.restype = ctypes.c_char_p
    library.quelvra_serve_with_reset.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                 FORCE, RESET, ctypes.c_void_p]
    library.quelvra_version.restype = ctypes.c_char_p
    return library


class ServeTest(unittest.TestCase):
    def check_served(self, name, script, keep, coordinator, steps):
        self.assertEqual(coordinator.forces, answered(script, keep), name)
        self.assertEqual(steps, measured_steps(script, keep), name)
        self.assertEqual(set(coordinator.numbers), {1} if script else set(), name)
        self.assertEqual(coordinator.hellos, [PLAIN_HELLO] + [ASKING_HELLO] * script.count("X"),
                         name)

    def test_python_serve_tells_how_the_run_ended(self):
        for name, script, keep, reconnect, ended, _, resets in CASES:
            coordinator = Coordinator(script)
            seen, steps = [], []

            def measure(step, targets):
                steps.append(step)
                return [2.0 * t for t in targets]

            with Substructure(port=coordinator.port, retry=1.0, reconnect=reconnect) as rig:
                result = rig.serve(measure, keep=keep,
                                   on_reset=lambda: seen.append(len(coordinator.forces)))
            coordinator.join()
            self.assertEqual(result, ended, name)
            self.assertEqual(len(seen), resets, name)
            self.check_served(name, script, keep, coordinator, steps)

    def test_c_serve_tells_how_the_run_ended(self):
        library = c_library()

        steps = []

        @FORCE
        def measure(user, step, targets, count, forces, force_count):
            steps.append(step)
            forces[0] = 2.0 * targets[0]
            return None

        for name, script, keep, reconnect, _, code, resets in CASES:
            coordinator = Coordinator(script)
            seen = []
            steps.clear()
            link = library.quelvra_connect(b"127.0.0.1", coordinator.port, 1.0)
            self.assertTrue(link, name)
            self.assertEqual(library.quelvra_set_reconnect(link, int(reconnect)), 0)
            result = library.quelvra_serve_with_reset(link, 1, int(keep), measure,
                                                      RESET(lambda user: seen.append(1)), None)
            library.quelvra_close(link)
            coordinator.join()
            self.assertEqual(result, code, name)
            self.assertEqual(len(seen), resets, name)
            self.check_served(name, script, keep, coordinator, steps)
            if script == "TG":
                self.assertTrue(library.quelvra_last_error().decode().startswith(
                    "the connection was lost during the run; cannot connect to 127.0.0.1:"), name)

    def test_receive_reconnects_in_the_middle_of_a_run_and_gets_the_reply_again(self):
        # What an adapter with its own loop sees of a cut: no CLOSED, but the coordinator's
        # reply (its number given back), then the targets whose answer the cut lost.
        hello, targets, reset, closed = (MessageType.HELLO_REPLY, MessageType.TARGETS,
                                          MessageType.RESET, MessageType.CLOSED)
        expected = [(hello, 1), (targets, 1), (targets, 2), (hello, 1), (targets, 2), (reset, 0),
                    (closed, 0)]
        coordinator = Coordinator("TXR")
        seen = []
        with Substructure(port=coordinator.port, retry=1.0, reconnect=True) as rig:
            while not seen or seen[-1][0] != closed:
                message = rig.receive(5.0)
                seen.append((message.type, message.step))
                if message.type == targets:
                    rig.send_forces([2.0 * value for value in message.values])
        coordinator.join()
        self.assertEqual(seen, expected)

        library = c_library()
        coordinator = Coordinator("TXR")
        link = library.quelvra_connect(b"127.0.0.1", coordinator.port, 1.0)
        library.quelvra_set_reconnect(link, 1)
        seen = []
        message = Message()
        while not seen or seen[-1][0] != closed:
            kind = library.quelvra_receive(link, ctypes.byref(message), 5000)
            seen.append((kind, message.step))
            if kind == targets:
                force = ctypes.c_double(2.0 * message.values[0])
                library.quelvra_send_forces(link, ctypes.byref(force), 1)
        library.quelvra_close(link)
        coordinator.join()
        self.assertEqual(seen, expected)
        self.assertEqual(coordinator.forces, [1.0, 2.0])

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
