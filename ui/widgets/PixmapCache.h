// Drawing through pixmaps kept in QPixmapCache: what a style draws often and always alike (a
// panel, a child window's title bar) is drawn once per look and then copied.
#pragma once

#include <QApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>
#include <QTransform>

namespace ui {

// Copies `pixmap` 1 : 1 at whole pixels over `rect`, as far as the painter's clip and the paint
// event's region reach into it: the raster engine blends a tall image on its thread pool and
// waits for it, which costs more than the blend where only a sliver of it shows (a group box
// repainted under one slider). The pixels are those of one whole copy.
inline void DrawPixmapClipped(QPainter* painter, const QRect& rect, const QPixmap& pixmap) {
  QRect shown = rect;
  if (QPaintEngine* engine = painter->paintEngine(); engine && !engine->systemClip().isEmpty())
    shown &= painter->deviceTransform().inverted().mapRect(QRectF(engine->systemClip().boundingRect())).toAlignedRect();
  if (painter->hasClipping()) shown &= painter->clipBoundingRect().toAlignedRect();
  if (shown.isEmpty()) return;
  const qreal ratio = pixmap.devicePixelRatio();
  painter->drawPixmap(QRectF(shown), pixmap,
                      QRectF(QPointF(shown.topLeft() - rect.topLeft()) * ratio, QSizeF(shown.size()) * ratio));
}

// Draws `draw` through a pixmap of rect's size kept under `key`, or directly where a pixmap would
// not look the same (a rotated or scaled painter) or would be too large to keep. The pixmap's
// painter has the painter's font, so that text comes out the same.
template <class Draw>
void DrawCached(QPainter* painter, const QRect& rect, QString key, Draw draw) {
  if (rect.isEmpty() || rect.width() * rect.height() > 1100 * 320 ||
      painter->transform().type() > QTransform::TxTranslate) {
    draw(painter);
    return;
  }
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : qApp->devicePixelRatio();
  key += QLatin1Char('@') + QString::number(ratio) + QLatin1Char('/') + QString::number(rect.width()) +
         QLatin1Char('x') + QString::number(rect.height());
  QPixmap pixmap;
  if (!QPixmapCache::find(key, &pixmap)) {
    pixmap = QPixmap((QSizeF(rect.size()) * ratio).toSize());
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter cachePainter(&pixmap);
    cachePainter.setFont(painter->font());
    cachePainter.translate(-rect.topLeft());
    draw(&cachePainter);
    cachePainter.end();
    QPixmapCache::insert(key, pixmap);
  }
  // A 1 : 1 copy at a whole-pixel offset: smoothing changes no pixel of it, but with the hint on
  // the copy takes the general fill path, which hands tall images to a thread pool and waits.
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  DrawPixmapClipped(painter, rect, pixmap);
  painter->restore();
}

}  // namespace ui
