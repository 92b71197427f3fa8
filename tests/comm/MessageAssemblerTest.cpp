/*
 * Checks how MessageAssembler cuts a stream of bytes into messages. The table test gives each case
 * a new assembler, feeds it the reads in order and compares the messages after every read, then
 * the pending bytes, the dropped partial message and the refused count after the last one. The
 * other test feeds one stream a byte at a time. Encoders supply the well-formed bytes and
 * hand-written hex the malformed ones.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "comm/MessageAssembler.h"
#include "tests/support/PeerMessageBytes.h"

namespace {

QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Quarter steps are exact in binary, so decoded values can be compared with ==. Ramp(200) runs
// from -7.0 to 42.75.
std::vector<double> Ramp(int count) {
  std::vector<double> values;
  for (int i = 0; i < count; ++i) values.push_back(0.25 * i - 7.0);
  return values;
}

// A Forces takes 1 type byte, 4 for the number, 4 for the count and 8 per value: 9 + 200 * 8 =
// 1609 bytes here, 17 for one value and 25 for two. The cases cut at such offsets. These constants
// are initialized in the order they stand, so kForcesTwo has to come before the bytes built from
// its values.
const QByteArray kForces200 = EncodeForces(1, Ramp(200));
const ProtocolMessage kForces200Message{MessageType::Forces, 1, Ramp(200), {}};
const ProtocolMessage kForcesOne{MessageType::Forces, 2, {1.5}, {}};
const QByteArray kForcesOneBytes = EncodeForces(2, std::vector<double>{1.5});
const ProtocolMessage kForcesTwo{MessageType::Forces, 2, {-3.0, 4.25}, {}};
const QByteArray kForcesTwoBytes = EncodeForces(2, kForcesTwo.values);

// The rows of Cases() fill these fields by position. A new field belongs at the end, with a
// default, or the trailing numbers of existing rows would land in the wrong fields.
struct Case {
  const char* name;
  Sender sender;
  std::vector<QByteArray> reads;
  // Messages complete after each read.
  std::vector<std::vector<ProtocolMessage>> expected;
  // Bytes still held after the last read: a 17-byte Forces followed by the first 10 bytes of
  // another leaves 10.
  qsizetype pendingAfter = 0;
  // The connection's substructure number, and when each read arrives (ms); none: all at once.
  std::int32_t number = 0;
  std::vector<std::int64_t> atMs = {};
  // Bytes of a partial message the last read dropped as cut short.
  std::int64_t droppedAtLast = 0;
  // The forces the substructure controls, and the count of a Forces the last read dropped.
  std::int64_t expectedForces = kMaxValueCount;
  // Looked at after the last read only, so it stays empty when an earlier read was refused and the
  // last one accepted. A negative count is reported as sent, such as -2 from feffffff.
  std::optional<std::int64_t> refusedAtLast = std::nullopt;
};

std::vector<Case> Cases() {
  // The substructure's form of Stop, five bytes with its number; the coordinator's EncodeStop() is
  // the type byte alone.
  const QByteArray stop = EncodeStopRequest(2);
  // 02, 6f00, 6b00 and four zero bytes, 9 in all. A Text does not wait for a later read: cut after
  // 6 bytes it already gives "ok", cut after 4 it gives "o" because the half unit is lost, and the
  // rest in the next read yields no message.
  const QByteArray text = EncodeText("ok");
  const QByteArray targets = EncodeTargets(3, std::vector<double>{0.5, -1.0});
  // The count is little-endian, so 00000020 is 2^29. Its values would take 2^29 * 8 = 2^32 bytes,
  // which wraps to 0 in 32-bit arithmetic; the header must still not pass for a complete message.
  const QByteArray huge = Hex("03"
                              "01000000"
                              "00000020") +
                          QByteArray(64, '\0');
  return {
      {"Forces of 200 values in two segments",
       Sender::Substructure,
       {kForces200.first(813), kForces200.sliced(813)},
       {{}, {kForces200Message}}},
      {"header itself split",
       Sender::Substructure,
       {kForcesOneBytes.first(3), kForcesOneBytes.sliced(3, 4), kForcesOneBytes.sliced(7)},
       {{}, {}, {kForcesOne}}},
      {"Forces and Stop in one segment",
       Sender::Substructure,
       {kForcesOneBytes + stop},
       {{kForcesOne, {MessageType::Stop, 2, {}, {}}}}},
      {"Text framed by its first zero unit, then Forces",
       Sender::Substructure,
       {text + kForcesOneBytes},
       {{{MessageType::Text, 0, {}, "ok"}, kForcesOne}}},
      {"Text split in its padding",
       Sender::Substructure,
       {text.first(6), text.sliced(6)},
       {{{MessageType::Text, 0, {}, "ok"}}, {}}},
      {"Text ends where its read ends",
       Sender::Substructure,
       {text.first(4), text.sliced(4)},
       {{{MessageType::Text, 0, {}, "o"}}, {}}},
      {"unpadded Text, then Forces in the next read",
       Sender::Substructure,
       {Hex("0268006900"), kForcesOneBytes},
       {{{MessageType::Text, 0, {}, "hi"}}, {kForcesOne}}},
      {"Text with one zero code unit, then Forces",
       Sender::Substructure,
       {Hex("02680069000000"), kForcesOneBytes},
       {{{MessageType::Text, 0, {}, "hi"}}, {kForcesOne}}},
      {"Text of odd length loses its last byte",
       Sender::Substructure,
       {Hex("02680069"), kForcesOneBytes},
       {{{MessageType::Text, 0, {}, "h"}}, {kForcesOne}}},
      {"unpadded Text and Forces in one read",
       Sender::Substructure,
       {Hex("0268006900000000") + kForcesOneBytes},
       {{{MessageType::Text, 0, {}, "hi"}, kForcesOne}}},
      {"a lone Text type byte is the empty text",
       Sender::Substructure,
       {Hex("02"), kForcesOneBytes},
       {{{MessageType::Text, 0, {}, ""}}, {kForcesOne}}},
      {"Hello takes the rest of its read",
       Sender::Substructure,
       {Hex("01") + kForcesOneBytes, kForcesOneBytes},
       {{{MessageType::Hello, 0, {}, {}}}, {kForcesOne}}},
      {"2^29 values claimed: dropped without waiting",
       Sender::Substructure,
       {huge, kForcesOneBytes},
       {{}, {kForcesOne}}},
      {"negative count dropped",
       Sender::Substructure,
       {Hex("03"
            "01000000"
            "feffffff"
            "00"),
        kForcesOneBytes},
       {{}, {kForcesOne}}},
      {"unknown type drops the read",
       Sender::Substructure,
       {Hex("7f") + kForcesOneBytes, Hex("00"), kForcesOneBytes},
       {{}, {}, {kForcesOne}}},
      {"Targets is garbage to the coordinator",
       Sender::Substructure,
       {targets, kForcesOneBytes},
       {{}, {kForcesOne}}},
      {"incomplete Stop waits",
       Sender::Substructure,
       {Hex("0602"), Hex("000000")},
       {{}, {{MessageType::Stop, 2, {}, {}}}}},
      {"coordinator side: reply, targets, reset, stop joined",
       Sender::Coordinator,
       {EncodeHelloReply(4) + targets + EncodeReset() + EncodeStop()},
       {{{MessageType::Hello, 4, {}, {}},
         {MessageType::Targets, 3, {0.5, -1.0}, {}},
         {MessageType::Reset, 0, {}, {}},
         {MessageType::Stop, 0, {}, {}}}}},
      {"coordinator side: targets split, Forces is garbage",
       Sender::Coordinator,
       {targets.first(20), targets.sliced(20) + kForcesOneBytes},
       {{}, {{MessageType::Targets, 3, {0.5, -1.0}, {}}}}},
      {"left waiting on a partial message",
       Sender::Substructure,
       {kForcesOneBytes + kForcesOneBytes.first(10)},
       {{kForcesOne}},
       10},
      {"Stop cut short to its type byte, the answer 100 ms later",
       Sender::Substructure,
       {Hex("06"), kForcesOneBytes},
       {{}, {kForcesOne}},
       0,
       2,
       {0, 100},
       1},
      {"Forces promising two values with one, its true answer 100 ms later",
       Sender::Substructure,
       {EncodeForces(2, std::vector<double>{7.0, 8.0}).first(17), kForcesTwoBytes},
       {{}, {kForcesTwo}},
       0,
       2,
       {0, 100},
       17},
      {"Forces cut short, then a Text",
       Sender::Substructure,
       {kForcesTwoBytes.first(17), text},
       {{}, {{MessageType::Text, 0, {}, "ok"}}},
       0,
       2,
       {0, 100},
       17},
      {"the rest of a split Forces continues it however late",
       Sender::Substructure,
       {kForcesTwoBytes.first(17), kForcesTwoBytes.sliced(17)},
       {{}, {kForcesTwo}},
       0,
       2,
       {0, 5000}},
      {"garbage is skipped up to the next message in its own number",
       Sender::Substructure,
       {Hex("7f414200") + EncodeForces(5, std::vector<double>{1.0}) + kForcesOneBytes},
       {{kForcesOne}},
       0,
       2},
      {"negative count named",
       Sender::Substructure,
       {Hex("03"
            "02000000"
            "feffffff") +
        kForcesOneBytes},
       {{kForcesOne}},
       0,
       2,
       {},
       0,
       1,
       -2},
      {"more forces than expected",
       Sender::Substructure,
       {kForcesTwoBytes, kForcesOneBytes},
       {{}, {kForcesOne}},
       0,
       2,
       {},
       0,
       1},
      {"more forces than expected without their values: the answer behind is not taken for them",
       Sender::Substructure,
       {kForcesTwoBytes.first(17) + kForcesOneBytes},
       {{kForcesOne}},
       0,
       2,
       {},
       0,
       1,
       2},
      {"as many as expected wait for their values",
       Sender::Substructure,
       {kForcesTwoBytes.first(17), kForcesTwoBytes.sliced(17)},
       {{}, {kForcesTwo}},
       0,
       2,
       {},
       0,
       2},
  };
}

TEST(MessageAssemblerTest, FramesTheStreamIntoMessages) {
  for (const Case& c : Cases()) {
    // Bytes left pending would leak from one case into the next if they shared an assembler. The
    // number matters to the framing: with 2, a Forces numbered 5 behind garbage is skipped and the
    // one numbered 2 delivered, while with 0 an unknown type costs the whole read.
    MessageAssembler assembler(c.sender);
    assembler.SetNumber(c.number);
    assembler.SetExpectedForces(c.expectedForces);
    ASSERT_EQ(c.reads.size(), c.expected.size()) << c.name;
    for (size_t r = 0; r < c.reads.size(); ++r) {
      const std::int64_t at = c.atMs.empty() ? 0 : c.atMs.at(r);
      EXPECT_EQ(assembler.Feed(c.reads[r], at), c.expected[r]) << c.name << ", read " << r + 1;
    }
    EXPECT_EQ(assembler.Pending(), c.pendingAfter) << c.name;
    EXPECT_EQ(assembler.Dropped() ? assembler.Dropped()->received : 0, c.droppedAtLast) << c.name;
    EXPECT_EQ(assembler.RefusedCount(), c.refusedAtLast) << c.name;
  }
}

TEST(MessageAssemblerTest, ByteByByteGivesTheSameMessages) {
  // Only messages whose length follows from their own bytes can stand in this stream. Hello and
  // Text are framed by the end of their read, so a Text fed byte by byte would be complete, and
  // empty, at its type byte.
  const QByteArray stream =
      EncodeForces(1, Ramp(3)) + EncodeStopRequest(1) + EncodeForces(1, Ramp(200));
  MessageAssembler assembler(Sender::Substructure);
  std::vector<ProtocolMessage> messages;
  for (char byte : stream)
    for (ProtocolMessage& m : assembler.Feed(QByteArrayView(&byte, 1))) messages.push_back(m);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0].values, Ramp(3));
  EXPECT_EQ(messages[1].type, MessageType::Stop);
  EXPECT_EQ(messages[2], kForces200Message);
}

}  // namespace
