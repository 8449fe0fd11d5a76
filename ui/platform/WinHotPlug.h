// Serial ports plugged in and pulled out on Windows: a message-only window registered for the
// COM-port device interface, its WM_DEVICECHANGE messages read into adapter events. The
// messages come through the thread's message queue, which the event loop pumps anyway: no
// timer. Without Qt, so that the reading of the messages is tested in the Qt-free build.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/Replug.h"

namespace ui {

// "USB Serial Port (COM3)" -> "COM3"; "" when the name holds no "(COMn)".
std::string PortOfFriendlyName(const std::string& friendlyName);
// The serial number in a USB device's interface path, "\\?\USB#VID_0403&PID_6001#A50285BI#{...}"
// -> "A50285BI"; "" for a device that is no USB one or has none (Windows then makes up an
// instance with '&' in it).
std::string SerialOfInterfacePath(const std::string& path);

// One WM_DEVICECHANGE: `event` its wParam, `broadcast` its lParam (a DEV_BROADCAST_HDR, or 0).
// A COM port's arrival or removal, told by its port (dbcp_name) or by its device interface,
// as an adapter event; nullopt for anything else. `portOf` gives the port name of a device
// interface path ("COM3"), "" when it cannot be told; an interface without one is left out.
std::optional<core::AdapterEvent> DeviceChangeEvent(std::uintptr_t event, const void* broadcast,
                                                    const std::function<std::string(const std::string&)>& portOf);

#ifdef _WIN32
class WinDeviceWatcher {
 public:
  using Handler = std::function<void(const core::AdapterEvent&)>;
  using PortLookup = std::function<std::string(const std::string& interfacePath)>;

  // `lookUp` tells the port of a device interface path; by default the device's friendly
  // name ("... (COM3)") or its PortName, through SetupAPI.
  explicit WinDeviceWatcher(Handler handler, PortLookup lookUp = {});
  ~WinDeviceWatcher();
  WinDeviceWatcher(const WinDeviceWatcher&) = delete;
  WinDeviceWatcher& operator=(const WinDeviceWatcher&) = delete;

  // Creates the window and registers it; false when Windows refused either.
  bool Start();
  // The window the notifications go to (an HWND).
  void* Window() const { return window_; }

  // What the window does with one WM_DEVICECHANGE.
  void OnDeviceChange(std::uintptr_t event, const void* broadcast);

 private:
  Handler handler_;
  PortLookup lookUp_;
  void* window_ = nullptr;
  void* notification_ = nullptr;
  // The port of each COM interface present, known since Start or since its arrival: once a
  // device is gone, Windows can no longer tell it.
  std::map<std::string, std::string> ports_;
};

// The port names of the COM interfaces present now, by interface path (upper case).
std::map<std::string, std::string> PresentComInterfaces();
// The port of a COM interface present now, through SetupAPI; "" when it cannot be told.
std::string LookUpComPort(const std::string& interfacePath);
#endif

}  // namespace ui
