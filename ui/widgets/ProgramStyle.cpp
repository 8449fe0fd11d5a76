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
#include "ui/widgets/PixmapCache.h"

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
    if (element == CE_PushButton) DrawLitMark(option, painter, widget);
    DrawFocusRingAfter(element, option, painter);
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

void ProgramStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                      const QWidget* widget) const {
  // A child window's title bar is drawn again whenever the program gains or loses the focus, and
  // looks the same every time for the same state, text and size: it is copied from the cache.
  if (const auto* title = qstyleoption_cast<const QStyleOptionTitleBar*>(option); title && control == CC_TitleBar) {
    const QString key = QStringLiteral("aec-title%1-%2-%3-%4-%5-%6-%7-%8-")
                            .arg(int(title->state))
                            .arg(int(title->titleBarState))
                            .arg(int(title->titleBarFlags))
                            .arg(int(title->subControls))
                            .arg(int(title->activeSubControls))
                            .arg(title->palette.cacheKey())
                            .arg(title->icon.cacheKey())
                            .arg(int(title->direction)) +
                        painter->font().key() + QLatin1Char('-') + title->text;
    DrawCached(painter, title->rect, key,
               [&](QPainter* p) { QProxyStyle::drawComplexControl(control, option, p, widget); });
    return;
  }
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  DrawFocusRingAfter(control, option, painter);
}

void ProgramStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                 const QWidget* widget) const {
  QProxyStyle::drawPrimitive(element, option, painter, widget);
  DrawFocusRingAfter(element, option, painter, widget);
}

// --- focus ring and lit mark -----------------------------------------------------------------

QColor FocusRingColor() { return Qt::black; }

void DrawFocusRing(QPainter* painter, const QRect& rect) {
  if (rect.width() < 4 || rect.height() < 4) return;
  constexpr int Width = 2;
  const QColor colour = FocusRingColor();
  painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), Width), colour);
  painter->fillRect(QRect(rect.left(), rect.bottom() - Width + 1, rect.width(), Width), colour);
  painter->fillRect(QRect(rect.left(), rect.top() + Width, Width, rect.height() - 2 * Width), colour);
  painter->fillRect(QRect(rect.right() - Width + 1, rect.top() + Width, Width, rect.height() - 2 * Width), colour);
}

namespace {
bool Focused(const QStyleOption* option) { return option && (option->state & QStyle::State_HasFocus); }
void RingIfFocused(const QStyleOption* option, QPainter* painter) {
  if (Focused(option)) DrawFocusRing(painter, option->rect);
}
}  // namespace

void DrawFocusRingAfter(QStyle::ControlElement element, const QStyleOption* option, QPainter* painter) {
  if (element == QStyle::CE_PushButton || element == QStyle::CE_CheckBox || element == QStyle::CE_RadioButton)
    RingIfFocused(option, painter);
}

void DrawFocusRingAfter(QStyle::ComplexControl control, const QStyleOption* option, QPainter* painter) {
  if (control == QStyle::CC_Slider || control == QStyle::CC_ComboBox || control == QStyle::CC_ToolButton)
    RingIfFocused(option, painter);
}

void DrawFocusRingAfter(QStyle::PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                        const QWidget*) {
  if (!Focused(option)) return;
  if (element == QStyle::PE_PanelButtonBevel) {
    // The stepper's two arrows, each ringed.
    DrawFocusRing(painter, option->rect);
  } else if (element == QStyle::PE_PanelLineEdit) {
    // A combo box's own edit has no frame: the combo box draws the ring.
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    if (frame && frame->lineWidth > 0) DrawFocusRing(painter, option->rect);
  }
}

void DrawLitMark(const QStyleOption* option, QPainter* painter, const QWidget* widget) {
  if (!widget || !widget->property(LitProperty).toBool()) return;
  const QRect r = option->rect;
  const int side = std::clamp(r.height() - 10, 4, 7);
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, true);
  painter->setPen(Qt::NoPen);
  painter->setBrush(Qt::black);
  painter->drawEllipse(QRectF(r.left() + 5, r.top() + (r.height() - side) / 2.0, side, side));
  painter->restore();
}

void UseProgramStyle() {
  if (!qobject_cast<ProgramStyle*>(QApplication::style()))
    QApplication::setStyle(new ProgramStyle(QApplication::style()->name()));
}

}  // namespace ui
