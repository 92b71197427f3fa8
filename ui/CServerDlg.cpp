/*
 * Edits the server settings held in the model and starts the server through a callback. The Write
 * methods copy the model into the fields; the Commit methods parse what was typed, store it only
 * if all of it is valid, and write the fields again from the model. The constructor fills just the
 * port and the silence limit, so ResetServerPage or ShowServerDefaults has to run before a commit,
 * or empty fields would replace the model's addresses and TLS settings. "Start Server" checks the
 * port and commits both groups before it calls back.
 */
#include "CServerDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldWriteGuard.h"
#include "comm/CoordinatorCertificate.h"
#include "project/Operator.h"
#include "project/ProjectModel.h"
#include "project/ServerSettings.h"

namespace {

bool Reachable(const QHostAddress& address) {
  return address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback();
}

}  // namespace

CServerDlg::CServerDlg(ProjectModel& model, Operator& op, StartServer startServer, QWidget* parent)
    : QWidget(parent),
      model_(model),
      op_(op),
      startServer_(std::move(startServer)),
      port_(model.port) {
  setObjectName("serverPage");
  // The two choices are set by the page itself: a new project clears both.
  local_ = new QRadioButton("Local");
  local_->setObjectName("localRadio");
  // Qt does not let the checked button of an exclusive group be unchecked by code, so
  // ResetServerPage could not clear it. Without the group a click on a checked button unchecks it,
  // which Choose puts right.
  local_->setAutoExclusive(false);
  remote_ = new QRadioButton("Remote");
  remote_->setObjectName("remoteRadio");
  remote_->setAutoExclusive(false);
  // The clicked signal comes from the operator and not from setChecked, so Choose does not call
  // these handlers again.
  connect(local_, &QRadioButton::clicked, this, [this] { OnBnClickedLocal(); });
  connect(remote_, &QRadioButton::clicked, this, [this] { OnBnClickedRemote(); });

  address_ = new QLineEdit;
  address_->setObjectName("addressField");
  address_->setReadOnly(true);
  address_->setFixedWidth(address_->fontMetrics().horizontalAdvance("255.255.255.255") + 24);
  portField_ = new QLineEdit;
  portField_->setObjectName("portField");
  // The port can be typed only after Choose has run.
  portField_->setReadOnly(true);
  portField_->setFixedWidth(portField_->fontMetrics().horizontalAdvance("655350") + 24);
  connect(portField_, &QLineEdit::textChanged, this, [this] {
    if (!writing_) OnEnChangePort();
  });
  WritePort();
  allowField_ = new QLineEdit;
  allowField_->setObjectName("allowField");
  allowField_->setPlaceholderText("every address");
  allowField_->setToolTip(
      "The addresses whose controllers may register, for example "
      "127.0.0.1, 10.1.2.3; empty: every address. Saved in NAME.server.");
  // Parsed when Return is pressed or the field loses the focus, not at each key, so a half-typed
  // address is not refused.
  connect(allowField_, &QLineEdit::editingFinished, this, [this] { CommitAllowList(); });

  tls_ = new QCheckBox("TLS: only controllers presenting an accepted certificate");
  tls_->setObjectName("tlsCheck");
  // Uses clicked and not toggled, so that setChecked in WriteTls does not start another commit.
  connect(tls_, &QCheckBox::clicked, this, [this] { CommitTls(); });
  certificateField_ = new QLineEdit;
  certificateField_->setObjectName("certificateField");
  certificateField_->setToolTip(
      "The coordinator's certificate (PEM); a relative path is in the project folder.");
  keyField_ = new QLineEdit;
  keyField_->setObjectName("keyField");
  keyField_->setToolTip(
      "The file of the certificate's unencrypted key (PEM), readable by its owner only "
      "(chmod 600). The key itself is never shown or saved with the project.");
  fingerprint_ = new QLineEdit;
  fingerprint_->setObjectName("fingerprintField");
  fingerprint_->setReadOnly(true);
  acceptField_ = new QLineEdit;
  acceptField_->setObjectName("acceptField");
  acceptField_->setPlaceholderText("no controller");
  acceptField_->setToolTip(
      "SHA-256 fingerprints of the controllers' certificates, as openssl x509 -noout "
      "-fingerprint -sha256 prints them, separated by commas. Saved in NAME.server.");
  for (QLineEdit* field : {certificateField_, keyField_, acceptField_})
    connect(field, &QLineEdit::editingFinished, this, [this] { CommitTls(); });

  silence_ = new QSpinBox;
  silence_->setObjectName("silenceSpin");
  silence_->setRange(0, 3600);
  silence_->setSuffix(" s");
  // Shown in place of the range's lowest value, so 0 reads "no limit".
  silence_->setSpecialValueText("no limit");
  silence_->setToolTip(
      "A controller's link silent this long is lost: the run is held until the controller "
      "rejoins. No limit: a silent link is waited for. Saved in NAME.server.");
  silence_->setValue(model_.silenceSeconds);
  connect(silence_, &QSpinBox::valueChanged, this,
          [this](int seconds) { model_.silenceSeconds = seconds; });

  auto* start = new QPushButton("Start Server");
  start->setObjectName("startServerButton");
  // Return pressed in a field must not start the server when the page sits in a dialog.
  start->setAutoDefault(false);
  connect(start, &QPushButton::clicked, this, [this] { OnBnClickedStartServer(); });

  auto* choices = new QHBoxLayout;
  choices->addWidget(local_);
  choices->addWidget(remote_);
  choices->addStretch();
  auto* portRow = new QHBoxLayout;
  portRow->addWidget(portField_);
  portRow->addWidget(start);
  portRow->addStretch();
  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel("Zivudideduz IP"), 0, 0);
  fields->addWidget(address_, 0, 1, Qt::AlignLeft);
  fields->addWidget(new QLabel("Zivudideduz Port"), 1, 0);
  fields->addLayout(portRow, 1, 1);
  fields->addWidget(new QLabel("Allowed addresses"), 2, 0);
  fields->addWidget(allowField_, 2, 1);
  fields->addWidget(tls_, 3, 1);
  fields->addWidget(new QLabel("Certificate"), 4, 0);
  fields->addWidget(certificateField_, 4, 1);
  fields->addWidget(new QLabel("Key"), 5, 0);
  fields->addWidget(keyField_, 5, 1);
  fields->addWidget(new QLabel("Certificate fingerprint"), 6, 0);
  fields->addWidget(fingerprint_, 6, 1);
  fields->addWidget(new QLabel("Accepted certificates"), 7, 0);
  fields->addWidget(acceptField_, 7, 1);
  fields->addWidget(new QLabel("Silent link lost after"), 8, 0);
  fields->addWidget(silence_, 8, 1, Qt::AlignLeft);
  fields->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addLayout(fields);
  layout->addStretch();
}

// Without the guard, setText would run OnEnChangePort as if the operator had typed the port.
void CServerDlg::WritePort() {
  FieldWriteGuard guard(writing_);
  portField_->setText(DialogFields::Integer(port_));
}

void CServerDlg::WriteAllowList() {
  allowField_->setText(
      QString::fromStdString(ServerSettings::AddressList(model_.allowedAddresses)));
}

// The list is parsed into a local vector, so one bad entry leaves the model's whole list as it
// was.
bool CServerDlg::CommitAllowList() {
  std::vector<std::string> addresses;
  const std::string bad =
      ServerSettings::ParseAddresses(allowField_->text().toStdString(), addresses);
  if (!bad.empty()) {
    // The field is restored before the message: if the message takes the focus, editingFinished
    // can come again and then finds the valid list.
    WriteAllowList();
    op_.ShowMessage("\"" + bad + "\" is not an IPv4 address.", Operator::Icon::Warning);
    return false;
  }
  model_.allowedAddresses = std::move(addresses);
  // Shows the list in the form AddressList gives it, whatever spacing was typed.
  WriteAllowList();
  return true;
}

void CServerDlg::WriteTls() {
  tls_->setChecked(model_.tls.on);
  certificateField_->setText(QString::fromStdString(model_.tls.certificate));
  keyField_->setText(QString::fromStdString(model_.tls.key));
  acceptField_->setText(
      QString::fromStdString(ServerSettings::FingerprintList(model_.tls.accepted)));
  // setText leaves the cursor at the end, where a long list would show only its tail.
  acceptField_->setCursorPosition(0);
  ShowFingerprint();
}

void CServerDlg::ShowFingerprint() {
  if (model_.tls.certificate.empty()) {
    fingerprint_->clear();
    return;
  }
  std::string error;
  const std::string fingerprint = CoordinatorCertificate::FileFingerprint(model_, error);
  // A certificate that cannot be read shows its error in place of the fingerprint; the tooltip
  // carries the full text for a narrow field.
  fingerprint_->setText(QString::fromStdString(error.empty() ? fingerprint : error));
  fingerprint_->setCursorPosition(0);
  fingerprint_->setToolTip(fingerprint_->text());
}

// The TLS fields are stored together or not at all. If the check box is ticked while the accepted
// list holds a bad fingerprint, WriteTls unticks it again and restores both paths.
bool CServerDlg::CommitTls() {
  std::vector<std::string> accepted;
  const std::string bad =
      ServerSettings::ParseFingerprints(acceptField_->text().toStdString(), accepted);
  if (!bad.empty()) {
    WriteTls();
    op_.ShowMessage("\"" + bad + "\" is not a SHA-256 certificate fingerprint.",
                    Operator::Icon::Warning);
    return false;
  }
  model_.tls.on = tls_->isChecked();
  // Spaces around a pasted path would otherwise become part of the file name.
  model_.tls.certificate = certificateField_->text().trimmed().toStdString();
  model_.tls.key = keyField_->text().trimmed().toStdString();
  model_.tls.accepted = std::move(accepted);
  // Also reads the fingerprint again, as the certificate path may have changed.
  WriteTls();
  return true;
}

// Also false while neither button is checked, as after ResetServerPage.
bool CServerDlg::LoopbackOnly() const { return local_->isChecked(); }

void CServerDlg::Choose(bool local) {
  local_->setChecked(local);
  remote_->setChecked(!local);
  // Either choice makes the port editable again, also after "Start Server" has locked it.
  portField_->setReadOnly(false);
}

void CServerDlg::ResetServerPage() {
  local_->setChecked(false);
  remote_->setChecked(false);
  address_->clear();
  // port_ must be taken from the model first, since WritePort shows port_.
  port_ = model_.port;
  WritePort();
  WriteAllowList();
  WriteTls();
  // A changed value comes back through valueChanged and stores the same number in the model.
  silence_->setValue(model_.silenceSeconds);
}

void CServerDlg::ShowServerDefaults() {
  address_->setText("127.0.0.1");
  port_ = model_.port;
  WritePort();
  WriteAllowList();
  WriteTls();
  silence_->setValue(model_.silenceSeconds);
  Choose(true);
}

void CServerDlg::OnBnClickedLocal() {
  address_->setText("127.0.0.1");
  Choose(true);
}

void CServerDlg::OnBnClickedRemote() {
  // The field is left empty when this computer has no suitable address; "Remote" is chosen all the
  // same.
  address_->setText(NetworkAddress());
  Choose(false);
}

// Stores each step of the typing without a range check: 8080 passes through 8, 80 and 808. The
// range is checked when the server is started.
void CServerDlg::OnEnChangePort() {
  FieldExchange exchange(op_);
  exchange.Integer(portField_, port_);
  model_.port = port_;
}

void CServerDlg::OnBnClickedStartServer() {
  FieldExchange exchange(op_);
  // Reads the field once more, so the check below applies to the text now shown.
  exchange.Integer(portField_, port_);
  if (port_ < 1 || port_ > 65535) {
    op_.ShowMessage("The current port is not available!");
    return;
  }
  // Stops at the first refusal, so one message is shown at a time. An allow list already committed
  // stays stored when the TLS settings are refused.
  if (!CommitAllowList() || !CommitTls()) return;
  model_.port = port_;
  address_->setReadOnly(true);
  portField_->setReadOnly(true);
  // Calling an empty std::function would throw.
  if (startServer_) startServer_();
}

// The host name lookup blocks until it has an answer, so a slow name service holds up the click on
// "Remote".
QString CServerDlg::NetworkAddress() {
  // The host name often resolves to a loop-back address only (127.0.1.1); the interfaces know
  // the address a controller on another machine would use.
  for (const QHostAddress& address : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
    if (Reachable(address)) return address.toString();
  // Takes the first match in the system's order, which on a computer with several networks need
  // not be the one the controllers use.
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    if (Reachable(address)) return address.toString();
  return {};
}
