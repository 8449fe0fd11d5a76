#include "ui/widgets/ProgramStyle.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOption>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <cmath>

#include "ui/widgets/DeferredIcons.h"

namespace ui {

namespace {
std::atomic<int> iconsMade{0};

// Fewer spans than this per strip and row keep every fill on the painting thread.
constexpr int StripWidth = 64;
// How far the groove's drawing may reach beyond its rectangle (a shadow line above it, the
// antialiased edge).
constexpr int GrooveReach = 4;

// Strips at whole device pixels clip nothing that the drawing in one piece would draw.
bool StripsLookTheSame(const QPainter* painter) {
  const QTransform& t = painter->transform();
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
  return ratio == 1.0 && t.type() <= QTransform::TxTranslate && t.dx() == std::round(t.dx()) &&
         t.dy() == std::round(t.dy());
}
}  // namespace

QIcon ProgramStyle::standardIcon(StandardPixmap icon, const QStyleOption* option, const QWidget* widget) const {
  // An option lives only for the call; icons asked for with one are made at once.
  if (option) return QProxyStyle::standardIcon(icon, option, widget);
  const QPointer<QStyle> base(baseStyle());
  const QPointer<QWidget> asker(const_cast<QWidget*>(widget));  // only asked back, never changed
  return DeferredIcon([base, asker, icon] {
    ++iconsMade;
    return base ? base->standardIcon(icon, nullptr, asker.data()) : QIcon();
  });
}

void ProgramStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
  if (element != CE_ProgressBarGroove || !StripsLookTheSame(painter)) {
    QProxyStyle::drawControl(element, option, painter, widget);
    return;
  }
  const QRect area = option->rect.adjusted(-GrooveReach, -GrooveReach, GrooveReach, GrooveReach);
  for (int x = area.left(); x <= area.right(); x += StripWidth) {
    painter->save();
    painter->setClipRect(QRect(x, area.top(), std::min(StripWidth, area.right() + 1 - x), area.height()),
                         Qt::IntersectClip);
    QProxyStyle::drawControl(element, option, painter, widget);
    painter->restore();
  }
}

int ProgramStyle::IconsMade() { return iconsMade; }

void UseProgramStyle() {
  if (!qobject_cast<ProgramStyle*>(QApplication::style()))
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

}  // namespace ui
