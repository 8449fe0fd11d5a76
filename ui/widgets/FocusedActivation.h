// A window's activation told to the control with the focus only.
#pragma once

#include <QObject>

class QWidget;

namespace ui {

// Qt hands a window's activation and deactivation on from every widget to each of its visible
// children, which on a window of some two hundred controls costs more than the repaint that
// follows. Where the palette is the same in active and inactive windows (the controls set their
// colours for both alike), nothing but the control with the focus does anything with it (an
// edit starts its cursor blinking again): inside `window` only that control is told.
class FocusedActivation : public QObject {
 public:
  explicit FocusedActivation(QWidget* window);

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* window_;
};

}  // namespace ui
