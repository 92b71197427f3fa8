#include "CServerDlg.h"

#include <QGridLayout>
#include <QHostAddress>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "DialogFields.h"
#include "FieldExchange.h"
#include "FieldWriteGuard.h"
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
  local_->setAutoExclusive(false);
  remote_ = new QRadioButton("Remote");
  remote_->setObjectName("remoteRadio");
  remote_->setAutoExclusive(false);
  connect(local_, &QRadioButton::clicked, this, [this] { OnBnClickedLocal(); });
  connect(remote_, &QRadioButton::clicked, this, [this] { OnBnClickedRemote(); });

  address_ = new QLineEdit;
  address_->setObjectName("addressField");
  address_->setReadOnly(true);
  address_->setFixedWidth(address_->fontMetrics().horizontalAdvance("255.255.255.255") + 24);
  portField_ = new QLineEdit;
  portField_->setObjectName("portField");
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
  connect(allowField_, &QLineEdit::editingFinished, this, [this] { CommitAllowList(); });

  auto* start = new QPushButton("Start Server");
  start->setObjectName("startServerButton");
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
  fields->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addLayout(fields);
  layout->addStretch();
}

void CServerDlg::WritePort() {
  FieldWriteGuard guard(writing_);
  portField_->setText(DialogFields::Integer(port_));
}

void CServerDlg::WriteAllowList() {
  allowField_->setText(
      QString::fromStdString(ServerSettings::AddressList(model_.allowedAddresses)));
}

bool CServerDlg::CommitAllowList() {
  std::vector<std::string> addresses;
  const std::string bad =
      ServerSettings::ParseAddresses(allowField_->text().toStdString(), addresses);
  if (!bad.empty()) {
    WriteAllowList();
    op_.ShowMessage("\"" + bad + "\" is not an IPv4 address.", Operator::Icon::Warning);
    return false;
  }
  model_.allowedAddresses = std::move(addresses);
  WriteAllowList();
  return true;
}

bool CServerDlg::LoopbackOnly() const { return local_->isChecked(); }

void CServerDlg::Choose(bool local) {
  local_->setChecked(local);
  remote_->setChecked(!local);
  portField_->setReadOnly(false);
}

void CServerDlg::ResetServerPage() {
  local_->setChecked(false);
  remote_->setChecked(false);
  address_->clear();
  port_ = model_.port;
  WritePort();
  WriteAllowList();
}

void CServerDlg::ShowServerDefaults() {
  address_->setText("127.0.0.1");
  port_ = model_.port;
  WritePort();
  WriteAllowList();
  Choose(true);
}

void CServerDlg::OnBnClickedLocal() {
  address_->setText("127.0.0.1");
  Choose(true);
}

void CServerDlg::OnBnClickedRemote() {
  address_->setText(NetworkAddress());
  Choose(false);
}

void CServerDlg::OnEnChangePort() {
  FieldExchange exchange(op_);
  exchange.Integer(portField_, port_);
  model_.port = port_;
}

void CServerDlg::OnBnClickedStartServer() {
  FieldExchange exchange(op_);
  exchange.Integer(portField_, port_);
  if (port_ < 1 || port_ > 65535) {
    op_.ShowMessage("The current port is not available!");
    return;
  }
  if (!CommitAllowList()) return;
  model_.port = port_;
  address_->setReadOnly(true);
  portField_->setReadOnly(true);
  if (startServer_) startServer_();
}

QString CServerDlg::NetworkAddress() {
  // The host name often resolves to a loop-back address only (127.0.1.1); the interfaces know
  // the address a controller on another machine would use.
  for (const QHostAddress& address : QHostInfo::fromName(QHostInfo::localHostName()).addresses())
    if (Reachable(address)) return address.toString();
  for (const QHostAddress& address : QNetworkInterface::allAddresses())
    if (Reachable(address)) return address.toString();
  return {};
}
