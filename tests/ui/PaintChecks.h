// What the window tests look at when they check painting: which widgets were painted, and how
// far two images differ.
#pragma once

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QSet>
#include <QWidget>
#include <algorithm>
#include <cstdlib>

namespace testing_support {

// The widgets that get a paint event while it is installed.
class PaintedWidgets : public QObject {
 public:
  PaintedWidgets() { qApp->installEventFilter(this); }
  ~PaintedWidgets() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) painted.insert(static_cast<QWidget*>(watched));
    return false;
  }
  QSet<QWidget*> painted;
};

// The largest difference of one colour channel between two images of one size (256 if the sizes
// differ).
inline int LargestChannelDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return 256;
  int largest = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                          std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
    }
  return largest;
}

}  // namespace testing_support
