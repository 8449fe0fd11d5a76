// A switchable periodic timer as the link logic sees it. The windows back it with a QTimer;
// tests and tools use ManualTimer and call the tick handlers themselves.
#pragma once

#include <functional>
#include <utility>

namespace core {

class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual void Start() = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

class ManualTimer final : public ITimer {
 public:
  void Start() override { active_ = true; }
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }

 private:
  bool active_ = false;
};

// A one-shot wait: `ms` after Wait its owner's tick handler runs once, unless Stop came first.
// The link waits with it where it must give a port or the processor a moment, without holding
// the thread.
class IPauseTimer {
 public:
  virtual ~IPauseTimer() = default;
  virtual void Wait(int ms) = 0;
  virtual void Stop() = 0;
  virtual bool IsActive() const = 0;
};

// For tests and tools: the wait runs while Wait is called. `wait` is told the time (a program
// whose thread may block sleeps there, a test writes it down), then `tick` runs at once.
class InlinePause final : public IPauseTimer {
 public:
  InlinePause() = default;
  InlinePause(std::function<void(int ms)> wait, std::function<void()> tick)
      : wait_(std::move(wait)), tick_(std::move(tick)) {}
  void SetWait(std::function<void(int ms)> wait) { wait_ = std::move(wait); }
  void SetOnTick(std::function<void()> tick) { tick_ = std::move(tick); }
  void Wait(int ms) override {
    if (wait_) wait_(ms);
    if (tick_) tick_();
  }
  void Stop() override {}
  bool IsActive() const override { return false; }

 private:
  std::function<void(int)> wait_;
  std::function<void()> tick_;
};

// For tests: the wait stays pending until the test ticks it; the last wait asked is kept.
class ManualPause final : public IPauseTimer {
 public:
  void Wait(int ms) override {
    active_ = true;
    lastWait = ms;
  }
  void Stop() override { active_ = false; }
  bool IsActive() const override { return active_; }
  int lastWait = 0;

 private:
  bool active_ = false;
};

}  // namespace core
