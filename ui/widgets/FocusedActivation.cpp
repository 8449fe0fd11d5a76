#include "ui/widgets/FocusedActivation.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPalette>
#include <QWidget>

namespace ui {

FocusedActivation::FocusedActivation(QWidget* window) : QObject(window), window_(window) {
  window->installEventFilter(this);
}

bool FocusedActivation::eventFilter(QObject* watched, QEvent* event) {
  if (watched != window_ || (event->type() != QEvent::WindowActivate && event->type() != QEvent::WindowDeactivate))
    return false;
  // A look that changes with the activation is repainted by each widget itself: all are told.
  if (!window_->palette().isEqual(QPalette::Active, QPalette::Inactive)) return false;
  QWidget* focus = window_->focusWidget();
  if (focus && focus != window_ && focus->isVisible() && window_->isAncestorOf(focus))
    QCoreApplication::sendEvent(focus, event);
  return true;
}

}  // namespace ui
