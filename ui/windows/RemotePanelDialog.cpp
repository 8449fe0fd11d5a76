/*
 * Shows the state of the panel and passes on the user's wish to start or stop it, without serving
 * anything itself. A click emits StartAsked or StopAsked, and the window changes only when its
 * owner calls ShowState with the outcome. ShowState keeps a copy of the state, sets the controls
 * from it and ends in Retranslate, which picks the texts by that copy and the language. QrImage
 * draws the code's modules into the picture shown under the address.
 */
#include "ui/windows/RemotePanelDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "core/Bilingual.h"

namespace ui {

namespace {
using Text = core::Bilingual<QString>;
const Text Title{QStringLiteral("远程面板"), QStringLiteral("Remote panel")};
const Text Network{QStringLiteral("在网络上提供（手机可用，需要令牌）(&N)"),
                   QStringLiteral("Serve on the &network (phones can reach it, with a token)")};
const Text PortText{QStringLiteral("端口(&P)"), QStringLiteral("&Port")};
const Text Start{QStringLiteral("启动(&S)"), QStringLiteral("&Start")};
const Text Stop{QStringLiteral("停止(&S)"), QStringLiteral("&Stop")};
const Text Copy{QStringLiteral("复制地址(&C)"), QStringLiteral("&Copy address")};
const Text Address{QStringLiteral("面板地址"), QStringLiteral("Panel address")};
const Text QrName{QStringLiteral("面板地址的二维码"), QStringLiteral("QR code of the panel address")};
const Text Stopped{QStringLiteral("未提供远程面板。"), QStringLiteral("The remote panel is not served.")};
// Retranslate puts the client count in place of %1.
const Text LocalOnly{QStringLiteral("只有本机能打开（%1 个客户端）。"),
                     QStringLiteral("Only this computer can open it (%1 clients).")};
const Text OnNetwork{QStringLiteral("同一网络上的手机扫描二维码即可打开（%1 个客户端）。地址含有令牌，请勿外传。"),
                     QStringLiteral("A phone on the same network opens it by scanning the code (%1 clients). "
                                    "The address holds the token: keep it to yourself.")};
const Text Failed{QStringLiteral("无法启动：%1"), QStringLiteral("Could not start: %1")};
}  // namespace

// The quiet zone is added on both sides, so 21 modules at 6 pixels each give (21 + 8) * 6 = 174
// pixels a side, and the first module starts at pixel 24. No modules, or a side of zero or less,
// gives a null image, which ShowState takes as a reason to hide the label.
QImage QrImage(const std::vector<std::vector<bool>>& modules, int side) {
  constexpr int quiet = 4;
  const int n = static_cast<int>(modules.size());
  if (n == 0 || side <= 0) return {};
  const int pixels = (n + 2 * quiet) * side;
  QImage image(pixels, pixels, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  QPainter painter(&image);
  for (int y = 0; y < n; ++y) {
    const auto& row = modules[static_cast<std::size_t>(y)];
    // Bounded by both the row and n: a short row leaves its rest white, and a longer one isn't
    // drawn past the square.
    for (int x = 0; x < static_cast<int>(row.size()) && x < n; ++x)
      if (row[static_cast<std::size_t>(x)]) painter.fillRect((x + quiet) * side, (y + quiet) * side, side, side, Qt::black);
  }
  return image;
}

RemotePanelDialog::RemotePanelDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("RemotePanelDialog"));
  auto* layout = new QVBoxLayout(this);
  networkBox_ = new QCheckBox(this);
  networkBox_->setObjectName(QStringLiteral("RemotePanelNetwork"));
  layout->addWidget(networkBox_);
  auto* form = new QFormLayout;
  portBox_ = new QSpinBox(this);
  portBox_->setObjectName(QStringLiteral("RemotePanelPort"));
  // The upper bound is the largest value a quint16 holds, so the cast in the click handler loses
  // nothing.
  portBox_->setRange(1024, 65535);
  portBox_->setValue(8521);
  portLabel_ = new QLabel(this);
  // The ampersand in the label's text makes a shortcut, and the buddy is the field that gets the
  // focus from it.
  portLabel_->setBuddy(portBox_);
  form->addRow(portLabel_, portBox_);
  layout->addLayout(form);
  startButton_ = new QPushButton(this);
  startButton_->setObjectName(QStringLiteral("RemotePanelStart"));
  layout->addWidget(startButton_);
  auto* urlRow = new QHBoxLayout;
  urlEdit_ = new QLineEdit(this);
  urlEdit_->setObjectName(QStringLiteral("RemotePanelUrl"));
  urlEdit_->setReadOnly(true);
  urlEdit_->setMinimumWidth(360);
  copyButton_ = new QPushButton(this);
  copyButton_->setObjectName(QStringLiteral("RemotePanelCopy"));
  urlRow->addWidget(urlEdit_, 1);
  urlRow->addWidget(copyButton_);
  layout->addLayout(urlRow);
  qrLabel_ = new QLabel(this);
  qrLabel_->setObjectName(QStringLiteral("RemotePanelQr"));
  qrLabel_->setAlignment(Qt::AlignCenter);
  layout->addWidget(qrLabel_);
  statusLabel_ = new QLabel(this);
  statusLabel_->setObjectName(QStringLiteral("RemotePanelStatus"));
  statusLabel_->setWordWrap(true);
  layout->addWidget(statusLabel_);

  connect(startButton_, &QPushButton::clicked, this, [this] {
    // One button does both jobs, chosen by the last state shown, the same flag that picks its
    // caption in Retranslate.
    if (state_.serving)
      emit StopAsked();
    else
      emit StartAsked(networkBox_->isChecked(), static_cast<quint16>(portBox_->value()));
  });
  connect(copyButton_, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(urlEdit_->text()); });
  Retranslate();
  // Shows the default state until the owner sends one. It must come after all the widgets are
  // made, since their pointers have no initial value and ShowState uses them.
  ShowState(state_);
}

void RemotePanelDialog::SetEnglish(bool english) {
  english_ = english;
  Retranslate();
}

// Sets every text anew from english_ and state_, so it serves a change of either.
void RemotePanelDialog::Retranslate() {
  const bool en = english_;
  setWindowTitle(Title.In(en));
  networkBox_->setText(Network.In(en));
  portLabel_->setText(PortText.In(en));
  startButton_->setText((state_.serving ? Stop : Start).In(en));
  copyButton_->setText(Copy.In(en));
  urlEdit_->setAccessibleName(Address.In(en));
  qrLabel_->setAccessibleName(QrName.In(en));
  QString status;
  // An error goes before the other texts; without one, the state tells stopped from serving, and
  // network_ or local picks the text with the client count.
  if (!state_.error.isEmpty())
    status = Failed.In(en).arg(state_.error);
  else if (!state_.serving)
    status = Stopped.In(en);
  else
    status = (state_.network ? OnNetwork : LocalOnly).In(en).arg(state_.clients);
  statusLabel_->setText(status);
}

// Overwrites the box and the port with the state's values, so a choice not yet started is lost
// when a new state arrives.
void RemotePanelDialog::ShowState(const RemotePanelState& state) {
  state_ = state;
  networkBox_->setChecked(state.network);
  // Network and port are fixed while serving; the user stops first to change them.
  networkBox_->setEnabled(!state.serving);
  portBox_->setValue(state.port);
  portBox_->setEnabled(!state.serving);
  urlEdit_->setText(state.url);
  urlEdit_->setVisible(state.serving);
  copyButton_->setVisible(state.serving);
  const QImage qr = QrImage(state.qr, 6);
  qrLabel_->setPixmap(qr.isNull() ? QPixmap() : QPixmap::fromImage(qr));
  qrLabel_->setVisible(!qr.isNull());
  // Comes last because the texts are chosen from the state_ stored above.
  Retranslate();
}

}  // namespace ui
