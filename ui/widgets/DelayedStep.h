// A step that must wait a moment (the processor needs a pause between two values) without
// freezing the window meanwhile.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <functional>

namespace ui {

// Runs a step `ms` after Start. Until then the window goes on painting, and timers and the
// serial port go on; only input that could act (a press, a key, the wheel) waits for the step:
// it first waits out what is left of the delay and runs the step, so that everything happens
// in the order a blocking pause would have given.
class DelayedStep : public QObject {
 public:
  DelayedStep();
  ~DelayedStep() override;

  // A step still pending runs first, after the rest of its own delay.
  void Start(int ms, std::function<void()> step);
  bool Pending() const { return static_cast<bool>(step_); }
  // Waits out the rest of the delay (blocking) and runs the pending step.
  void Finish();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Run();
  QTimer timer_;
  QElapsedTimer since_;
  int ms_ = 0;
  std::function<void()> step_;
};

}  // namespace ui
