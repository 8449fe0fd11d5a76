// A switchable periodic timer as the link logic sees it. The windows back it with a QTimer;
// tests and tools use ManualTimer and call the tick handlers themselves.
#pragma once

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

}  // namespace core
