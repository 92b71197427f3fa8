/*
 * Checks both directions of the link between the coordinator and the adapter library. Bytes from
 * the coordinator's encoders go through the library's stream in various cuts, and the messages
 * that come out of each read are compared with those expected. Bytes from the library's encoders
 * go through the coordinator's decoder, and one Forces message is also compared with literal
 * bytes. The sample messages at the top are shared by the stream tests.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoordinatorStream.h"
#include "comm/MessageCodec.h"
#include "protocol/WireMessage.h"

namespace {

using quelvra::CoordinatorMessage;
using quelvra::CoordinatorMessageType;
using quelvra::CoordinatorStream;

// The coordinator's own encoder writes the bytes, so both ends agree on every layout.
std::string Bytes(const QByteArray& bytes) { return bytes.toStdString(); }

// Both values have an exact binary form. The message is 25 bytes: 9 of header and 8 for each
// value, which the cuts in the cases below rely on.
const std::string kTargets = Bytes(EncodeTargets(7, std::vector<double>{0.5, -1.25}));
const CoordinatorMessage kTargetsMessage{CoordinatorMessageType::Targets, 7, {0.5, -1.25}, {}};
// Thirty characters, so 121 bytes: the type byte, 60 bytes of units and 60 of zero padding.
const std::string kText = Bytes(EncodeText("Sub-2,127.0.0.1(40000) come in"));
const CoordinatorMessage kTextMessage{
    CoordinatorMessageType::Text, 0, {}, "Sub-2,127.0.0.1(40000) come in"};
const CoordinatorMessage kReset{CoordinatorMessageType::Reset, 0, {}, {}};
const CoordinatorMessage kStop{CoordinatorMessageType::Stop, 0, {}, {}};

// One stream's life: `reads` are fed in order, and `expected` holds one list for each read, empty
// where nothing is complete yet.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  // Messages complete after each read.
  std::vector<std::vector<CoordinatorMessage>> expected;
  // Bytes the stream still holds after the last read.
  size_t pendingAfter = 0;
};

TEST(CoordinatorStreamTest, FramesTheCoordinatorsBytesIntoMessages) {
  const std::string reply = Bytes(EncodeHelloReply(3));
  // Type 4, step 1 and the count 00 00 00 20, which is 0x20000000 or 2^29, far over the limit of
  // 2^20. Waiting for that many values would swallow the good Targets fed next.
  const std::string huge =
      std::string("\x04\x01\x00\x00\x00\x00\x00\x00\x20", 9) + std::string(16, '\0');
  // The split Targets breaks off after 3 bytes, inside the step field, and after 17, where the
  // first value ends. The split Text breaks off after 20 bytes, inside the units, and after 70,
  // where the units are complete but only 9 of the 60 padding bytes have come. Type 3 is a Forces,
  // which the coordinator does not send, so the intact Targets behind it in the same read is lost
  // too. The last case leaves 9 header bytes and one byte of a value.
  const std::vector<Case> cases = {
      {"all kinds joined in one read",
       {reply + kText + kTargets + Bytes(EncodeReset()) + Bytes(EncodeStop())},
       {{{CoordinatorMessageType::HelloReply, 3, {}, {}},
         kTextMessage,
         kTargetsMessage,
         kReset,
         kStop}}},
      {"Targets split inside its header and a value",
       {kTargets.substr(0, 3), kTargets.substr(3, 14), kTargets.substr(17)},
       {{}, {}, {kTargetsMessage}}},
      {"Text waits for its zero units, then its padding",
       {kText.substr(0, 20), kText.substr(20, 50), kText.substr(70)},
       {{}, {}, {kTextMessage}}},
      {"a lone Text byte is the empty text",
       {"\x02", kTargets},
       {{{CoordinatorMessageType::Text, 0, {}, ""}}, {kTargetsMessage}}},
      {"non-ASCII text",
       {Bytes(EncodeText("Prüfstand 2 µm"))},
       {{{CoordinatorMessageType::Text, 0, {}, "Prüfstand 2 µm"}}}},
      {"2^29 values claimed: dropped without waiting", {huge, kTargets}, {{}, {kTargetsMessage}}},
      {"unknown type drops the read", {"\x03" + kTargets, kTargets}, {{}, {kTargetsMessage}}},
      {"left waiting on a partial Targets",
       {kTargets + kTargets.substr(0, 10)},
       {{kTargetsMessage}},
       10},
  };
  for (const Case& c : cases) {
    // A new stream for each case, so bytes left over by one cannot reach the next.
    CoordinatorStream stream;
    // Guards the indexing of `expected` in the loop below.
    ASSERT_EQ(c.reads.size(), c.expected.size()) << c.name;
    for (size_t r = 0; r < c.reads.size(); ++r)
      EXPECT_EQ(stream.Feed(c.reads[r]), c.expected[r]) << c.name << ", read " << r + 1;
    EXPECT_EQ(stream.Pending(), c.pendingAfter) << c.name;
  }
}

// A Text is left out: its type byte alone is the empty text.
TEST(CoordinatorStreamTest, ByteByByteGivesTheSameMessages) {
  // Two Targets with a one-byte message after each, so a byte too many or too few taken for a
  // Targets would spoil what follows.
  const std::string stream = kTargets + Bytes(EncodeReset()) + kTargets + Bytes(EncodeStop());
  CoordinatorStream framing;
  std::vector<CoordinatorMessage> messages;
  for (char byte : stream)
    for (CoordinatorMessage& m : framing.Feed(std::string(1, byte))) messages.push_back(m);
  EXPECT_EQ(messages,
            (std::vector<CoordinatorMessage>{kTargetsMessage, kReset, kTargetsMessage, kStop}));
}

// The other direction: what the library sends, the coordinator's decoder reads as meant.
TEST(PeerMessagesTest, TheCoordinatorDecodesWhatTheLibrarySends) {
  // The comparison is exact, and 1e-300 needs its full mantissa, so a value that passed through a
  // shorter form would fail.
  const std::vector<double> forces{-120.0, 35.75, 1e-300};
  const struct {
    std::string bytes;
    ProtocolMessage expected;
  } cases[] = {
      {protocol::EncodeHello(), {MessageType::Hello, 0, {}, {}}},
      {protocol::EncodeForces(2, forces), {MessageType::Forces, 2, forces, {}}},
      {protocol::EncodeForces(1, {}), {MessageType::Forces, 1, {}, {}}},
      {protocol::EncodeStopRequest(4), {MessageType::Stop, 4, {}, {}}},
      {protocol::EncodeText("rig 2: pressure low %s"),
       {MessageType::Text, 0, {}, "rig 2: pressure low %s"}},
      // A character outside the basic plane is a surrogate pair on the wire.
      {protocol::EncodeText("load cell 𝛿 Ω"), {MessageType::Text, 0, {}, "load cell 𝛿 Ω"}},
  };
  for (const auto& c : cases) {
    const QByteArray bytes = QByteArray::fromStdString(c.bytes);
    EXPECT_EQ(DecodeMessage(Sender::Substructure, bytes), c.expected) << c.expected.text;
    // For a Text the two encoders must also agree on the bytes: the decoder stops at the first
    // zero unit and would not notice wrong padding.
    if (c.expected.type == MessageType::Text) {
      EXPECT_EQ(bytes, EncodeText(c.expected.text));
    }
  }
  // The worked example of a Forces answer, byte for byte.
  EXPECT_EQ(protocol::EncodeForces(2, std::vector<double>{-120.0, 35.75}),
            std::string("\x03\x02\x00\x00\x00\x02\x00\x00\x00"
                        "\x00\x00\x00\x00\x00\x00\x5e\xc0"
                        "\x00\x00\x00\x00\x00\xe0\x41\x40",
                        25));
}

// FF can start no sequence, and C3 lacks its second byte at the end of the text: each becomes EF
// BF BD, and the letters around them survive. The literals are split before "b" because it would
// otherwise be read as another hex digit of the escape.
TEST(PeerMessagesTest, InvalidUtf8BecomesTheReplacementCharacter) {
  EXPECT_EQ(protocol::Utf8FromUtf16(protocol::Utf16FromUtf8("a\xff"
                                                            "b\xc3")),
            "a\xef\xbf\xbd"
            "b\xef\xbf\xbd");
}

}  // namespace
