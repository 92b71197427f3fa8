"""The substructure side of the Quelvra coordinator's protocol, for rig adapters in Python.

Standard library only. One Substructure is one connection for the controller's whole life:
connect and announce (Hello), then answer every Targets with Forces until the coordinator
ends the run. Messages are little-endian: a type byte, int32 fields, float64 values.

    from quelvra_substructure import Substructure

    def measure(step, targets):          # one force per DOF, in the order of the targets
        return [200000.0 * d for d in targets]

    with Substructure(port=1630) as rig:
        ended = rig.serve(measure, keep=True)   # a ServeResult

To a coordinator with TLS on: Substructure(host, port, tls=True, server_fingerprint=FP (or
ca=FILE), cert=FILE, key=FILE). Over a link between labs that may go silent:
Substructure(host, port, reconnect=True, silence=20).
"""

from __future__ import annotations

import enum
import hashlib
import os
import re
import socket
import ssl
import stat
import struct
import time
from typing import Callable, Iterable, List, Optional, Sequence, Tuple

__version__ = "1.3.0"


class MessageType(enum.IntEnum):
    """The type byte of what the coordinator sends (CLOSED is the link's own end of it)."""

    HELLO_REPLY = 1  #: the coordinator's reply to Hello: step holds the assigned number
    TEXT = 2  #: text holds it
    TARGETS = 4  #: step and one value per controlled DOF (three in Zivudideduz)
    RESET = 5  #: the evaluation or test has ended
    STOP = 6  #: the run was stopped
    CLOSED = -1  #: not on the wire: the coordinator closed the connection or it broke


HELLO_REPLY, TEXT, TARGETS, RESET, STOP, CLOSED = (
    MessageType.HELLO_REPLY, MessageType.TEXT, MessageType.TARGETS, MessageType.RESET,
    MessageType.STOP, MessageType.CLOSED)


class ServeResult(enum.Enum):
    """How serve() ended. A failed measurement is no result: its exception goes on to the
    caller."""

    STOPPED = "stopped"  #: the coordinator sent Stop
    RESET = "reset"  #: Reset ended the run (without keep, or the coordinator closed after it)
    LINK_LOST = "link lost"  #: an answer could not be sent, or the coordinator went away mid-run


_MAX_VALUES = 1 << 20
_RETRY_PAUSE = 0.2
# A coordinator answers a handshake at once; one that does not speak TLS may never answer.
_HANDSHAKE_LIMIT = 10.0
_MAX_SILENCE = 3600

#: measure(step, targets) -> one force per DOF, in the order of the targets.
Measure = Callable[[int, List[float]], Iterable[float]]


class LinkError(Exception):
    """The coordinator cannot be reached."""


def canonical_fingerprint(text: str) -> str:
    """A SHA-256 certificate fingerprint in the colon form openssl prints (32 upper-case hex
    pairs joined by ':'), from either case, with or without colons. Raises ValueError."""
    digits = text.replace(":", "").upper()
    if not re.fullmatch(r"[0-9A-F]{64}", digits):
        raise ValueError("%r is not a SHA-256 fingerprint (32 hex pairs, colons optional)" % text)
    return ":".join(digits[at:at + 2] for at in range(0, 64, 2))


def _notice_silence(connection: socket.socket, seconds: int) -> None:
    """A connection left with data unacknowledged for `seconds`, or idle and its keepalive probes
    unanswered for about as long, is ended by the system, as the coordinator's are. Probes begin
    after half the limit of quiet and go out every second until the limit. The limit, not their
    count, ends the connection; the system takes no more than 127."""
    idle = max(1, seconds // 2)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_USER_TIMEOUT, seconds * 1000)
    connection.setsockopt(socket.SOL_SOCKET, socket.SO_KEEPALIVE, 1)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPIDLE, idle)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPINTVL, 1)
    connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_KEEPCNT,
                          min(max(1, seconds - idle), 127))


def _tls_context(server_fingerprint: Optional[str], ca: Optional[str], cert: Optional[str],
                 key: Optional[str]) -> ssl.SSLContext:
    """TLS 1.2 or later with the controller's certificate; the coordinator's is checked by the CA
    here, or by its pin after the handshake."""
    if cert is None or key is None:
        raise ValueError("TLS needs the controller's certificate and key (cert, key)")
    if (server_fingerprint is None) == (ca is None):
        raise ValueError("TLS needs server_fingerprint or ca, one of them")
    for what, path in (("certificate", cert), ("key", key), ("CA certificates", ca)):
        try:
            if path is not None:
                open(path, "rb").close()
        except OSError as error:
            raise LinkError("cannot read the %s %s: %s" % (what, path, error.strerror)) from None
    mode = os.stat(key).st_mode
    if mode & (stat.S_IRGRP | stat.S_IROTH):
        raise LinkError("the key %s may be read by group or others (mode %04o): chmod 600 %s"
                        % (key, stat.S_IMODE(mode), key))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.minimum_version = ssl.TLSVersion.TLSv1_2
    if ca is None:
        # The pin is the check: the chain and the name do not matter.
        context.check_hostname = False
        context.verify_mode = ssl.CERT_NONE
    else:
        try:
            context.load_verify_locations(ca)
        except ssl.SSLError as error:
            raise LinkError("cannot use the CA certificates %s: %s"
                            % (ca, error.reason or error)) from None
    try:
        # An encrypted key would ask for its pass phrase on the terminal; it is refused instead.
        context.load_cert_chain(cert, key, password=lambda: b"")
    except ssl.SSLError as error:
        if error.reason == "KEY_VALUES_MISMATCH":
            raise LinkError("the key %s is not that of the certificate %s" % (key, cert)) from None
        raise LinkError("cannot use the certificate %s with the key %s (an unencrypted PEM key is "
                        "needed): %s" % (cert, key, error.reason or error)) from None
    return context


class Message:
    """One message of the coordinator.

    type: a MessageType; step: the Targets step field (the assigned number in a Hello reply);
    values: the targets; text: a Text's text."""

    def __init__(self, type: int, step: int = 0, values: Iterable[float] = (),
                 text: str = "") -> None:
        self.type = MessageType(type)
        self.step, self.values, self.text = step, list(values), text

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Message):
            return NotImplemented
        return (self.type, self.step, self.values, self.text) == (
            other.type, other.step, other.values, other.text)

    def __repr__(self) -> str:
        return "Message(%s, %r, %r, %r)" % (self.type.name, self.step, self.values, self.text)


class Framing:
    """Whole messages from the coordinator's byte stream: Targets and the Hello reply by their
    header, Reset and Stop one byte, a Text (n code units, then n zero units) by its first zero
    unit; zero bytes between messages are skipped, an unknown type drops what is buffered."""

    def __init__(self) -> None:
        self._buffer = b""

    def feed(self, data: bytes) -> List[Message]:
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

    def pending(self) -> int:
        """Bytes of an incomplete message held for the next read."""
        return len(self._buffer)

    @staticmethod
    def _length(rest: bytes) -> int:
        """The length of the message at the start, 0 to wait for more, -1 for garbage."""
        kind = rest[0]
        if kind == HELLO_REPLY:
            return 5 if len(rest) >= 5 else 0
        if kind in (RESET, STOP):
            return 1
        if kind == TARGETS:
            if len(rest) < 9:
                return 0
            count: int = struct.unpack_from("<i", rest, 5)[0]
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
    def _decode(data: bytes) -> Message:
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


def encode_forces(number: int, forces: Sequence[float]) -> bytes:
    """The Forces message of substructure `number`."""
    return struct.pack("<bii%dd" % len(forces), 3, number, len(forces), *forces)


def encode_text(text: str) -> bytes:
    """A Text message: UTF-16 code units, then as many zero bytes."""
    units = text.encode("utf-16-le", errors="replace")
    return b"\x02" + units + bytes(len(units))


def encode_stop_request(number: int) -> bytes:
    """The request of substructure `number` to stop the run."""
    return struct.pack("<bi", 6, number)


class Substructure:
    """A connection to the coordinator. The coordinator numbers a substructure by its
    connection, so a new one is a new substructure, except while a run is held for a lost one:
    with `reconnect`, a connection lost in the middle of a run is made again and takes its
    number back."""

    def __init__(self, host: str = "127.0.0.1", port: int = 1630, retry: float = 30.0,
                 reconnect: bool = False, *, tls: bool = False,
                 server_fingerprint: Optional[str] = None, ca: Optional[str] = None,
                 cert: Optional[str] = None, key: Optional[str] = None,
                 silence: Optional[int] = None) -> None:
        """Connects, trying again for `retry` seconds while the coordinator is not listening,
        and announces the substructure. Raises LinkError.

        reconnect (since 1.2): a connection lost in the middle of a run (Targets have come since
        connecting or since the last Reset or Stop) is made again in the same way and announced
        with a Hello that asks for the number it had; the coordinator, holding the run for the
        lost controller (or resuming a stopped test), gives that number back, whatever order
        several controllers come back in, and sends the held exchange again. The script's own state is untouched. serve()
        goes on by itself: measure is called again with the held exchange's targets unless its
        answer reached the coordinator before the loss (they carry the step field of the targets
        before them: a correction of the same step), and an answer that could not be sent is
        dropped. receive() returns no CLOSED for such a loss but connects again (which may take
        up to `retry` seconds beyond its timeout) and waits on: the next message is the
        coordinator's HELLO_REPLY with the number given back. A send that fails returns False as
        before; its answer is dropped and the next receive() connects again. When the
        coordinator cannot be reached again within `retry`, receive() returns a CLOSED message
        whose text says why, and serve() returns LINK_LOST.

        tls (since 1.2), for a coordinator with TLS on: the link is TLS 1.2 or later and never
        plain TCP. The controller presents `cert` (PEM) with `key` (PEM, unencrypted, refused when
        group or others may read it), and the coordinator's certificate is checked before Hello,
        by its SHA-256 `server_fingerprint` (as openssl prints it, either case, colons optional)
        or by the CA certificates of `ca` and the host name or address. A refused handshake is
        not tried again. ValueError for options that cannot make a TLS link.

        silence (since 1.3), in whole seconds from 1 to 3600, for a link between labs that can
        go silent without either end closing it: a connection silent for about that long (data
        the coordinator has not acknowledged, or an idle link whose keepalive probes go
        unanswered) is lost as a closed one instead of waited for as TCP waits, a quarter of an
        hour or more. receive() then returns CLOSED and serve() LINK_LOST, or with `reconnect`
        during a run the connection is made again, with the same limit. None: no limit.
        ValueError for anything else."""
        if silence is not None and (type(silence) is not int or
                                    not 1 <= silence <= _MAX_SILENCE):
            raise ValueError("silence is %r, not a whole number of seconds from 1 to %d"
                             % (silence, _MAX_SILENCE))
        self._silence = silence
        self._tls: Optional[Tuple[ssl.SSLContext, Optional[str]]] = None
        if tls:
            if server_fingerprint is not None:
                server_fingerprint = canonical_fingerprint(server_fingerprint)
            self._tls = (_tls_context(server_fingerprint, ca, cert, key), server_fingerprint)
        elif (server_fingerprint, ca, cert, key) != (None, None, None, None):
            raise ValueError("server_fingerprint, ca, cert and key apply to tls only")
        self._address = (host, port, retry)
        self._reconnect = reconnect
        #: The number the coordinator assigned; 0 until its Hello reply has been received.
        self.number = 0
        self._in_run = False
        self._connect()

    def _connect(self) -> None:
        host, port, retry = self._address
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
        if self._tls is not None:
            self._socket = self._secure(self._tls[0], host, port, self._tls[1])
        # Every message is one small write that must not wait for a delayed acknowledgement.
        self._socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if self._silence is not None:
            _notice_silence(self._socket, self._silence)
        # A message the lost connection cut short goes with it.
        self._framing = Framing()
        self._queued: List[Message] = []
        self._closed = False
        # Connecting again, it asks for the number it had, so that controllers coming back
        # together are not given each other's numbers.
        hello = struct.pack("<bi", 1, self.number) if self.number else b"\x01"
        if not self._send(hello):
            raise LinkError("the coordinator at %s:%d closed the connection" % (host, port))

    def _secure(self, context: ssl.SSLContext, host: str, port: int,
                server_fingerprint: Optional[str]) -> socket.socket:
        """The TLS handshake on the connected socket and the check of the coordinator's
        certificate; the socket is closed when either fails."""
        where = "%s:%d" % (host, port)
        plain = self._socket
        plain.settimeout(_HANDSHAKE_LIMIT)
        try:
            secured = context.wrap_socket(plain, server_hostname=host)
        except ssl.SSLCertVerificationError as error:
            plain.close()
            raise LinkError("the coordinator at %s presented a certificate that the CA "
                            "certificates do not verify: %s" % (where, error.verify_message)) from None
        except ssl.SSLError as error:
            plain.close()
            if error.reason == "WRONG_VERSION_NUMBER":
                raise LinkError("the coordinator at %s answered the TLS handshake with bytes that "
                                "are not TLS: it does not use TLS" % where) from None
            raise LinkError("the TLS handshake with the coordinator at %s failed: %s"
                            % (where, error.reason or error)) from None
        except socket.timeout:
            plain.close()
            raise LinkError("the coordinator at %s did not complete the TLS handshake within "
                            "%d s; it may not use TLS" % (where, _HANDSHAKE_LIMIT)) from None
        except OSError:
            plain.close()
            raise LinkError("the coordinator at %s closed the connection during the TLS "
                            "handshake; it may not use TLS" % where) from None
        if server_fingerprint is not None:
            der = secured.getpeercert(binary_form=True) or b""
            presented = canonical_fingerprint(hashlib.sha256(der).hexdigest())
            if presented != server_fingerprint:
                secured.close()
                raise LinkError("the coordinator at %s presented the certificate %s, not the "
                                "pinned %s" % (where, presented, server_fingerprint))
        return secured

    def __enter__(self) -> "Substructure":
        return self

    def __exit__(self, *exception: object) -> None:
        self.close()

    def receive(self, timeout: Optional[float] = None) -> Optional[Message]:
        """The next Message, or None when `timeout` seconds pass first (None: no limit). The
        Hello reply sets `number`. Once the coordinator has closed, a CLOSED message."""
        deadline = None if timeout is None else time.monotonic() + timeout
        while not self._queued:
            if self._closed:
                if not (self._reconnect and self._in_run):
                    return Message(CLOSED)
                try:
                    self._connect()
                except LinkError as error:
                    self.close()
                    return Message(CLOSED, text="the connection was lost during the run; %s"
                                   % error)
                deadline = None if timeout is None else time.monotonic() + timeout
                continue
            wait = None if deadline is None else max(deadline - time.monotonic(), 0.0)
            self._socket.settimeout(wait)
            try:
                data = self._socket.recv(65536)
            except socket.timeout as error:
                # The wait's own time-out has no errno; the system's ETIMEDOUT, a link silent
                # beyond its limit, is a lost link.
                if error.errno is None:
                    return None
                data = b""
            except OSError:
                data = b""
            if not data:
                self._lose()
                continue
            self._queued.extend(self._framing.feed(data))
        message = self._queued.pop(0)
        if message.type == HELLO_REPLY:
            self.number = message.step
        elif message.type == TARGETS:
            self._in_run = True
        elif message.type in (RESET, STOP):
            self._in_run = False
        return message

    def send_forces(self, forces: Iterable[float]) -> bool:
        """One restoring force per controlled DOF, in the order of the targets. False when the
        connection is gone, as for every send."""
        return self._send(encode_forces(self.number, [float(f) for f in forces]))

    def send_text(self, text: str) -> bool:
        """A text the coordinator shows."""
        return self._send(encode_text(text))

    def send_stop(self) -> bool:
        """Asks the coordinator to stop the run."""
        return self._send(encode_stop_request(self.number))

    def close(self) -> None:
        """Closing tells the coordinator the controller is gone: the run holds. The controller
        leaves the run with it, so nothing connects again."""
        self._in_run = False
        self._lose()

    def _lose(self) -> None:
        if not self._closed:
            self._closed = True
            self._socket.close()

    def serve(self, measure: Measure, values_per_dof: int = 1, keep: bool = False,
              on_reset: Optional[Callable[[], None]] = None) -> ServeResult:
        """Answers every Targets with measure(step, targets), one force per DOF, until the
        coordinator ends the run: Stop, closing, or Reset unless `keep` (an evaluation followed
        by a test). values_per_dof is 1 for Pelvaro, 3 for Zivudideduz (d, v, a). on_reset, when
        given, is called at every Reset before `keep` is looked at: a rig with a history starts
        its next run from there.

        Returns how the run ended (a ServeResult). When measure raises, or returns the wrong
        number of forces, the coordinator gets a Text with the reason, the connection closes so
        the run holds, and the exception goes on to the caller: no force is made up."""
        # A coordinator ends a run with Reset or Stop; closing without one is a broken link.
        after_reset = False
        while True:
            message = self.receive()
            assert message is not None  # no time limit
            if message.type == TARGETS:
                after_reset = False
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
                # With reconnect the answer is dropped: the next receive() connects again and
                # the coordinator sends the targets again.
                if not self.send_forces(forces) and not self._reconnect:
                    return ServeResult.LINK_LOST
            elif message.type == RESET:
                after_reset = True
                if on_reset is not None:
                    on_reset()
                if not keep:
                    return ServeResult.RESET
            elif message.type == STOP:
                return ServeResult.STOPPED
            elif message.type == CLOSED:
                return ServeResult.RESET if after_reset else ServeResult.LINK_LOST

    def _send(self, data: bytes) -> bool:
        """One whole message with one write; False when the connection is gone."""
        if self._closed:
            return False
        try:
            self._socket.settimeout(None)
            self._socket.sendall(data)
            return True
        except OSError:
            self._lose()
            return False
