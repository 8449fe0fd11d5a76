// A delayed step that holds back only the input that could overtake it.
#include "ui/widgets/DelayedStep.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace ui {

DelayedStep::DelayedStep() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);  // never sooner than asked
  connect(&timer_, &QTimer::timeout, this, [this] { Run(); });
}

DelayedStep::~DelayedStep() {
  // The application's event filter is in place only while a step is pending. A step still pending
  // here is dropped without being run.
  if (Pending()) QCoreApplication::instance()->removeEventFilter(this);
}

void DelayedStep::Start(int ms, std::function<void()> step) {
  if (Pending()) Finish();
  ms_ = ms;
  step_ = std::move(step);
  since_.start();
  QCoreApplication::instance()->installEventFilter(this);
  timer_.start(ms);
}

void DelayedStep::Finish() {
  if (!Pending()) return;
  const qint64 left = ms_ - since_.elapsed();
  if (left > 0) QThread::msleep(static_cast<unsigned long>(left) + 1);  // whole milliseconds, rounded up
  Run();
}

void DelayedStep::Run() {
  // Finish can get here before the timeout; a timer left running would call Run a second time.
  timer_.stop();
  QCoreApplication::instance()->removeEventFilter(this);
  // Moved out and cleared before the call, so that Pending() is already false inside the step and
  // the step may itself call Start. The explicit null is needed because a moved-from std::function
  // need not be empty.
  std::function<void()> step = std::move(step_);
  step_ = nullptr;
  if (step) step();
}

bool DelayedStep::eventFilter(QObject*, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    // Comes ahead of the key press, so a key that triggers a shortcut waits too.
    case QEvent::ShortcutOverride:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
      Finish();
      break;
    default:
      break;
  }
  return false;
}

}  // namespace ui
