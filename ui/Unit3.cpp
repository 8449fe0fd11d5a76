// Layout of the system window and its delivery diagnostics.
#include "ui/Unit3.h"


namespace ui {

namespace {
// Builds the system window from widgets at fixed places and shows what the port last delivered.
// Program calls ShowDelivery with each received block before the link gets the same bytes. The two
// preset buttons run the same handlers as their counterparts on the parameter window.
QPushButton* MakeButton(QWidget* parent, const char* name, const QString& caption, const QString& hint,
                        const QRect& geometry) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setProperty("hint", hint);
  b->setGeometry(geometry);
  return b;
}
}  // namespace

TForm3::TForm3(Program& program, QWidget* parent) : QWidget(parent), program_(program) {
  setObjectName("Form3");
  setWindowTitle(QStringLiteral("系统"));
  setFixedSize(303, 362);
  setAutoFillBackground(true);

  GroupBox1 = new QGroupBox(QStringLiteral("电脑"), this);
  GroupBox1->setObjectName("GroupBox1");
  GroupBox1->setProperty("hint", QStringLiteral("Computer"));
  GroupBox1->setGeometry(24, 24, 255, 90);
  // Positions count from the group box: 20, 36 here is 44, 60 in the window.
  RzButton12 = MakeButton(GroupBox1, "RzButton12", QStringLiteral("保存"), QStringLiteral("Save to"), {20, 36, 100, 32});
  RzButton11 = MakeButton(GroupBox1, "RzButton11", QStringLiteral("导入"), QStringLiteral("Download"), {135, 36, 100, 32});
  connect(RzButton12, &QPushButton::clicked, this, &TForm3::RzButton12Click);
  connect(RzButton11, &QPushButton::clicked, this, &TForm3::RzButton11Click);

  RzButton13 = MakeButton(this, "RzButton13", QStringLiteral("连接"), QStringLiteral("Connect"), {24, 140, 100, 32});
  RzButton14 = MakeButton(this, "RzButton14", QStringLiteral("断开"), QStringLiteral("Disconnect"), {179, 140, 100, 32});
  RzButton13->setVisible(false);
  RzButton14->setVisible(false);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setVisible(false);

  // Below the visible client area, as diagnostics for whoever looks into the window.
  Edit2 = new QLineEdit(this);
  Edit2->setObjectName("Edit2");
  Edit2->setGeometry(24, 400, 60, 22);
  Edit1 = new QLineEdit(this);
  Edit1->setObjectName("Edit1");
  Edit1->setGeometry(90, 400, 190, 22);
}

// The length is shown for each delivery, the bytes only when there are exactly seven. After seven
// bytes and then three, Edit2 reads 3 while Edit1 still holds the earlier seven.
void TForm3::ShowDelivery(const std::uint8_t* bytes, std::uint16_t length) {
  Edit2->setText(QString::number(length));
  if (length != 7) return;
  QString text;
  // Bytes appear in decimal, each after a space: 1 and 255 add " 1 255".
  for (int i = 0; i < 7; ++i) text += QLatin1Char(' ') + QString::number(bytes[i]);
  Edit1->setText(text);
}

}  // namespace ui
