// Drawing of the key slider's scale.
#include "ui/widgets/KeyScale.h"

#include <QPainter>

namespace ui {

KeyScale::KeyScale(int handleMargin, QWidget* parent) : QWidget(parent), handleMargin_(handleMargin) {
  QFont small = font();
  small.setPixelSize(10);  // no smaller than the window's smallest text
  setFont(small);
}

QStringList KeyScale::Marks() {
  return {"b5", "b4", "b3", "b2", "b1", QString(QChar(0x266E)), "#1", "#2", "#3", "#4", "#5"};
}

double KeyScale::MarkX(int i) const {
  const double span = width() - 2.0 * handleMargin_;
  return handleMargin_ + span * i / 10.0;
}

void KeyScale::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  const QStringList marks = Marks();
  const int tickTop = height() - 3;
  for (int i = 0; i < marks.size(); ++i) {
    const int x = static_cast<int>(MarkX(i) + 0.5);
    painter.drawLine(x, tickTop, x, height() - 1);
    // The natural sign is a thin glyph: a size larger so that it reads like the others.
    QFont markFont = font();
    if (i == 5) markFont.setPixelSize(font().pixelSize() + 4);
    painter.setFont(markFont);
    const int w = QFontMetrics(markFont).horizontalAdvance(marks[i]);
    painter.drawText(QRect(x - w / 2 - 1, 0, w + 2, tickTop), Qt::AlignCenter, marks[i]);
  }
}

}  // namespace ui
