"""The substructure side of the Quelvra coordinator's protocol, for rig adapters in Python.

Standard library only. One Substructure is one connection for the controller's whole life:
connect and announce (Hello), then answer every Targets with Forces until the coordinator
ends the run. Messages are little-endian: a type byte, int32 fields, float64 values.

    from quelvra_substructure import Substructure

    def measure(step, targets):          # one force per DOF, in the order of the targets
        return [200000.0 * d for d in targets]

    with Substructure(port=1630) as rig:
        rig.serve(measure, keep=True)
"""

import socket
import struct
import time

HELLO_REPLY, TEXT, TARGETS, RESET, STOP = 1, 2, 4, 5, 6
# Not on the wire: the coordinator closed the connection or it broke.
CLOSED = -1

_MAX_VALUES = 1 << 20
_RETRY_PAUSE = 0.2


class LinkError(Exception):
    """The coordinator cannot be reached."""


class Message:
    """type: one of the constants above; step: the Targets step field (the assigned number in a
    Hello reply); values: the targets; text: a Text's text."""

    def __init__(self, type, step=0, values=(), text=""):
        self.type, self.step, self.values, self.text = type, step, list(values), text

    def __eq__(self, other):
        return (self.type, self.step, self.values, self.text) == (
            other.type, other.step, other.values, other.text)

    def __repr__(self):
        return "Message(%r, %r, %r, %r)" % (self.type, self.step, self.values, self.text)


class Framing:
    """Whole messages from the coordinator's byte stream: Targets and the Hello reply by their
    header, Reset and Stop one byte, a Text (n code units, then n zero units) by its first zero
    unit; zero bytes between messages are skipped, an unknown type drops what is buffered."""

    def __init__(self):
        self._buffer = b""

    def feed(self, data):
        """One read's bytes; the messages they complete, in arrival order."""
        buffer = self._buffer + data
        messages, at = [], 0
        while True:
            while at < len(buffer) and buffer[at] == 0:
                at += 1
            rest = buffer[at:]
            if not rest:
                break
            length = self._length(rest)
            if length == 0:
                break
            if length < 0:
                at = len(buffer)
                break
            messages.append(self._decode(rest[:length]))
            at += length
        self._buffer = buffer[at:]
        return messages

    def pending(self):
        return len(self._buffer)

    @staticmethod
    def _length(rest):
        """The length of the message at the start, 0 to wait for more, -1 for garbage."""
        kind = rest[0]
        if kind == HELLO_REPLY:
            return 5 if len(rest) >= 5 else 0
        if kind in (RESET, STOP):
            return 1
        if kind == TARGETS:
            if len(rest) < 9:
                return 0
            count = struct.unpack_from("<i", rest, 5)[0]
            if count < 0 or count > _MAX_VALUES:
                return -1
            return 9 + 8 * count if len(rest) >= 9 + 8 * count else 0
        if kind == TEXT:
            # A lone type byte is the empty text; waiting would take the next message's bytes.
            if len(rest) == 1:
                return 1
            for at in range(1, len(rest) - 1, 2):
                if rest[at] == 0 and rest[at + 1] == 0:
                    length = 1 + 2 * (at - 1)
                    return length if len(rest) >= length else 0
            return -1 if len(rest) > 9 + 8 * _MAX_VALUES else 0
        return -1

    @staticmethod
    def _decode(data):
        kind = data[0]
        if kind == HELLO_REPLY:
            return Message(kind, struct.unpack_from("<i", data, 1)[0])
        if kind == TARGETS:
            step, count = struct.unpack_from("<ii", data, 1)
            return Message(kind, step, struct.unpack_from("<%dd" % count, data, 9))
        if kind == TEXT:
            units = data[1:]
            end = next((i for i in range(0, len(units) - 1, 2) if units[i:i + 2] == b"\0\0"),
                       len(units) - len(units) % 2)
            return Message(kind, text=units[:end].decode("utf-16-le", errors="replace"))
        return Message(kind)


def encode_forces(number, forces):
    return struct.pack("<bii%dd" % len(forces), 3, number, len(forces), *forces)


def encode_text(text):
    units = text.encode("utf-16-le", errors="replace")
    return b"\x02" + units + bytes(len(units))


def encode_stop_request(number):
    return struct.pack("<bi", 6, number)


class Substructure:
    """A connection to the coordinator. There is no reconnecting: the coordinator numbers a
    substructure by its connection, so a new one would be a new substructure."""

    def __init__(self, host="127.0.0.1", port=1630, retry=30.0):
        """Connects, trying again for `retry` seconds while the coordinator is not listening,
        and announces the substructure. Raises LinkError."""
        limit = time.monotonic() + retry
        while True:
            try:
                self._socket = socket.create_connection(
                    (host, port), timeout=max(limit - time.monotonic(), _RETRY_PAUSE))
                break
            except OSError as error:
                if time.monotonic() + _RETRY_PAUSE > limit:
                    raise LinkError("cannot connect to %s:%d: %s" % (host, port, error)) from None
                time.sleep(_RETRY_PAUSE)
        # Every message is one small write that must not wait for a delayed acknowledgement.
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self._framing = Framing()
        self._queued = []
        self._closed = False
        self.number = 0
        self._send(b"\x01")

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def receive(self, timeout=None):
        """The next Message, or None when `timeout` seconds pass first (None: no limit). The
        Hello reply sets `number`. Once the coordinator has closed, a CLOSED message."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while not self._queued:
            if self._closed:
                return Message(CLOSED)
            wait = None if deadline is None else max(deadline - time.monotonic(), 0.0)
            self._socket.settimeout(wait)
            try:
                data = self._socket.recv(65536)
            except socket.timeout:
                return None
            except OSError:
                data = b""
            if not data:
                self.close()
                return Message(CLOSED)
            self._queued.extend(self._framing.feed(data))
        message = self._queued.pop(0)
        if message.type == HELLO_REPLY:
            self.number = message.step
        return message

    def send_forces(self, forces):
        """One restoring force per controlled DOF, in the order of the targets."""
        return self._send(encode_forces(self.number, [float(f) for f in forces]))

    def send_text(self, text):
        return self._send(encode_text(text))

    def send_stop(self):
        """Asks the coordinator to stop the run."""
        return self._send(encode_stop_request(self.number))

    def close(self):
        """Closing tells the coordinator the controller is gone: the run holds."""
        if not self._closed:
            self._closed = True
            self._socket.close()

    def serve(self, measure, values_per_dof=1, keep=False):
        """Answers every Targets with measure(step, targets), a list of one force per DOF, until
        the coordinator ends the run: Stop, closing, or Reset unless `keep` (an evaluation
        followed by a test). values_per_dof is 1 for Pelvaro, 3 for Zivudideduz (d, v, a).
        When measure raises, or returns the wrong number of forces, the coordinator gets a Text
        with the reason, the connection closes so the run holds, and the exception goes on to
        the caller: no force is made up."""
        while True:
            message = self.receive()
            if message.type == TARGETS:
                try:
                    count = len(message.values) // values_per_dof
                    if len(message.values) % values_per_dof:
                        raise ValueError("targets carry %d values per DOF, got %d"
                                         % (values_per_dof, len(message.values)))
                    forces = list(measure(message.step, message.values))
                    if len(forces) != count:
                        raise ValueError("%d forces for %d DOFs" % (len(forces), count))
                except Exception as error:
                    self.send_text("rig adapter: no forces for step %d: %s" % (message.step, error))
                    self.close()
                    raise
                if not self.send_forces(forces):
                    return
            elif message.type == RESET and not keep:
                return
            elif message.type in (STOP, CLOSED):
                return

    def _send(self, data):
        """One whole message with one write; False when the connection is gone."""
        if self._closed:
            return False
        try:
            self._socket.settimeout(None)
            self._socket.sendall(data)
            return True
        except OSError:
            self.close()
            return False
