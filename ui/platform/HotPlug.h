// Serial adapters plugged in and pulled out, as the system announces them: udev's monitor
// where udevd runs, else the kernel's uevents, read when the socket has a message (a
// QSocketNotifier; no timer). On Windows the device-change messages of COM ports
// (WinHotPlug.h). Elsewhere it reports nothing yet.
#pragma once

#include <QObject>
#include <QSocketNotifier>

#include <memory>

#include "core/Replug.h"

struct udev;
struct udev_monitor;

namespace ui {

class WinDeviceWatcher;

class HotPlugMonitor : public QObject {
  Q_OBJECT

 public:
  enum class Source { None, Udev, Kernel, Windows };

  explicit HotPlugMonitor(QObject* parent = nullptr);
  ~HotPlugMonitor() override;

  // Starts listening; returns the source it listens to (None when neither can be opened).
  Source Start();
  Source source() const { return source_; }

  // Reads one message in the kernel's form ("ACTION@DEVPATH", then NUL-separated pairs) as
  // if it had come from the system: what the monitor's own socket hands over goes here too.
  void Inject(const char* bytes, std::size_t count);

 signals:
  void AdapterAdded(const core::AdapterEvent& adapter);
  void AdapterRemoved(const core::AdapterEvent& adapter);

 private:
  void OnReadable();
  void Handle(const std::map<std::string, std::string>& properties);
  void Tell(const core::AdapterEvent& adapter);
  void StopListening();

  Source source_ = Source::None;
  int kernelSocket_ = -1;
  udev* udev_ = nullptr;
  udev_monitor* monitor_ = nullptr;
  std::unique_ptr<QSocketNotifier> notifier_;
#ifdef _WIN32
  std::unique_ptr<WinDeviceWatcher> windows_;
#endif
};

}  // namespace ui
