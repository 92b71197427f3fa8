#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "comm/MessageCodec.h"
#include "tests/support/PeerMessageBytes.h"

namespace {

// Callers write the hex in pieces (type, number, count, values), which the compiler joins into one
// string before fromHex reads it.
QByteArray Hex(const char* hex) { return QByteArray::fromHex(hex); }

// Substructure 2 controls DOFs 1 and 3; step 5 of a hybrid test.
TEST(MessageCodecTest, WorkedExchangeByteForByte) {
  EXPECT_EQ(EncodeHello(), Hex("01"));
  // A controller connecting again asks for the number it had.
  EXPECT_EQ(EncodeRejoinHello(2), Hex("0102000000"));
  EXPECT_EQ(EncodeHelloReply(2), Hex("0102000000"));
  const std::vector<double> targets{0.5, 1.25};
  EXPECT_EQ(EncodeTargets(5, targets), Hex("04"
                                           "05000000"
                                           "02000000"
                                           "000000000000e03f"
                                           "000000000000f43f"));
  const QByteArray forces =
      Hex("03"
          "02000000"
          "02000000"
          "0000000000005ec0"
          "0000000000e04140");
  const std::vector<double> answer{-120.0, 35.75};
  EXPECT_EQ(EncodeForces(2, answer), forces);
  const auto decoded = DecodeMessage(Sender::Substructure, forces);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(*decoded, (ProtocolMessage{MessageType::Forces, 2, answer, {}}));
  EXPECT_EQ(EncodeReset(), Hex("05"));
  EXPECT_EQ(EncodeStop(), Hex("06"));
  EXPECT_EQ(EncodeStopRequest(3), Hex("0603000000"));
}

TEST(MessageCodecTest, TextIsCodeUnitsThenAsManyZeroPairs) {
  EXPECT_EQ(EncodeText("ab"), Hex("02"
                                  "61006200"
                                  "00000000"));
  EXPECT_EQ(EncodeText(""), Hex("02"));
  // Non-ASCII text travels as UTF-16LE and comes back as UTF-8.
  const std::string text = "Sub-1 \xE5\xAD\x90\xE7\xB3\xBB\xE7\xBB\x9F";
  const QByteArray bytes = EncodeText(text);
  EXPECT_EQ(bytes.size(), 1 + 4 * 9);
  EXPECT_EQ(DecodeMessage(Sender::Coordinator, bytes)->text, text);
}

TEST(MessageCodecTest, TextEndsAtFirstZeroUnitOrLastWholeUnit) {
  struct Case {
    const char* hex;
    std::string text;
  } cases[] = {
      {"02"
       "6100620000006300",
       "ab"},  // text after a zero code unit is not shown
      {"02"
       "610062",
       "a"},  // odd trailing byte dropped
      {"02"
       "61006200",
       "ab"},  // no terminator: up to the end
      {"02", ""},
  };
  for (const Case& c : cases) {
    const auto message = DecodeMessage(Sender::Substructure, Hex(c.hex));
    ASSERT_TRUE(message) << c.hex;
    EXPECT_EQ(message->type, MessageType::Text) << c.hex;
    EXPECT_EQ(message->text, c.text) << c.hex;
  }
}

// The coordinator relays what a rig writes: a lone surrogate, which UTF-8 cannot hold, reads as
// '?' as it always has (not the rigs' U+FFFD), so a relayed Text keeps its bytes.
TEST(MessageCodecTest, LoneSurrogateOfARigsTextReadsAsQuestionMark) {
  EXPECT_EQ(DecodeMessage(Sender::Substructure, Hex("02"
                                                    "00d86100"
                                                    "00000000"))
                ->text,
            "?a");
}

TEST(MessageCodecTest, RefusesWhatTheLayoutCannotHold) {
  struct Case {
    Sender sender;
    const char* hex;
  } cases[] = {
      {Sender::Substructure,
       "03"
       "01000000"
       "ffffffff"},  // negative count
      {Sender::Substructure,
       "03"
       "01000000"
       "00000020"
       "0000000000000000"},  // 2^29 values
      {Sender::Substructure,
       "03"
       "01000000"
       "02000000"
       "000000000000f03f"},  // one value short
      {Sender::Substructure,
       "03"
       "01000000"},                    // no count
      {Sender::Substructure, "0601"},  // Stop without number
      {Sender::Substructure,
       "04"
       "01000000"
       "00000000"},  // Targets to the coordinator
      {Sender::Substructure, "05"},
      {Sender::Coordinator,
       "03"
       "01000000"
       "00000000"},                   // Forces to a substructure
      {Sender::Coordinator, "0102"},  // short Hello reply
      {Sender::Coordinator, "00"},
      {Sender::Coordinator, "7f"},
      {Sender::Coordinator, ""},
  };
  for (const Case& c : cases) EXPECT_FALSE(DecodeMessage(c.sender, Hex(c.hex))) << c.hex;
}

TEST(MessageCodecTest, DirectionDecidesHelloAndStop) {
  const auto hello = DecodeMessage(Sender::Substructure, Hex("01ffff"));
  ASSERT_TRUE(hello);
  EXPECT_EQ(hello->type, MessageType::Hello);
  // Only a Hello of five bytes asks for a number; any other is a plain one.
  EXPECT_EQ(hello->field, 0);
  EXPECT_EQ(DecodeMessage(Sender::Substructure, Hex("0102000000"))->field, 2);
  EXPECT_EQ(DecodeMessage(Sender::Substructure, Hex("01"))->field, 0);
  EXPECT_EQ(DecodeMessage(Sender::Substructure, Hex("010200000002"))->field, 0);
  EXPECT_EQ(DecodeMessage(Sender::Coordinator, Hex("0107000000"))->field, 7);
  EXPECT_EQ(DecodeMessage(Sender::Substructure, Hex("0603000000"))->field, 3);
  EXPECT_EQ(DecodeMessage(Sender::Coordinator, Hex("06"))->type, MessageType::Stop);
  EXPECT_EQ(DecodeMessage(Sender::Coordinator, Hex("05"))->type, MessageType::Reset);
}

TEST(MessageCodecTest, ValuesSurviveTheRoundTripExactly) {
  const std::vector<double> values{0.0, -0.0, 1e-300, -1.7976931348623157e308, 0.1, 3.0};
  const auto back = DecodeMessage(Sender::Coordinator, EncodeTargets(-4, values));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->field, -4);
  ASSERT_EQ(back->values.size(), values.size());
  // -0.0 == 0.0 is true, so the vector comparison below would not notice a lost sign.
  for (size_t i = 0; i < values.size(); ++i)
    EXPECT_EQ(std::signbit(back->values[i]), std::signbit(values[i]));
  EXPECT_EQ(back->values, values);
  // A count of 0 is a valid message of 9 bytes, not a refusal.
  EXPECT_EQ(DecodeMessage(Sender::Coordinator, EncodeTargets(1, {}))->values.size(), 0u);
}

}  // namespace
