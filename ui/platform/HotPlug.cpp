// Hot-plug messages from udev or the kernel.
#include "ui/platform/HotPlug.h"

#ifdef AEC_HAVE_LIBUDEV
#include <libudev.h>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif
#ifdef _WIN32
#include "ui/platform/WinHotPlug.h"
#endif

namespace ui {

HotPlugMonitor::HotPlugMonitor(QObject* parent) : QObject(parent) {}

HotPlugMonitor::~HotPlugMonitor() { StopListening(); }

void HotPlugMonitor::StopListening() {
  notifier_.reset();
#ifdef _WIN32
  windows_.reset();
#endif
#ifdef AEC_HAVE_LIBUDEV
  if (monitor_) udev_monitor_unref(monitor_);
  if (udev_) udev_unref(udev_);
  if (kernelSocket_ >= 0) ::close(kernelSocket_);
#endif
  monitor_ = nullptr;
  udev_ = nullptr;
  kernelSocket_ = -1;
  source_ = Source::None;
}

HotPlugMonitor::Source HotPlugMonitor::Start() {
  StopListening();
#ifdef AEC_HAVE_LIBUDEV
  int fd = -1;
  // udev tells of a device once its rules have run: the node has its permissions and its
  // /dev/serial/by-id link, and the adapter's serial number is known. Without udevd (a
  // container, a minimal system) only the kernel tells.
  if (::access("/run/udev/control", F_OK) == 0 && (udev_ = udev_new()) != nullptr) {
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (monitor_ && udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr) >= 0 &&
        udev_monitor_enable_receiving(monitor_) >= 0) {
      fd = udev_monitor_get_fd(monitor_);
      source_ = Source::Udev;
    } else {
      StopListening();
    }
  }
  if (source_ == Source::None) {
    kernelSocket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1;  // the kernel's uevent group
    if (kernelSocket_ >= 0 && ::bind(kernelSocket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      fd = kernelSocket_;
      source_ = Source::Kernel;
    } else {
      StopListening();
    }
  }
  if (fd >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &HotPlugMonitor::OnReadable);
  }
#endif
#ifdef _WIN32
  windows_ = std::make_unique<WinDeviceWatcher>([this](const core::AdapterEvent& adapter) { Tell(adapter); });
  if (windows_->Start())
    source_ = Source::Windows;
  else
    windows_.reset();
#endif
  return source_;
}

void HotPlugMonitor::OnReadable() {
#ifdef AEC_HAVE_LIBUDEV
  if (source_ == Source::Udev) {
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
      std::map<std::string, std::string> properties;
      for (udev_list_entry* e = udev_device_get_properties_list_entry(device); e; e = udev_list_entry_get_next(e))
        properties.emplace(udev_list_entry_get_name(e), udev_list_entry_get_value(e) ? udev_list_entry_get_value(e) : "");
      udev_device_unref(device);
      Handle(properties);
    }
  } else if (source_ == Source::Kernel) {
    char buffer[8192];
    for (;;) {
      sockaddr_nl sender{};
      socklen_t length = sizeof sender;
      const ssize_t n = ::recvfrom(kernelSocket_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
      if (n <= 0) break;
      // Only the kernel's own word: a program may send to the group too (udevd does, in its
      // own form) and must not make the link connect somewhere.
      if (sender.nl_pid != 0) continue;
      Inject(buffer, static_cast<std::size_t>(n));
    }
  }
#endif
}

void HotPlugMonitor::Inject(const char* bytes, std::size_t count) { Handle(core::ParseUevent(bytes, count)); }

void HotPlugMonitor::Handle(const std::map<std::string, std::string>& properties) {
  const auto event = core::SerialAdapterEvent(properties);
  if (event) Tell(*event);
}

void HotPlugMonitor::Tell(const core::AdapterEvent& adapter) {
  if (adapter.added)
    emit AdapterAdded(adapter);
  else
    emit AdapterRemoved(adapter);
}

}  // namespace ui
