// The unknown-subsystem warning as a real message box, answered by a clicker while peers come
// and go: a peer that closes while the box is open, and a Hello flood. The registered rig keeps
// its connection throughout.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "execution/TestEngine.h"
#include "integration/DynamicScheme.h"
#include "project/ProjectModel.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"
#include "tests/support/RunEventsUntil.h"
#include "ui/QtOperator.h"

namespace {

const std::string kUnknownSubsystem = "Warning: An unknow subsystem is trying to connect with you";

std::vector<QMessageBox*> OpenBoxes() {
  std::vector<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
      boxes.push_back(box);
  return boxes;
}

void ClickOk(QMessageBox* box) { box->button(QMessageBox::Ok)->click(); }

// Runs `whileOpen` inside the event loop of the next box that opens, then presses its OK.
void AnswerBox(std::function<void()> whileOpen) {
  auto* poll = new QTimer;
  poll->setInterval(10);
  QObject::connect(poll, &QTimer::timeout, [poll, whileOpen] {
    if (OpenBoxes().empty()) return;
    poll->stop();
    poll->deleteLater();
    QPointer<QMessageBox> box = OpenBoxes().front();
    whileOpen();
    if (box) ClickOk(box);
  });
  poll->start();
}

class UnknownSubsystemBox : public ::testing::Test {
 protected:
  void SetUp() override {
    model.SetDofCount(1);
    model.InitSubRecords(1);
    AnswerBox([] {});
    ASSERT_TRUE(engine.StartServer(0));
    rig = std::make_unique<LoopbackPeer>(engine.ListeningPort());
    ASSERT_TRUE(rig->WaitConnected());
    rig->Send(EncodeHello());
    ASSERT_TRUE(rig->WaitForMessages(1));
    ASSERT_EQ(rig->received[0], (ProtocolMessage{MessageType::Hello, 1, {}, {}}));
  }

  // The registered rig is still served: its text comes back.
  void ExpectRigServed(const std::string& text) {
    rig->Send(EncodeText(text));
    EXPECT_TRUE(RunEventsUntil(
        [&] {
          const std::vector<std::string> texts = rig->Texts();
          return std::any_of(texts.begin(), texts.end(),
                             [&](const std::string& t) { return t.ends_with(": " + text); });
        },
        10000));
  }

  int Refusals() const {
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
      return line.starts_with(kUnknownSubsystem + ": 127.0.0.1(");
    }));
  }

  std::vector<std::string> lines;
  ProjectModel model;
  QtOperator op{nullptr, [this](const std::string& line) { lines.push_back(line); }};
  DynamicScheme scheme{model};
  TestEngine engine{model, Variant::Pelvaro(), op, scheme};
  std::unique_ptr<LoopbackPeer> rig;
};

TEST_F(UnknownSubsystemBox, APeerThatClosesWhileTheBoxIsOpenLeavesTheProgramRunning) {
  LoopbackPeer stranger(engine.ListeningPort());
  ASSERT_TRUE(stranger.WaitConnected());
  bool answered = false;
  AnswerBox([&] {
    // The peer goes while the box is open; OK is pressed after the server has seen it go.
    stranger.socket.disconnectFromHost();
    RunEventsUntil([] { return false; }, 1000);
    answered = true;
  });
  stranger.Send(EncodeHello());
  ASSERT_TRUE(RunEventsUntil([&] { return answered && OpenBoxes().empty(); }, 20000));
  EXPECT_EQ(Refusals(), 1);
  ExpectRigServed("still here");
  EXPECT_EQ(engine.RegisteredCount(), 1);
  EXPECT_TRUE(engine.IsConnected(1));
}

// Each flooder announces itself once the one before was refused; the oldest of them are closed
// as more connect, but every refusal was said.
TEST_F(UnknownSubsystemBox, AHelloFloodOpensOneBoxAndNamesEveryPeerInTheStatusBox) {
  constexpr int kFlooders = 60;
  std::vector<std::unique_ptr<LoopbackPeer>> flooders;
  std::vector<std::string> expected;
  size_t mostBoxes = 0;
  bool answered = false;
  AnswerBox([&] {
    for (int i = 0; i < kFlooders; ++i) {
      flooders.push_back(std::make_unique<LoopbackPeer>(engine.ListeningPort()));
      EXPECT_TRUE(flooders.back()->WaitConnected());
      expected.push_back(kUnknownSubsystem + ": 127.0.0.1(" +
                         std::to_string(flooders.back()->LocalPort()) + ")");
      flooders.back()->Send(EncodeHello());
      EXPECT_TRUE(RunEventsUntil(
          [&] {
            mostBoxes = std::max(mostBoxes, OpenBoxes().size());
            return Refusals() == i + 2;
          },
          10000));
    }
    answered = true;
  });
  LoopbackPeer first(engine.ListeningPort());
  ASSERT_TRUE(first.WaitConnected());
  first.Send(EncodeHello());
  ASSERT_TRUE(RunEventsUntil([&] { return answered && OpenBoxes().empty(); }, 30000));
  EXPECT_EQ(mostBoxes, 1u);
  EXPECT_EQ(Refusals(), kFlooders + 1);
  for (const std::string& line : expected)
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  for (const auto& flooder : flooders) EXPECT_TRUE(flooder->raw.isEmpty());
  ExpectRigServed("after the flood");
  EXPECT_EQ(engine.RegisteredCount(), 1);
}

}  // namespace
