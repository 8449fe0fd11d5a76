// Layout of the link window.
#include "ui/windows/LinkWindow.h"

#include <QFont>

namespace ui {

// SwitchLanguage picks one of the two through SetWaitText and writes it straight to waitLabel.
const core::Bilingual<QString> LinkWindow::WaitText{
    QStringLiteral("请稍等,此操作可能需要几十秒时间。    "),
    QStringLiteral("Please wait, this operation may take tens of seconds time.")};

// Every child is placed by hand in pixels with no layout, so a longer text is cut off and never
// pushes its neighbours.
LinkWindow::LinkWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("Form4");
  setWindowTitle(QStringLiteral("PC<<--->>Device"));
  setFixedSize(490, 131);

  titleLabel = new QLabel(QStringLiteral("数字音频效果控制器"), this);
  titleLabel->setObjectName("Label1");
  titleLabel->setProperty("hint", QStringLiteral("Audio Effect Controller"));
  QFont title(QStringLiteral("Arial"));
  // Pixels, not points, so the title fits its 40-pixel-high label at any font resolution.
  title.setPixelSize(32);
  title.setBold(true);
  titleLabel->setFont(title);
  titleLabel->setGeometry(16, 6, 460, 40);

  progressLabel = new QLabel(QStringLiteral("Check Port"), this);
  progressLabel->setObjectName("Label2");
  progressLabel->setGeometry(16, 50, 460, 18);  // fixed size: long port paths are cut, not grown

  progressBar = new QProgressBar(this);
  progressBar->setObjectName("RzProgressBar1");
  // Values are percentages, starting empty at 0.
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressBar->setGeometry(16, 72, 458, 22);

  waitLabel = new QLabel(WaitText.chinese, this);
  waitLabel->setObjectName("Label3");
  waitLabel->setProperty("hint", WaitText.english);
  waitLabel->setGeometry(16, 102, 460, 20);

  checkButton = new QPushButton(QStringLiteral("Check"), this);
  checkButton->setObjectName("Button1");
  // An explicit hide keeps the button out of sight when the window is shown; click() still works,
  // as it needs only an enabled button.
  checkButton->setVisible(false);
}

}  // namespace ui
