// Layout of the link window.
#include "ui/Unit4.h"

#include <QFont>

namespace ui {

// Lays out the link window, which has no logic of its own: TForm1 writes the progress text and
// percentage into it for the link control, and Program connects the button.
TForm4::TForm4(QWidget* parent) : QWidget(parent) {
  setObjectName("Form4");
  setWindowTitle(QStringLiteral("PC<<--->>Device"));
  setFixedSize(490, 131);

  Label1 = new QLabel(QStringLiteral("数字音频效果控制器"), this);
  Label1->setObjectName("Label1");
  Label1->setProperty("hint", QStringLiteral("Audio Effect Controller"));
  QFont title(QStringLiteral("Arial"));
  // Set in pixels, not points, so the title keeps to its 40 pixel label at other screen
  // resolutions.
  title.setPixelSize(32);
  title.setBold(true);
  Label1->setFont(title);
  Label1->setGeometry(16, 6, 460, 40);

  Label2 = new QLabel(QStringLiteral("Check Port"), this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(16, 50, 460, 18);  // fixed size: long port paths are cut, not grown

  RzProgressBar1 = new QProgressBar(this);
  RzProgressBar1->setObjectName("RzProgressBar1");
  // Matches the percentages SetProgress passes on; QProgressBar ignores a value outside its range.
  RzProgressBar1->setRange(0, 100);
  RzProgressBar1->setValue(0);
  RzProgressBar1->setGeometry(16, 72, 458, 22);

  Label3 = new QLabel(QStringLiteral("请稍等,此操作可能需要几十秒时间。    "), this);
  Label3->setObjectName("Label3");
  Label3->setProperty("hint", QStringLiteral("Please wait, this operation may take tens of seconds time."));
  Label3->setGeometry(16, 102, 460, 20);

  Button1 = new QPushButton(QStringLiteral("Check"), this);
  Button1->setObjectName("Button1");
  Button1->setVisible(false);
}

}  // namespace ui
