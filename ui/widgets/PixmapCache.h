// Drawing through pixmaps kept in QPixmapCache: what a style draws often and always alike (a
// panel, a child window's title bar) is drawn once per look and then copied.
#pragma once

#include <QApplication>
#include <algorithm>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QString>
#include <QTransform>

namespace ui {

// Copies `pixmap` 1 : 1 at whole pixels over `rect` in bands of a few thousand pixels: the
// raster engine blends a larger image on its thread pool and waits for it, which costs more than
// the blend, also where the paint event's clip leaves only a sliver of it (a group box repainted
// under one slider). The pixels are those of one whole copy.
inline void DrawPixmapInBands(QPainter* painter, const QRect& rect, const QPixmap& pixmap) {
  const qreal ratio = pixmap.devicePixelRatio();
  constexpr int BandPixels = 16 * 1024;
  const int rows = std::max(1, BandPixels / std::max(1, rect.width()));
  for (int y = rect.top(); y <= rect.bottom(); y += rows) {
    const QRect band(rect.left(), y, rect.width(), std::min(rows, rect.bottom() + 1 - y));
    const QRectF source(QPointF(band.topLeft() - rect.topLeft()) * ratio, QSizeF(band.size()) * ratio);
    painter->drawPixmap(QRectF(band), pixmap, source);
  }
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
  DrawPixmapInBands(painter, rect, pixmap);
  painter->restore();
}

}  // namespace ui
