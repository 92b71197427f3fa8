"""A link that goes silent, for the controllers other than subsim: the Python module
(silence=), the C library (quelvra_set_silence, through ctypes) and ofbridge (--silence). The
coordinator's end of the connection vanishes without a word, as when its host is cut off:
only a packet the controller sends can find out. With a limit, its keepalive probes do: the
controller connects again and asks for its number. Without one it waits, as TCP waits."""
import ctypes
import errno
import os
import socket
import subprocess
import unittest

from quelvra_substructure import MessageType, Substructure
from test_serve import ASKING_HELLO, PLAIN_HELLO, TCP_REPAIR, Coordinator, Message, c_library

SILENCE = 2  # seconds: the first probe after 1 s of quiet
WAIT = 5.0  # seconds for each message, well beyond the limit


# Each controller is given the limits in order; none: no limit.
def python_module(port, limits):
    with Substructure(port=port, retry=1.0, reconnect=True, silence=limits[-1] if limits else None) as rig:
        while True:
            message = rig.receive(WAIT)
            if message is None or message.type == MessageType.CLOSED:
                return
            if message.type == MessageType.TARGETS:
                rig.send_forces([2.0 * value for value in message.values])


def c_interface(port, limits):
    library = c_library()
    link = library.quelvra_connect(b"127.0.0.1", port, 1.0)
    library.quelvra_set_reconnect(link, 1)
    for seconds in limits:
        assert library.quelvra_set_silence(link, seconds) == 0
    message = Message()
    while True:
        kind = library.quelvra_receive(link, ctypes.byref(message), int(WAIT * 1000))
        if kind in (MessageType.CLOSED, 0):  # closed, or nothing in time
            break
        if kind == MessageType.TARGETS:
            force = ctypes.c_double(2.0 * message.values[0])
            library.quelvra_send_forces(link, ctypes.byref(force), 1)
    library.quelvra_close(link)


def bridge(port, limits):
    # The OpenFresco site: a spring of stiffness 2, one session.
    site = subprocess.Popen([os.environ["SITE_STANDIN"], "--port", "0", "--k", "2"],
                            stdout=subprocess.PIPE, text=True)
    site_port = site.stdout.readline().split()[-1]
    limit = ["--silence", str(limits[-1])] if limits else []
    ofbridge = subprocess.Popen([os.environ["OFBRIDGE"], "--port", str(port), "--site-port",
                                 site_port, "--keep", "--retry", "1"] + limit)
    try:
        # It ends when the coordinator closes after the run, or waits on a silent link.
        ofbridge.wait(3 * WAIT)
    except subprocess.TimeoutExpired:
        pass
    for process in (ofbridge, site):
        process.kill()
        process.wait()


def may_vanish():
    """Whether this process may close a connection without a word (CAP_NET_ADMIN)."""
    with socket.socket() as probe:
        try:
            probe.setsockopt(socket.IPPROTO_TCP, TCP_REPAIR, 1)
            return True
        except PermissionError:
            return False


# name, the controller, its limits, whether it came back
CASES = [
    ("the Python module", python_module, [SILENCE], True),
    ("the C library", c_interface, [SILENCE], True),
    ("ofbridge", bridge, [SILENCE], True),
    ("the C library without a limit", c_interface, [], False),
    ("the C library, its limit taken off again", c_interface, [SILENCE, 0], False),
]


class SilenceTest(unittest.TestCase):
    @unittest.skipUnless(may_vanish(), "closing without a word needs CAP_NET_ADMIN")
    def test_a_silent_link_is_lost_and_made_again_within_its_limit(self):
        for name, controller, limits, came_back in CASES:
            with self.subTest(name):
                # Targets, the coordinator gone silent, then, to one that came back, Targets
                # again and Reset.
                coordinator = Coordinator("TVTR")
                controller(coordinator.port, limits)
                coordinator.join()
                self.assertEqual(coordinator.hellos, [PLAIN_HELLO, ASKING_HELLO] if came_back
                                 else [PLAIN_HELLO])
                self.assertEqual(coordinator.forces, [1.0, 3.0] if came_back else [1.0])

    def test_a_limit_outside_1_to_3600_seconds_is_refused_with_the_reason(self):
        library = c_library()
        coordinator = Coordinator("")
        link = library.quelvra_connect(b"127.0.0.1", coordinator.port, 1.0)
        # controller, the limit given, what it says (empty: taken)
        cases = [
            ("subsim", "0", "subsim: --silence: must lie between 1 and 3600"),
            ("subsim", "3601", "subsim: --silence: must lie between 1 and 3600"),
            ("ofbridge", "2.5", "ofbridge: --silence: '2.5' is not an integer"),
            ("ofbridge", "0", "ofbridge: --silence: must lie between 1 and 3600"),
            ("C", 3601, "a silence limit of 3601 s: give 1 to 3600 seconds, or 0 for none"),
            ("C", -1, "a silence limit of -1 s: give 1 to 3600 seconds, or 0 for none"),
            ("C", 0, ""),
            ("C", 3600, ""),
            ("Python", 3600, ""),
            ("Python", 0, "silence is 0, not a whole number of seconds from 1 to 3600"),
            ("Python", 3601, "silence is 3601, not a whole number of seconds from 1 to 3600"),
            ("Python", "5", "silence is '5', not a whole number of seconds from 1 to 3600"),
            ("Python", True, "silence is True, not a whole number of seconds from 1 to 3600"),
        ]
        for controller, seconds, said in cases:
            name = "%s %r" % (controller, seconds)
            if controller in ("subsim", "ofbridge"):
                program = os.environ["SUBSIM" if controller == "subsim" else "OFBRIDGE"]
                ended = subprocess.run([program, "--silence", seconds, "--site-port", "1"]
                                       if controller == "ofbridge"
                                       else [program, "--silence", seconds],
                                       capture_output=True, text=True, timeout=10)
                # The reason first, then where to read more.
                self.assertEqual((ended.returncode, ended.stderr.splitlines()[0]), (2, said), name)
            elif controller == "C":
                code = library.quelvra_set_silence(link, seconds)
                self.assertEqual(code, -1 if said else 0, name)
                if said:
                    self.assertEqual(library.quelvra_last_error().decode(), said, name)
            elif not said:
                taking = Coordinator("")
                Substructure(port=taking.port, silence=seconds).close()
                taking.join()
                self.assertEqual(taking.hellos, [PLAIN_HELLO], name)
            else:
                with self.assertRaises(ValueError, msg=name) as refused:
                    Substructure(port=coordinator.port, silence=seconds)
                self.assertEqual(str(refused.exception), said, name)
        library.quelvra_close(link)
        coordinator.join()

    def test_the_systems_time_out_of_a_silent_link_is_a_lost_link(self):
        # A link silent beyond its limit ends with the system's ETIMEDOUT, which Python raises
        # as the TimeoutError of a receive that waited too long; it is the link's end instead.
        class SilentBeyondTheLimit:
            def __init__(self, connection):
                self.connection = connection

            def settimeout(self, seconds):
                pass

            def recv(self, size):
                raise OSError(errno.ETIMEDOUT, os.strerror(errno.ETIMEDOUT))

            def close(self):
                self.connection.close()

        coordinator = Coordinator("")
        with Substructure(port=coordinator.port, retry=1.0, silence=SILENCE) as rig:
            rig._socket = SilentBeyondTheLimit(rig._socket)
            self.assertEqual(rig.receive().type, MessageType.CLOSED)
        coordinator.join()


if __name__ == "__main__":
    unittest.main()
