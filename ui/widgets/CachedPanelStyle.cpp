// Panels painted into pixmaps keyed by everything they are drawn from, so that a page of a
// hundred edits and buttons costs a hundred copies instead of a hundred antialiased outlines.
#include "ui/widgets/CachedPanelStyle.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOption>

#include "ui/widgets/PixmapCache.h"
#include "ui/widgets/ProgramStyle.h"

namespace ui {

namespace {

bool Cacheable(QStyle::PrimitiveElement element) {
  switch (element) {
    case QStyle::PE_PanelLineEdit:
    case QStyle::PE_PanelButtonCommand:
    case QStyle::PE_IndicatorCheckBox:
    case QStyle::PE_IndicatorRadioButton:
    case QStyle::PE_FrameGroupBox:
    case QStyle::PE_FrameTabWidget: return true;
    default: return false;
  }
}

QString OptionKey(const QStyleOption* option) {
  return QString::number(int(option->state)) + QLatin1Char('-') + QString::number(option->palette.cacheKey()) +
         QLatin1Char('-') + QString::number(int(option->direction));
}

}  // namespace

CachedPanelStyle* CachedPanelStyle::Shared() {
  static CachedPanelStyle* style = [] {
    auto* s = new CachedPanelStyle;
    s->setParent(qApp);
    return s;
  }();
  return style;
}

void CachedPanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                     const QWidget* widget) const {
  if (!Cacheable(element)) {
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    DrawFocusRingAfter(element, option, painter, widget);
    return;
  }
  int lineWidth = 0;
  if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) lineWidth = frame->lineWidth;
  const QString key = QStringLiteral("aec-pe%1-%2-").arg(int(element)).arg(lineWidth) + OptionKey(option);
  DrawCached(painter, option->rect, key, [&](QPainter* p) { QProxyStyle::drawPrimitive(element, option, p, widget); });
  DrawFocusRingAfter(element, option, painter, widget);
}

void CachedPanelStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                   const QWidget* widget) const {
  QProxyStyle::drawControl(element, option, painter, widget);
  if (element == CE_PushButton) DrawLitMark(option, painter, widget);
  DrawFocusRingAfter(element, option, painter);
}

// The slider's groove and handle are copies of kept pixmaps at whole-pixel offsets too: without
// smoothing they look the same and stay plain blends (a page holds dozens of sliders).
void CachedPanelStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                          const QWidget* widget) const {
  if (control != CC_Slider || painter->transform().type() > QTransform::TxTranslate) {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    DrawFocusRingAfter(control, option, painter);
    return;
  }
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  QProxyStyle::drawComplexControl(control, option, painter, widget);
  painter->restore();
  DrawFocusRingAfter(control, option, painter);
}

}  // namespace ui
