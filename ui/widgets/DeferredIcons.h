// Icons made when they are first drawn or asked about instead of when they are handed out. The
// frame's menu bar and every child window ask for icons that are seen only in rare places (the
// menu bar's overflow button, a child window's system menu), and the first icon read from a file
// makes Qt load every image-format plugin: at start that was a tenth of the time to the first
// window.
#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <functional>
#include <optional>

namespace ui {

// Stands for the icon `make` returns, and calls `make` at the first use. Where the icon is known
// to be there, the question whether it is (every window's icon is asked that) makes nothing; the
// `ready` images answer for their own sizes (normal and off) without making it.
class DeferredIconEngine : public QIconEngine {
 public:
  explicit DeferredIconEngine(std::function<QIcon()> make, bool knownNotNull = false, QList<QImage> ready = {})
      : make_(std::move(make)), knownNotNull_(knownNotNull), ready_(std::move(ready)) {}

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override;
  void addPixmap(const QPixmap& pixmap, QIcon::Mode mode, QIcon::State state) override;
  void addFile(const QString& fileName, const QSize& size, QIcon::Mode mode, QIcon::State state) override;
  QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override;
  QString iconName() override;
  bool isNull() override;
  QString key() const override { return QStringLiteral("DeferredIconEngine"); }
  QIconEngine* clone() const override { return new DeferredIconEngine(*this); }

 private:
  QIcon& Icon();
  const QImage* Ready(const QSize& size, QIcon::Mode mode, QIcon::State state) const;

  std::function<QIcon()> make_;
  bool knownNotNull_;
  QList<QImage> ready_;
  std::optional<QIcon> icon_;
};

inline QIcon DeferredIcon(std::function<QIcon()> make, bool knownNotNull = false, QList<QImage> ready = {}) {
  return QIcon(new DeferredIconEngine(std::move(make), knownNotNull, std::move(ready)));
}

// A PNG file read as one, without asking the image-format plugins (which loads them all).
QImage ReadPng(const QString& path);

}  // namespace ui
