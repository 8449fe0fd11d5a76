#include "ui/widgets/DeferredIcons.h"

#include <QApplication>
#include <QImageReader>
#include <QPainter>

namespace ui {

namespace {

// QIcon asks its engine for a pixmap of `size` = logical size × scale; the logical size that gives
// `size` again, so that the made icon is asked for exactly the same pixmap.
std::optional<QSize> LogicalSize(const QSize& size, qreal scale) {
  const auto one = [scale](int device) -> std::optional<int> {
    const int guess = qRound(device / scale);
    for (int logical : {guess, guess - 1, guess + 1})
      if (logical >= 0 && qRound(logical * scale) == device) return logical;
    return std::nullopt;
  };
  const std::optional<int> w = one(size.width()), h = one(size.height());
  if (!w || !h) return std::nullopt;
  return QSize(*w, *h);
}
}  // namespace

const QImage* DeferredIconEngine::Ready(const QSize& size, QIcon::Mode mode, QIcon::State state) const {
  if (mode != QIcon::Normal || state != QIcon::Off) return nullptr;
  for (const QImage& image : ready_)
    if (image.size() == size) return &image;
  return nullptr;
}

QIcon& DeferredIconEngine::Icon() {
  if (!icon_) icon_ = make_ ? make_() : QIcon();
  return *icon_;
}

// As Qt's own engines paint: the pixmap for the rectangle's size in device pixels. (Handing the
// rectangle to the icon's own paint would fit it again, smaller where the icon is not square.)
void DeferredIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) {
  const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : qApp->devicePixelRatio();
  painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
}

QSize DeferredIconEngine::actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  if (Ready(size, mode, state)) return size;
  return Icon().actualSize(size, mode, state);
}

QPixmap DeferredIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
  if (const QImage* ready = Ready(size, mode, state)) return QPixmap::fromImage(*ready);
  return Icon().pixmap(size, 1.0, mode, state);
}

QPixmap DeferredIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) {
  if (const QImage* ready = Ready(size, mode, state)) return QPixmap::fromImage(*ready);
  if (scale > 1.0)
    if (const std::optional<QSize> logical = LogicalSize(size, scale))
      return Icon().pixmap(*logical, scale, mode, state);
  return pixmap(size, mode, state);
}

void DeferredIconEngine::addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) {
  Icon().addPixmap(pixmap, mode, state);
}

void DeferredIconEngine::addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) {
  Icon().addFile(fileName, size, mode, state);
}

QList<QSize> DeferredIconEngine::availableSizes(QIcon::Mode mode, QIcon::State state) {
  return Icon().availableSizes(mode, state);
}

QString DeferredIconEngine::iconName() { return Icon().name(); }

bool DeferredIconEngine::isNull() { return icon_ || !knownNotNull_ ? Icon().isNull() : false; }

QImage ReadPng(const QString& path) {
  QImageReader reader(path, "png");
  reader.setAutoDetectImageFormat(false);
  return reader.read();
}

}  // namespace ui
