/*
 * Works the Server and Sub pages through their widgets and checks the fields, the project model
 * and the engine behind them. Tests of settings alone build a CServerDlg on a bare model; the
 * others use a WindowRig, which joins the window, the model, the engine and launched controller
 * processes. Controllers fill the Sub page's rows in the order they register, so the server must
 * listen before they are launched, and control DOFs are assigned before an evaluation is set up
 * and started. Modal dialogs are answered by handlers registered before the click that opens them.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <set>

#include "ModalDriver.h"
#include "TwoStoreyDemo.h"
#include "WindowRig.h"
#include "tests/support/FreePort.h"
#include "tests/support/LoopbackPeer.h"
#include "tests/support/PeerMessageBytes.h"
#include "tests/support/TestCertificates.h"
#include "ui/CModelDlg.h"
#include "ui/CSEvalDlg.h"
#include "ui/CSelectCtrlDOFsDlg.h"
#include "ui/CServerDlg.h"
#include "ui/CSubDlg.h"

namespace {

// Read-only and disabled are separate states in Qt; the tests of lost controllers and active runs
// ask isEnabled instead.
bool ReadOnly(const QWidget& page, const char* edit) {
  return Child<QLineEdit>(page, edit)->isReadOnly();
}

// The start callback only counts, so no socket is opened here and even port 1 can be accepted
// without special rights.
TEST(ServerPage, StartsOnlyWithAPortFrom1To65535) {
  ProjectModel model;
  RecordingOperator op;
  int started = 0;
  CServerDlg page(model, op, [&] { ++started; });
  EXPECT_EQ(Text(page, "portField"), "1630");
  EXPECT_TRUE(ReadOnly(page, "portField"));
  EXPECT_TRUE(ReadOnly(page, "addressField"));

  // The port is locked until an address choice is made; choosing Local fills in the address and
  // unlocks the port.
  Child<QRadioButton>(page, "localRadio")->click();
  EXPECT_EQ(Text(page, "addressField"), "127.0.0.1");
  EXPECT_FALSE(ReadOnly(page, "portField"));

  // 0 and 65536 are the nearest values outside the range. They are integers, so it is the start
  // that refuses them, and the port stays editable for a correction.
  for (const char* refused : {"0", "65536", "-5"}) {
    op.messages.clear();
    SetText(page, "portField", refused);
    Click(page, "startServerButton");
    ASSERT_FALSE(op.messages.empty()) << refused;
    EXPECT_EQ(op.messages.back().text, "The current port is not available!");
    EXPECT_EQ(started, 0) << refused;
    EXPECT_FALSE(ReadOnly(page, "portField"));
  }
  int expected = 0;
  for (int accepted : {1, 65535}) {
    // An accepted start locks the fields again, so Local is chosen anew before the second port is
    // typed.
    Child<QRadioButton>(page, "localRadio")->click();
    SetText(page, "portField", QString::number(accepted));
    Click(page, "startServerButton");
    EXPECT_EQ(started, ++expected);
    EXPECT_EQ(model.port, accepted);
    EXPECT_TRUE(ReadOnly(page, "portField"));
    EXPECT_TRUE(ReadOnly(page, "addressField"));
  }

  // Text that is no integer is refused at once; the port keeps its value.
  Child<QRadioButton>(page, "localRadio")->click();
  op.messages.clear();
  // One typed letter is enough for the message, without a click on Start. The model keeps 65535
  // from the last accepted start.
  QTest::keyClick(Child<QLineEdit>(page, "portField"), 'x');
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Please enter an integer.");
  EXPECT_EQ(model.port, 65535);
}

TEST(ServerPage, AddressChoicesAndThePageResets) {
  ProjectModel model;
  RecordingOperator op;
  CServerDlg page(model, op, [] {});
  auto* local = Child<QRadioButton>(page, "localRadio");
  auto* remote = Child<QRadioButton>(page, "remoteRadio");

  remote->click();
  EXPECT_TRUE(remote->isChecked());
  EXPECT_FALSE(local->isChecked());
  const QString address = Text(page, "addressField");
  // The address depends on the machine, which may have none to offer, so an empty field passes. An
  // address that is shown must be IPv4 and not loop-back.
  if (!address.isEmpty()) {
    const QHostAddress parsed(address);
    EXPECT_EQ(parsed.protocol(), QAbstractSocket::IPv4Protocol) << address.toStdString();
    EXPECT_FALSE(parsed.isLoopback()) << address.toStdString();
  }
  EXPECT_FALSE(ReadOnly(page, "portField"));

  // Both refreshes read the port from the model, which is why it changes before each. They differ
  // in the rest: the reset leaves neither choice made and the address empty, while the defaults
  // choose Local with 127.0.0.1.
  model.port = 2400;
  page.ResetServerPage();
  EXPECT_FALSE(local->isChecked());
  EXPECT_FALSE(remote->isChecked());
  EXPECT_EQ(Text(page, "addressField"), "");
  EXPECT_EQ(Text(page, "portField"), "2400");

  model.port = 2500;
  page.ShowServerDefaults();
  EXPECT_TRUE(local->isChecked());
  EXPECT_FALSE(remote->isChecked());
  EXPECT_EQ(Text(page, "addressField"), "127.0.0.1");
  EXPECT_EQ(Text(page, "portField"), "2500");
  EXPECT_FALSE(ReadOnly(page, "portField"));
}

TEST(ServerPage, StartServerListensOnThePortAndKeepsItWhenThePortIsEditedAgain) {
  WindowRig rig;
  const QWidget& page = rig.window->ServerPage();
  const int port = FreePort();
  Child<QRadioButton>(page, "localRadio")->click();
  SetText(page, "portField", QString::number(port));
  Click(page, "startServerButton");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "Success: Start server");
  EXPECT_EQ(rig.engine->ListeningPort(), port);

  // Unlocks the port field after the start. The edit reaches the model at once, but the engine
  // goes on listening on the old port: the model holds the setting, the engine the open socket.
  Child<QRadioButton>(page, "localRadio")->click();
  EXPECT_FALSE(ReadOnly(page, "portField"));
  SetText(page, "portField", QString::number(port + 1));
  EXPECT_EQ(rig.model.port, port + 1);
  EXPECT_EQ(rig.engine->ListeningPort(), port);

  // A port another program holds.
  WindowRig other;
  QTcpServer holder;
  // Port 0 lets the system pick a free port, which the holder keeps until the test ends, so the
  // page's start on that number has to fail.
  ASSERT_TRUE(holder.listen(QHostAddress::AnyIPv4, 0));
  const QWidget& otherPage = other.window->ServerPage();
  Child<QRadioButton>(otherPage, "localRadio")->click();
  SetText(otherPage, "portField", QString::number(holder.serverPort()));
  Click(otherPage, "startServerButton");
  ASSERT_EQ(other.op.messages.size(), 1u);
  EXPECT_EQ(other.op.messages[0].text, "Failed: ListenSocket\nport " +
                                           std::to_string(holder.serverPort()) +
                                           ": The bound address is already in use");
}

// True once a TCP connection is made within three seconds. The system can complete it from the
// listening queue before the server handles it, so this tells whether something listens at the
// address, not whether the server keeps the peer.
bool Reaches(const char* address, int port) {
  QTcpSocket socket;
  socket.connectToHost(QHostAddress(address), static_cast<quint16>(port));
  return socket.waitForConnected(3000);
}

// The allowed addresses are typed as a list and stored when the field is left or the server
// started; "Local" serves the loop-back address alone, "Remote" every address.
TEST(ServerPage, AllowedAddressesAndLocalOrRemoteDecideWhoMayConnect) {
  WindowRig rig;
  const QWidget& page = rig.window->ServerPage();
  auto* allow = Child<QLineEdit>(page, "allowField");
  // The leading zero is dropped and the rest read as decimal, so 010 becomes 10 and not the octal
  // 8. setText does not emit editingFinished, so the test emits it to act as leaving the field.
  allow->setText("127.0.0.1,010.1.2.3");
  emit allow->editingFinished();
  EXPECT_EQ(rig.model.allowedAddresses, (std::vector<std::string>{"127.0.0.1", "10.1.2.3"}));
  EXPECT_EQ(allow->text(), "127.0.0.1, 10.1.2.3");

  // This time editingFinished is not emitted, so the start itself has to read the field. The one
  // bad entry refuses the whole list, the stored list returns to the field and nothing listens.
  allow->setText("127.0.0.1, 10.1.2");
  Child<QRadioButton>(page, "localRadio")->click();
  SetText(page, "portField", QString::number(FreePort()));
  Click(page, "startServerButton");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "\"10.1.2\" is not an IPv4 address.");
  EXPECT_EQ(allow->text(), "127.0.0.1, 10.1.2.3");
  EXPECT_EQ(rig.engine->ListeningPort(), 0);

  // The field holds the valid stored list again, so the same click now starts the server.
  Click(page, "startServerButton");
  ASSERT_GT(rig.engine->ListeningPort(), 0);
  EXPECT_TRUE(Reaches("127.0.0.1", rig.engine->ListeningPort()));
  EXPECT_FALSE(Reaches("127.0.0.2", rig.engine->ListeningPort()));

  Child<QRadioButton>(page, "remoteRadio")->click();
  SetText(page, "portField", QString::number(FreePort()));
  Click(page, "startServerButton");
  EXPECT_TRUE(Reaches("127.0.0.2", rig.engine->ListeningPort()));

  // Clearing the model does not reach the page by itself; the field empties when the defaults are
  // shown.
  rig.model.allowedAddresses.clear();
  rig.window->ServerPage().ShowServerDefaults();
  EXPECT_EQ(allow->text(), "");
}

// The silence limit is set with the other server settings and shown again with the project's.
TEST(ServerPage, TheSilenceLimitGoesIntoTheProjectAndComesBackWithIt) {
  ProjectModel model;
  RecordingOperator op;
  CServerDlg page(model, op, [] {});
  auto* silence = Child<QSpinBox>(page, "silenceSpin");
  EXPECT_EQ(silence->text(), "no limit");
  silence->setValue(5);
  EXPECT_EQ(model.silenceSeconds, 5);
  EXPECT_EQ(silence->text(), "5 s");

  // Zero is the value shown as "no limit". The limit is set back through the model to check that
  // both refreshes, the defaults and the reset, read it from there.
  model.silenceSeconds = 0;
  page.ShowServerDefaults();
  EXPECT_EQ(silence->text(), "no limit");
  model.silenceSeconds = 12;
  page.ResetServerPage();
  EXPECT_EQ(silence->value(), 12);
}

// The TLS settings are typed with the other server settings; the page shows the fingerprint of
// the certificate file for the labs to pin, and the Sub page the certificate each controller
// presented.
TEST(ServerPage, TlsShowsTheCoordinatorsFingerprintAndTheSubPageTheControllers) {
  WindowRig rig;
  TestCertificates certs;
  certs.SelfSigned("coordinator");
  certs.SelfSigned("lab-a");
  const std::string lab = certs.Fingerprint("lab-a");
  const QWidget& page = rig.window->ServerPage();
  rig.window->ServerPage().ShowServerDefaults();
  EXPECT_FALSE(Child<QCheckBox>(page, "tlsCheck")->isChecked());
  EXPECT_EQ(Text(page, "fingerprintField"), "");

  Child<QCheckBox>(page, "tlsCheck")->click();
  Enter(page, "certificateField", certs.Certificate("coordinator"));
  Enter(page, "keyField", certs.Key("coordinator"));
  // The same fingerprint without colons and in lower case must be taken too, and be stored and
  // shown in the form with colons.
  QString bare = QString::fromStdString(lab).remove(':').toLower();
  Enter(page, "acceptField", bare);
  EXPECT_TRUE(rig.model.tls.on);
  EXPECT_EQ(rig.model.tls.key, certs.Key("coordinator").toStdString());
  EXPECT_EQ(rig.model.tls.accepted, std::vector<std::string>{lab});
  EXPECT_EQ(Text(page, "acceptField").toStdString(), lab);
  EXPECT_EQ(Text(page, "fingerprintField").toStdString(), certs.Fingerprint("coordinator"));

  // A SHA-256 digest has 32 bytes and "12:34" only two. The valid first entry does not save the
  // list: all of it is refused and the field returns to what was stored.
  Enter(page, "acceptField", bare + ", 12:34");
  ASSERT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.op.messages[0].text, "\"12:34\" is not a SHA-256 certificate fingerprint.");
  EXPECT_EQ(Text(page, "acceptField").toStdString(), lab);

  const CSubDlg& sub = rig.window->SubPage();
  SetText(sub, "subCountField", "1");
  rig.StartServer();
  ASSERT_GT(rig.engine->ListeningPort(), 0);
  // The window is never shown in this test, so isVisible would be false in any case; isVisibleTo
  // tells whether the field itself is hidden within the page.
  EXPECT_FALSE(Child<QLineEdit>(sub, "certificate1")->isVisibleTo(&sub));
  // Presents the lab-a certificate, whose fingerprint is the one accepted above.
  LoopbackPeer controller(rig.engine->ListeningPort(), certs.Certificate("lab-a"),
                          certs.Key("lab-a"));
  ASSERT_TRUE(controller.WaitConnected());
  controller.Send(EncodeHello());
  // The server's reply to the hello is awaited first, since the row is read right after it.
  ASSERT_TRUE(controller.WaitForMessages(1));
  EXPECT_EQ(Text(sub, "sub1"), "1");
  EXPECT_EQ(Text(sub, "certificate1").toStdString(), "CN lab-a, " + lab);
  EXPECT_TRUE(Child<QLineEdit>(sub, "certificate1")->isVisibleTo(&sub));
}

// Rows and their widget names count from 1 in order of arrival, so the k-th launched controller
// must show up in row k.
TEST(SubPage, RowsFillInArrivalOrderAndTheirButtonsAssignControlDofs) {
  WindowRig rig;
  rig.model.SetDofCount(12);
  ASSERT_TRUE(rig.engine->StartServer(0));
  const CSubDlg& page = rig.window->SubPage();
  SetText(page, "subCountField", "3");
  ASSERT_EQ(page.RowCount(), 3);
  EXPECT_EQ(rig.model.subCount, 3);
  EXPECT_EQ(Text(page, "onlineField"), "0");

  // A set drops duplicates, so three entries at the end prove that each row shows the port of its
  // own connection.
  std::set<QString> ports;
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(rig.Launch({"--keep"})) << k;
    const std::string row = std::to_string(k);
    EXPECT_EQ(Text(page, ("sub" + row).c_str()), QString::number(k));
    EXPECT_EQ(Text(page, ("ip" + row).c_str()), "127.0.0.1");
    const QString port = Text(page, ("port" + row).c_str());
    EXPECT_GT(port.toInt(), 0);
    ports.insert(port);
    for (const char* edit : {"sub", "ip", "port"})
      EXPECT_TRUE(ReadOnly(page, (edit + row).c_str())) << edit << row;
    EXPECT_FALSE(ReadOnly(page, ("description" + row).c_str()));
    EXPECT_EQ(Child<QPushButton>(page, ("controlDof" + row).c_str())->text(), "ControlDOF");
    EXPECT_EQ(Text(page, "onlineField"), QString::number(k));
  }
  EXPECT_EQ(ports.size(), 3u);
  EXPECT_EQ(rig.model.connectedCount, 3);

  QString name;
  QStringList items;
  // The handler is registered first because the click returns only after the modal dialog has
  // closed. What it reads is copied out and compared afterwards.
  WhenModal<CSelectCtrlDOFsDlg>([&](CSelectCtrlDOFsDlg& dialog) {
    name = Text(dialog, "subField");
    items = Rows(dialog, "dofList");
    auto* list = Child<QListWidget>(dialog, "dofList");
    EXPECT_TRUE(list->selectedItems().isEmpty());
    // List rows count from 0, so rows 1 and 4 are DOFs 2 and 5, which the button then shows as
    // "2.5.".
    list->item(1)->setSelected(true);
    list->item(4)->setSelected(true);
    Click(dialog, "saveButton");
  });
  Click(page, "controlDof2");
  EXPECT_EQ(name, "Sub-2");
  QStringList numbers;
  for (int i = 1; i <= 12; ++i) numbers << QString::number(i);
  EXPECT_EQ(items, numbers);
  EXPECT_EQ(Child<QPushButton>(page, "controlDof2")->text(), "2.5.");
  EXPECT_EQ(rig.model.controlCount[1], 2);
  // The mask has one entry per DOF and is indexed from 1, while controlCount above is indexed from
  // 0, so its entry 1 belongs to Sub-2.
  IndexVector mask(12, 0);
  mask(2) = mask(5) = 1;
  EXPECT_EQ(rig.model.GetControlColumn(2), mask);

  // Closed without "Save": the caption shows what is assigned, which has not changed.
  WhenModal<CSelectCtrlDOFsDlg>([](CSelectCtrlDOFsDlg& dialog) { dialog.reject(); });
  Click(page, "controlDof2");
  EXPECT_EQ(Child<QPushButton>(page, "controlDof2")->text(), "2.5.");
}

TEST(SubPage, ALostControllerIsShownLostAndNoLongerOnline) {
  WindowRig rig;
  rig.model.SetDofCount(1);
  ASSERT_TRUE(rig.engine->StartServer(0));
  const CSubDlg& page = rig.window->SubPage();
  SetText(page, "subCountField", "2");
  ASSERT_TRUE(rig.Launch({"--keep"}));
  ASSERT_TRUE(rig.Launch({"--keep"}));
  ASSERT_EQ(Text(page, "onlineField"), "2");

  const QString dofs = Child<QPushButton>(page, "controlDof1")->text();
  // Killing the process gives it no chance to sign off. The loss reaches the page through the
  // event loop, so the test has to run the loop until the online count drops.
  rig.controllers[0]->kill();
  ASSERT_TRUE(WindowRig::RunUntil([&] { return Text(page, "onlineField") == "1"; }));
  // The lost row keeps its place and address and is only marked and disabled; Sub-2 does not move
  // up.
  EXPECT_EQ(Text(page, "ip1"), "(lost) 127.0.0.1");
  EXPECT_FALSE(Child<QLineEdit>(page, "sub1")->isEnabled());
  EXPECT_EQ(Text(page, "ip2"), "127.0.0.1");
  EXPECT_TRUE(Child<QLineEdit>(page, "sub2")->isEnabled());
}

// Lost while the evaluation waits for its answer, Sub-1 comes back: its row is online again with
// its DOFs, and Continue sends it the held targets, so the exchange completes. In both programs:
// the boundary one sends its held exchange (d, v, a per DOF) as the dynamic one does.
TEST(SubPage, ALostControllerRejoinsItsRowAndContinueCompletesTheExchange) {
  // Pairs each program with the launch arguments its controllers need.
  struct Case {
    Variant variant;
    QStringList controller;
  };
  const Case cases[] = {
      {Variant::Pelvaro(), {"--keep"}},
      {Variant::Zivudideduz(), {"--keep", "--boundary"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variant.program);
    WindowRig rig(c.variant);
    Enter(rig.window->ModelPage(), "dofField", "1");
    ASSERT_TRUE(rig.engine->StartServer(0));
    const CSubDlg& page = rig.window->SubPage();
    SetText(page, "subCountField", "2");
    // The first controller becomes Sub-1. Its delay of 60000 ms, a full minute, keeps its answer
    // outstanding while Sub-2 answers straight away.
    ASSERT_TRUE(rig.Launch(c.controller + QStringList{"--delay-ms", "60000"}));
    // A mask of length one with its only entry set: both substructures drive DOF 1.
    rig.model.SetControlDofs(1, IndexVector(1, 1));
    ASSERT_TRUE(rig.Launch(c.controller));
    rig.model.SetControlDofs(2, IndexVector(1, 1));
    rig.model.sePatterns = Matrix(1, 1);
    rig.model.sePatterns(1, 1) = 0.5;
    rig.model.patternCount = 1;
    const TempFolder project;
    rig.model.projectFolder = project.Path().string();
    Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
    // Setup opens the evaluation dialog. Rejecting it leaves the one pattern written into the
    // model above as the one to run.
    WhenModal<CSEvalDlg>([](CSEvalDlg& dialog) { dialog.reject(); });
    Click(*rig.window, "setupButton");
    Click(*rig.window, "startButton");
    // Index 1 is Sub-2. With its answer in, Sub-1's is the only one missing when its process is
    // killed.
    ASSERT_TRUE(WindowRig::RunUntil([&] { return rig.model.subRecords[1].answered != 0; }));

    // Read before the loss, to be compared with the caption after the rejoin.
    const QString dofs = Child<QPushButton>(page, "controlDof1")->text();
    rig.controllers[0]->kill();
    ASSERT_TRUE(WindowRig::RunUntil([&] { return Text(page, "onlineField") == "1"; }));
    EXPECT_EQ(Text(page, "ip1"), "(lost) 127.0.0.1");
    ASSERT_TRUE(rig.Rejoin(1, c.controller));
    EXPECT_EQ(Text(page, "onlineField"), "2");
    EXPECT_EQ(Text(page, "sub1"), "1");
    EXPECT_EQ(Text(page, "ip1"), "127.0.0.1");
    EXPECT_TRUE(Child<QLineEdit>(page, "sub1")->isEnabled());
    // The controller returns over a new connection, so the row must show that connection's port
    // and not the old one.
    EXPECT_EQ(Text(page, "port1"), QString::number(rig.model.lastConnectionPort));
    EXPECT_EQ(Child<QPushButton>(page, "controlDof1")->text(), dofs);
    // A reference to the recorded list and not a copy, so the wait further down also sees lines
    // added after this point.
    const std::vector<std::string>& lines = rig.op.statusLines;
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "Sub-1 rejoined from 127.0.0.1(" +
                            std::to_string(rig.model.lastConnectionPort) + ")"),
              lines.end());
    // Neither the loss nor the rejoin ends the run; it waits for Continue.
    EXPECT_TRUE(rig.engine->RunActive());

    // The exchange completes with Sub-2's kept answer and Sub-1's to the targets sent again: the
    // evaluation reaches its end, where the parameter file this bare folder lacks holds it.
    Click(*rig.window, "continueButton");
    ASSERT_TRUE(WindowRig::RunUntil([&] {
      return std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // Finding the text at position 0 means that the line begins with it, whatever follows. If
        // the wait fails, all recorded lines are printed.
        return line.rfind("Held: 1 row(s) not recorded", 0) == 0;
      });
    })) << ::testing::PrintToString(lines);
  }
}

TEST(SubPage, ARowWithoutASubstructureOpensNothingAndManyRowsScroll) {
  WindowRig rig;
  rig.model.SetDofCount(2);
  rig.window->show();
  // The scroll range is checked at the end, so the window is shown and the Sub page's tab is
  // brought to the front for a real layout.
  Child<QTabBar>(*rig.window, "pageTabs")->setCurrentIndex(2);
  const CSubDlg& page = rig.window->SubPage();
  SetText(page, "subCountField", "30");
  EXPECT_EQ(page.RowCount(), 30);

  bool opened = false;
  // Guards against a hang: a modal dialog would keep the click from returning, but the timer fires
  // inside the dialog's own loop, notes it and closes it.
  QTimer::singleShot(0, [&] {
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      opened = true;
      dialog->close();
    }
  });
  Click(page, "controlDof30");
  // If no dialog opened, the timer has yet to fire. It must do so here, because its handler refers
  // to a local variable.
  QApplication::processEvents();
  EXPECT_FALSE(opened);
  EXPECT_GT(Child<QScrollArea>(page, "subRows")->verticalScrollBar()->maximum(), 0);
}

// The run is held, not finished, while the changes are tried; after Stop the same fields take new
// values again.
TEST(SubPage, TheCountTheDofsAndTheProjectCannotChangeWhileARunIsActive) {
  WindowRig rig;
  Enter(rig.window->ModelPage(), "dofField", "1");
  ASSERT_TRUE(rig.engine->StartServer(0));
  const CSubDlg& page = rig.window->SubPage();
  SetText(page, "subCountField", "2");
  ASSERT_TRUE(rig.Launch({"--keep"}));
  rig.model.SetControlDofs(1, IndexVector(1, 1));
  rig.model.sePatterns = Matrix(1, 1);
  rig.model.sePatterns(1, 1) = 0.5;
  rig.model.patternCount = 1;
  rig.model.projectFolder = rig.start.Path().string();

  ASSERT_TRUE(rig.Launch({"--keep"}));
  rig.model.SetControlDofs(2, IndexVector(1, 1));

  // Held before its first exchange completes, the evaluation stays active.
  Child<QRadioButton>(*rig.window, "evaluationRadio")->click();
  WhenModal<CSEvalDlg>([](CSEvalDlg& dialog) { dialog.reject(); });
  Click(*rig.window, "setupButton");
  Click(*rig.window, "startButton");
  Click(*rig.window, "holdButton");
  ASSERT_TRUE(rig.engine->RunActive());
  rig.op.messages.clear();
  // The fields are not offered during the run; the page would refuse them.
  QTest::keyClick(Child<QLineEdit>(page, "subCountField"), '5');
  EXPECT_FALSE(Child<QLineEdit>(page, "subCountField")->isEnabled());
  EXPECT_FALSE(Child<QPushButton>(page, "controlDof1")->isEnabled());
  EXPECT_EQ(Text(page, "subCountField"), "2");
  EXPECT_EQ(page.RowCount(), 2);
  EXPECT_EQ(rig.model.subCount, 2);
  EXPECT_EQ(Text(page, "sub1"), "1") << "the registered row stays";
  // Calls the handler directly, past the disabled field: the page itself answers with one message
  // and leaves the count at 2.
  rig.window->SubPage().OnEnChangeCount();
  EXPECT_EQ(rig.op.messages.size(), 1u);
  EXPECT_EQ(rig.model.subCount, 2);

  // Neither the DOF count nor the project can change under the running exchanges.
  rig.op.messages.clear();
  // Text set by the program reaches even a disabled field, so the page has to put the old count of
  // 1 back.
  Enter(rig.window->ModelPage(), "dofField", "3");
  EXPECT_FALSE(Child<QLineEdit>(rig.window->ModelPage(), "dofField")->isEnabled());
  EXPECT_EQ(rig.model.dofCount, 1);
  EXPECT_EQ(Text(rig.window->ModelPage(), "dofField"), "1");
  for (const char* action : {"actionOpen", "actionCreate", "actionSaveAs"})
    Child<QAction>(*rig.window, action)->trigger();
  // One refusal for each of the three actions. The chooser was never asked, so the refusal comes
  // before any file is picked.
  EXPECT_EQ(rig.op.messages.size(), 3u);
  EXPECT_TRUE(rig.chooser.requests.empty());
  EXPECT_TRUE(rig.engine->RunActive());

  Click(*rig.window, "stopButton");
  EXPECT_TRUE(Child<QLineEdit>(page, "subCountField")->isEnabled());
  EXPECT_TRUE(Child<QLineEdit>(rig.window->ModelPage(), "dofField")->isEnabled());
  SetText(page, "subCountField", "4");
  EXPECT_EQ(page.RowCount(), 4);
  EXPECT_EQ(rig.model.subCount, 4);
}

// The DOFs assigned on the Sub page are kept with the project: the program that opens it again
// has them, and each row's button shows them once its controller registers. A kept assignment
// that does not fit the model is named on the page and in the status box, and not applied.
TEST(SubPage, TheAssignedControlDofsComeBackWithTheProject) {
  namespace fs = std::filesystem;
  // Declared outside the blocks, so the project outlives the first window and can be opened again
  // by the later ones.
  TempFolder kept;
  const fs::path project = kept.Path() / "two-storey" / "two-storey.crd";
  const fs::path assignment = kept.Path() / "two-storey" / "two-storey.assign";
  {
    WindowRig rig;
    const fs::path copy = two_storey::Open(rig);
    rig.StartServer();
    const CSubDlg& page = rig.window->SubPage();
    ASSERT_EQ(page.RowCount(), 2);
    ASSERT_TRUE(rig.Launch({"--keep"}));
    ASSERT_TRUE(rig.Launch({"--keep"}));
    // List rows count from 0: rows 0 and 1 are DOFs 1 and 2 for Sub-1, and row 0 is DOF 1 for
    // Sub-2.
    for (const auto& [button, rows] : {std::pair{"controlDof1", std::vector<int>{0, 1}},
                                       std::pair{"controlDof2", std::vector<int>{0}}}) {
      WhenModal<CSelectCtrlDOFsDlg>([&](CSelectCtrlDOFsDlg& dialog) {
        for (int row : rows) Child<QListWidget>(dialog, "dofList")->item(row)->setSelected(true);
        Click(dialog, "saveButton");
      });
      Click(page, button);
    }
    // The file is already complete here although the project was not saved in between; saving the
    // dialogs is enough to write it.
    EXPECT_EQ(ReadBytes((copy / "two-storey.assign").string()),
              "# Control DOFs of two-storey.crd: the DOFs each substructure controller drives.\n"
              "sub.1 = 1, 2\nsub.2 = 1\n");
    fs::copy(copy, project.parent_path(), fs::copy_options::recursive);
  }
  // Taken before the project is reopened, to show at the end of the block that opening it and
  // registering controllers leaves the project file unchanged.
  const std::string crd = ReadBytes(project.string());
  {
    WindowRig rig;
    rig.chooser.answers = {project.string()};
    rig.window->OnFileOpen();
    // The assignment is in the model as soon as the project is open, before the server starts or a
    // controller registers; only the button captions wait for the controllers.
    EXPECT_EQ(rig.model.ControlledDofs(1), (std::vector<int>{1, 2}));
    EXPECT_EQ(rig.model.ControlledDofs(2), (std::vector<int>{1}));
    const CSubDlg& page = rig.window->SubPage();
    EXPECT_FALSE(Child<QLabel>(page, "assignmentUnfit")->isVisibleTo(&page));
    rig.StartServer();
    ASSERT_TRUE(rig.Launch({"--keep"}));
    ASSERT_TRUE(rig.Launch({"--keep"}));
    EXPECT_EQ(Child<QPushButton>(page, "controlDof1")->text(), "1.2.");
    EXPECT_EQ(Child<QPushButton>(page, "controlDof2")->text(), "1.");
  }
  EXPECT_EQ(ReadBytes(project.string()), crd);

  // A text for the assignment file and the reason expected for it, which names the file and the
  // line at fault.
  struct Unfit {
    const char* text;
    const char* reason;
  } const cases[] = {
      {"sub.1 = 1, 2\nsub.3 = 1\n",
       "two-storey.assign line 2: Sub-3 is beyond the project's 2 substructure(s)"},
      {"sub.1 = 1, 3\n", "two-storey.assign line 1: DOF 3 is beyond the model's 2 DOF(s)"},
      {"sub.1 = 1, 2\nsub.2 =\n", "two-storey.assign line 2: Sub-2 controls no DOF"},
      {"sub.1 = 1, two\n", "two-storey.assign line 1: \"two\" is not a DOF number"},
  };
  for (const Unfit& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(assignment.string(), c.text);
    // A new window for each case, so that no assignment or message carries over from the one
    // before.
    WindowRig rig;
    rig.chooser.answers = {project.string()};
    rig.window->OnFileOpen();
    const std::string told = std::string(c.reason) + "; the control DOFs were not assigned from it";
    const CSubDlg& page = rig.window->SubPage();
    EXPECT_TRUE(Child<QLabel>(page, "assignmentUnfit")->isVisibleTo(&page));
    EXPECT_EQ(Child<QLabel>(page, "assignmentUnfit")->text().toStdString(), told);
    auto* box = Child<QPlainTextEdit>(*rig.window, "statusBox");
    // The label can be read at once, but the status box may get its text later, so the test runs
    // the event loop until it appears.
    EXPECT_TRUE(WindowRig::RunUntil([&] {
      return box->toPlainText().contains(QString::fromStdString(told));
    })) << box->toPlainText().toStdString();
    // Even a valid line is dropped when another one does not fit: "sub.1 = 1, 2" stands before the
    // faulty line in two of the cases, and Sub-1 still gets no DOF.
    EXPECT_TRUE(rig.model.ControlledDofs(1).empty());
    EXPECT_TRUE(rig.model.ControlledDofs(2).empty());
  }
}

}  // namespace
