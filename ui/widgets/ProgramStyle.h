// The application's style: the platform's own, with what it makes or draws at the first window
// arranged so that the first window comes up sooner and looks the same.
#pragma once

#include <QProxyStyle>

namespace ui {

class ProgramStyle : public QProxyStyle {
  Q_OBJECT

 public:
  explicit ProgramStyle(const QString& baseKey = {}) : QProxyStyle(baseKey) {}
  // Standard icons are handed out deferred (see DeferredIcons.h).
  QIcon standardIcon(StandardPixmap icon, const QStyleOption* option = nullptr,
                     const QWidget* widget = nullptr) const override;
  // A progress bar's groove is drawn in strips: its antialiased outline is a run of one-pixel
  // spans, and Qt 6.4 hands a run of more than 96 to its paint thread pool and waits, which at
  // the first window means starting the pool's threads. The strips cover every pixel once.
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;

  // Standard icons made so far through any program style: what the start-up test watches.
  static int IconsMade();
};

// Makes a ProgramStyle the application's style, over the style the application had (the
// platform's, or one chosen with -style), unless it is one already; the program, its tests and its
// benchmarks all run with it.
void UseProgramStyle();

}  // namespace ui
