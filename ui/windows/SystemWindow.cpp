// Layout of the system window and its delivery diagnostics.
#include "ui/windows/SystemWindow.h"

namespace ui {

namespace {
// The caption is the button's text, while the hint is kept only as a dynamic property for other
// code to read. The geometry is relative to the parent, so x = 20 inside the group box at x = 24
// lies at 44 in the window.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        const QRect& geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setProperty("hint", hint);
  b->setGeometry(geometry);
  return b;
}
}  // namespace

SystemWindow::SystemWindow(Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  setObjectName("Form3");
  setWindowTitle(QStringLiteral("系统"));
  setFixedSize(303, 362);
  setAutoFillBackground(true);

  computerBox = new QGroupBox(QStringLiteral("电脑"), this);
  computerBox->setObjectName("GroupBox1");
  computerBox->setProperty("hint", QStringLiteral("Computer"));
  computerBox->setGeometry(24, 24, 255, 90);
  savePresetButton =
      MakeButton(computerBox, "RzButton12", QStringLiteral("保存"), QStringLiteral("Save to"), {20, 36, 100, 32});
  loadPresetButton =
      MakeButton(computerBox, "RzButton11", QStringLiteral("导入"), QStringLiteral("Download"), {135, 36, 100, 32});
  connect(savePresetButton, &QPushButton::clicked, this, &SystemWindow::SavePreset);
  connect(loadPresetButton, &QPushButton::clicked, this, &SystemWindow::LoadPreset);

  connectButton = MakeButton(this, "RzButton13", QStringLiteral("连接"), QStringLiteral("Connect"), {24, 140, 100, 32});
  disconnectButton =
      MakeButton(this, "RzButton14", QStringLiteral("断开"), QStringLiteral("Disconnect"), {179, 140, 100, 32});
  // Made but hidden, so they take no clicks unless other code shows them.
  connectButton->setVisible(false);
  disconnectButton->setVisible(false);

  presetLines = new QPlainTextEdit(this);
  presetLines->setObjectName("Memo1");
  // Hidden as well; the presenter's SavePreset fills it with the preset's lines before it asks for
  // a file.
  presetLines->setVisible(false);

  // Below the visible client area, as diagnostics for whoever looks into the window.
  deliveryLengthEdit = new QLineEdit(this);
  deliveryLengthEdit->setObjectName("Edit2");
  // The top at 400 lies beyond the fixed height of 362.
  deliveryLengthEdit->setGeometry(24, 400, 60, 22);
  deliveryBytesEdit = new QLineEdit(this);
  deliveryBytesEdit->setObjectName("Edit1");
  deliveryBytesEdit->setGeometry(90, 400, 190, 22);
}

// Shows the length of each delivery, but the bytes only when there are exactly 7. For another
// length it returns before reading the bytes, and the field keeps those of the last 7-byte
// delivery.
void SystemWindow::ShowDelivery(const std::uint8_t* bytes, std::uint16_t length) {
  deliveryLengthEdit->setText(QString::number(length));
  if (length != 7) return;
  QString text;
  // Written in decimal with a space before each: 1, 16, 255 begin the text as " 1 16 255".
  for (int i = 0; i < 7; ++i) text += QLatin1Char(' ') + QString::number(bytes[i]);
  deliveryBytesEdit->setText(text);
}

}  // namespace ui
