// A core::ITimer backed by a QTimer on the window thread; each timeout calls the tick handler.
#pragma once

#include <QTimer>
#include <functional>

#include "core/Timer.h"

namespace ui {

class QtTimer final : public core::ITimer {
 public:
  QtTimer(const QString& name, int intervalMs) {
    timer_.setObjectName(name);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (onTick_) onTick_();
    });
  }
  void SetOnTick(std::function<void()> tick) { onTick_ = std::move(tick); }
  void Start() override { timer_.start(); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }
  QTimer& timer() { return timer_; }

 private:
  QTimer timer_;
  std::function<void()> onTick_;
};

// A core::IPauseTimer on a single-shot QTimer: the wait passes while the event loop runs on.
class QtPause final : public core::IPauseTimer {
 public:
  explicit QtPause(const QString& name) {
    timer_.setObjectName(name);
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);  // never sooner than asked: the processor needs the whole wait
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      if (onTick_) onTick_();
    });
  }
  void SetOnTick(std::function<void()> tick) { onTick_ = std::move(tick); }
  void Wait(int ms) override { timer_.start(ms); }
  void Stop() override { timer_.stop(); }
  bool IsActive() const override { return timer_.isActive(); }

 private:
  QTimer timer_;
  std::function<void()> onTick_;
};

}  // namespace ui
