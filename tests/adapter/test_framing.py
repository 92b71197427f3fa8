import struct
import unittest

from quelvra_substructure import (HELLO_REPLY, RESET, STOP, TARGETS, TEXT, Framing, Message,
                                  encode_forces, encode_text)


def targets(step, values):
    return struct.pack("<bii%dd" % len(values), 4, step, len(values), *values)


def text(s):
    units = s.encode("utf-16-le")
    return b"\x02" + units + bytes(len(units))


class FramingTest(unittest.TestCase):
    def test_frames_the_coordinators_bytes(self):
        t = targets(7, [0.5, -1.25])
        m = Message(TARGETS, 7, [0.5, -1.25])
        come_in = text("Sub-2,127.0.0.1(40000) come in")
        cases = [
            ("all kinds joined", [b"\x01\x03\x00\x00\x00" + come_in + t + b"\x05\x06"],
             [[Message(HELLO_REPLY, 3), Message(TEXT, text="Sub-2,127.0.0.1(40000) come in"), m,
               Message(RESET), Message(STOP)]], 0),
            ("Targets split in its header and a value", [t[:3], t[3:17], t[17:]], [[], [], [m]], 0),
            ("Text waits for its zero units and padding", [come_in[:20], come_in[20:70], come_in[70:]],
             [[], [], [Message(TEXT, text="Sub-2,127.0.0.1(40000) come in")]], 0),
            ("a lone Text byte is the empty text", [b"\x02", t], [[Message(TEXT)], [m]], 0),
            ("non-ASCII text", [text("Prüfstand 𝛿")], [[Message(TEXT, text="Prüfstand 𝛿")]], 0),
            ("huge count dropped", [b"\x04\x01\x00\x00\x00\x00\x00\x00\x20" + bytes(16), t],
             [[], [m]], 0),
            ("unknown type drops the read", [b"\x03" + t, t], [[], [m]], 0),
            ("partial Targets waits", [t + t[:10]], [[m]], 10),
        ]
        for name, reads, expected, pending in cases:
            framing = Framing()
            for read, messages in zip(reads, expected):
                self.assertEqual(framing.feed(read), messages, name)
            self.assertEqual(framing.pending(), pending, name)

    def test_byte_by_byte(self):
        stream = targets(1, [2.0]) + b"\x05" + targets(2, [3.0]) + b"\x06"
        framing = Framing()
        messages = [m for i in range(len(stream)) for m in framing.feed(stream[i:i + 1])]
        self.assertEqual(messages, [Message(TARGETS, 1, [2.0]), Message(RESET),
                                    Message(TARGETS, 2, [3.0]), Message(STOP)])

    def test_encodes_as_the_coordinator_reads(self):
        # The worked example of a Forces answer, byte for byte.
        self.assertEqual(encode_forces(2, [-120.0, 35.75]).hex(),
                         "03" "02000000" "02000000" "0000000000005ec0" "00000000 00e04140".replace(" ", ""))
        self.assertEqual(encode_text("ok"), b"\x02o\x00k\x00\x00\x00\x00\x00")


if __name__ == "__main__":
    unittest.main()
