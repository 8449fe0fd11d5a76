// COM ports coming and going, from Windows' device-change messages.
#include "ui/platform/WinHotPlug.h"

#include <windows.h>
#include <dbt.h>
#include <setupapi.h>

#include <algorithm>
#include <cctype>
#include <cwchar>
#include <vector>

namespace ui {

namespace {

// GUID_DEVINTERFACE_COMPORT: the interface every COM port's driver registers.
constexpr GUID ComPortInterface = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

// UTF-16 to UTF-8 in two passes: the first call only measures, the second fills. The length is
// passed explicitly, so no terminating NUL is needed or counted; zero is handled first because the
// API treats it as an error.
std::string Narrow(const wchar_t* text, std::size_t length) {
  if (length == 0) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(n, 0)), '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), out.data(), n, nullptr, nullptr);
  return out;
}

std::wstring Widen(const std::string& text) {
  if (text.empty()) return {};
  const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<std::size_t>(std::max(n, 0)), L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

// A name held in a broadcast of `size` bytes from `name` on: up to its NUL or the end.
std::string NameIn(const void* broadcast, const wchar_t* name, DWORD size) {
  const auto* begin = reinterpret_cast<const char*>(broadcast);
  const auto* at = reinterpret_cast<const char*>(name);
  // The name must start inside the broadcast, or the unsigned subtraction below would wrap round
  // to a huge size.
  if (at < begin || static_cast<std::size_t>(at - begin) >= size) return {};
  // Bytes left, counted in whole characters: a name at offset 12 of a 22-byte broadcast has room
  // for (22 - 12) / 2 = 5, just "COM3" and its NUL.
  const std::size_t room = (size - static_cast<std::size_t>(at - begin)) / sizeof(wchar_t);
  return Narrow(name, std::find(name, name + room, L'\0') - name);
}

// Interface paths name the same device in upper or lower case.
std::string Upper(std::string text) {
  // The cast to unsigned char matters: toupper is undefined for the negative values that UTF-8
  // bytes can have as plain char.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

LRESULT CALLBACK WatcherProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DEVICECHANGE) {
    // The pointer is null until Start has stored it, so a message that comes while the window is
    // being created finds no watcher.
    if (auto* watcher = reinterpret_cast<WinDeviceWatcher*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
      watcher->OnDeviceChange(static_cast<std::uintptr_t>(wParam), reinterpret_cast<const void*>(lParam));
    return TRUE;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

// The port of a device of `set`: its friendly name's "(COMn)", else its PortName value.
std::string PortOfDevice(HDEVINFO set, SP_DEVINFO_DATA& device) {
  wchar_t name[256] = {};
  DWORD type = 0;
  // The size given is one character short of the buffer, so the zeroed last character still ends a
  // registry string stored without its NUL. A name too long for the buffer makes the call fail,
  // and PortName is tried instead.
  if (SetupDiGetDeviceRegistryPropertyW(set, &device, SPDRP_FRIENDLYNAME, &type, reinterpret_cast<BYTE*>(name),
                                        sizeof name - sizeof(wchar_t), nullptr) &&
      type == REG_SZ) {
    const std::string port = PortOfFriendlyName(Narrow(name, wcsnlen(name, 255)));
    if (!port.empty()) return port;
  }
  std::string port;
  const HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key != INVALID_HANDLE_VALUE) {
    wchar_t value[64] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      port = Narrow(value, wcsnlen(value, 63));
    RegCloseKey(key);
  }
  return port;
}

// The interface's path and its device.
bool InterfaceDetail(HDEVINFO set, SP_DEVICE_INTERFACE_DATA& iface, std::string& path, SP_DEVINFO_DATA& device) {
  DWORD needed = 0;
  // This call is expected to fail for want of a buffer; it is made only to learn the size needed.
  SetupDiGetDeviceInterfaceDetailW(set, &iface, nullptr, 0, &needed, nullptr);
  if (needed < sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W)) return false;
  std::vector<std::uint8_t> buffer(needed);
  auto* detail = reinterpret_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(buffer.data());
  // The API wants the size of the fixed structure here, not that of the whole buffer, and refuses
  // the call otherwise.
  detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
  device = {};
  device.cbSize = sizeof device;
  if (!SetupDiGetDeviceInterfaceDetailW(set, &iface, detail, needed, nullptr, &device)) return false;
  const std::size_t room = (needed - offsetof(SP_DEVICE_INTERFACE_DETAIL_DATA_W, DevicePath)) / sizeof(wchar_t);
  path = Narrow(detail->DevicePath, wcsnlen(detail->DevicePath, room));
  return true;
}

}  // namespace

// Searches from the right and steps left past each "(COM" that is not followed by digits and a
// bracket. In "Box (COM7) (COMx)" the last one fails at 'x', and the one before gives "COM7". A
// match at position 0 ends the search, as open - 1 would wrap round.
std::string PortOfFriendlyName(const std::string& friendlyName) {
  // The last "(COMn)": a device's own name may hold brackets too.
  for (std::size_t open = friendlyName.rfind("(COM"); open != std::string::npos;
       open = open == 0 ? std::string::npos : friendlyName.rfind("(COM", open - 1)) {
    std::size_t end = open + 4;
    while (end < friendlyName.size() && std::isdigit(static_cast<unsigned char>(friendlyName[end]))) ++end;
    // At least one digit is required, so "(COM)" is no port.
    if (end > open + 4 && end < friendlyName.size() && friendlyName[end] == ')')
      return friendlyName.substr(open + 1, end - open - 1);
  }
  return {};
}

// Only the search for the bus uses the upper-case copy; it has the same length, so its positions
// hold in the original, from which the serial is cut with its case kept. In the example below the
// bus is at 4, the id at 8, the '#' signs at 25 and 34, and the 8 characters from 26 on are the
// serial.
std::string SerialOfInterfacePath(const std::string& path) {
  // \\?\USB#VID_0403&PID_6001#A50285BI#{86e0d1e0-...}: bus, hardware id, instance, class.
  const std::string upper = Upper(path);
  const std::size_t bus = upper.find("USB#");
  // "USB#" must begin the path or follow a backslash, so a longer bus name that merely ends in
  // "USB" does not count.
  if (bus == std::string::npos || (bus != 0 && upper[bus - 1] != '\\')) return {};
  const std::size_t id = bus + 4;
  const std::size_t instance = path.find('#', id);
  if (instance == std::string::npos) return {};
  const std::size_t end = path.find('#', instance + 1);
  if (end == std::string::npos) return {};
  const std::string serial = path.substr(instance + 1, end - instance - 1);
  return serial.find('&') == std::string::npos ? serial : std::string();
}

std::optional<core::AdapterEvent> DeviceChangeEvent(std::uintptr_t event, const void* broadcast,
                                                    const std::function<std::string(const std::string&)>& portOf) {
  if ((event != DBT_DEVICEARRIVAL && event != DBT_DEVICEREMOVECOMPLETE) || broadcast == nullptr) return std::nullopt;
  const auto* header = static_cast<const DEV_BROADCAST_HDR*>(broadcast);
  core::AdapterEvent adapter;
  adapter.added = event == DBT_DEVICEARRIVAL;
  // The type and the size are both checked before the cast, so the larger structure is never read
  // out of a shorter broadcast.
  if (header->dbch_devicetype == DBT_DEVTYP_PORT && header->dbch_size >= sizeof(DEV_BROADCAST_PORT_W)) {
    const auto* port = static_cast<const DEV_BROADCAST_PORT_W*>(broadcast);
    adapter.device = NameIn(broadcast, port->dbcp_name, header->dbch_size);
    // LPT ports come this way too.
    if (Upper(adapter.device).rfind("COM", 0) != 0) return std::nullopt;
    return adapter;
  }
  if (header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE &&
      header->dbch_size >= sizeof(DEV_BROADCAST_DEVICEINTERFACE_W)) {
    const auto* iface = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(broadcast);
    if (!IsEqualGUID(iface->dbcc_classguid, ComPortInterface)) return std::nullopt;
    // Upper case makes this path the same key as those of PresentComInterfaces, whichever case the
    // message used.
    const std::string path = Upper(NameIn(broadcast, iface->dbcc_name, header->dbch_size));
    if (path.empty()) return std::nullopt;
    adapter.device = portOf(path);
    if (adapter.device.empty()) return std::nullopt;
    adapter.serial = SerialOfInterfacePath(path);
    adapter.links = {path};
    return adapter;
  }
  return std::nullopt;
}

std::map<std::string, std::string> PresentComInterfaces() {
  std::map<std::string, std::string> ports;
  const HDEVINFO set = SetupDiGetClassDevsW(&ComPortInterface, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE);
  if (set == INVALID_HANDLE_VALUE) return ports;
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  // The index runs until the enumeration fails, which is how it reports its end; an interface that
  // cannot be read is skipped and the rest still count.
  for (DWORD i = 0; SetupDiEnumDeviceInterfaces(set, nullptr, &ComPortInterface, i, &iface); ++i) {
    std::string path;
    SP_DEVINFO_DATA device{};
    if (!InterfaceDetail(set, iface, path, device)) continue;
    if (const std::string port = PortOfDevice(set, device); !port.empty()) ports[Upper(path)] = port;
  }
  SetupDiDestroyDeviceInfoList(set);
  return ports;
}

// Opens just the one interface in an empty device set, which spares enumerating all ports. The set
// is released whether or not the interface could be opened.
std::string LookUpComPort(const std::string& interfacePath) {
  const HDEVINFO set = SetupDiCreateDeviceInfoList(nullptr, nullptr);
  if (set == INVALID_HANDLE_VALUE) return {};
  std::string port;
  SP_DEVICE_INTERFACE_DATA iface{};
  iface.cbSize = sizeof iface;
  std::string path;
  SP_DEVINFO_DATA device{};
  if (SetupDiOpenDeviceInterfaceW(set, Widen(interfacePath).c_str(), 0, &iface) &&
      InterfaceDetail(set, iface, path, device))
    port = PortOfDevice(set, device);
  SetupDiDestroyDeviceInfoList(set);
  return port;
}

// Without a lookUp the SetupAPI one is used; a test can pass its own and needs no real device. The
// handler is called unconditionally, so it must not be empty.
WinDeviceWatcher::WinDeviceWatcher(Handler handler, PortLookup lookUp)
    : handler_(std::move(handler)), lookUp_(lookUp ? std::move(lookUp) : PortLookup(LookUpComPort)) {}

// The registration goes before the window it points to. Windows lets only the creating thread
// destroy a window, so the watcher must end on the thread that called Start.
WinDeviceWatcher::~WinDeviceWatcher() {
  if (notification_) UnregisterDeviceNotification(static_cast<HDEVNOTIFY>(notification_));
  if (window_) DestroyWindow(static_cast<HWND>(window_));
}

bool WinDeviceWatcher::Start() {
  if (window_) return true;
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  static const wchar_t* const ClassName = L"DS521DeviceWatcher";
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WatcherProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = ClassName;
  // The class outlives a watcher, so a second one in the same process finds it registered already;
  // that is no failure.
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  // A message-only window: never shown, and no broadcast reaches it; only what it registers for.
  const HWND window = CreateWindowExW(0, ClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
  if (!window) return false;
  // The window holds the bare address of this object, which must therefore stay in place as long
  // as the window exists.
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  window_ = window;
  DEV_BROADCAST_DEVICEINTERFACE_W filter{};
  filter.dbcc_size = sizeof filter;
  filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  filter.dbcc_classguid = ComPortInterface;
  notification_ = RegisterDeviceNotificationW(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
  if (!notification_) {
    // Undone completely, so that window_ is null again and a later Start tries afresh instead of
    // reporting success.
    DestroyWindow(window);
    window_ = nullptr;
    return false;
  }
  // Taken after registering: a port that arrives in between still sends its message, while the
  // other order would miss it.
  ports_ = PresentComInterfaces();
  return true;
}

// Turns one message into an event for the handler and keeps ports_ in step. A port pulled out is
// named from the map: if its path was stored as "COM3", the removal reports "COM3" without asking
// Windows. On arrival the lookup comes first, as the number may have changed, and the stored name
// serves only when the lookup gives nothing.
void WinDeviceWatcher::OnDeviceChange(std::uintptr_t event, const void* broadcast) {
  const auto adapter = DeviceChangeEvent(event, broadcast, [&](const std::string& path) {
    const auto known = ports_.find(path);
    // A device gone is no longer known to Windows: what it was called since it came counts.
    if (event == DBT_DEVICEREMOVECOMPLETE && known != ports_.end()) return known->second;
    const std::string port = lookUp_(path);
    return port.empty() && known != ports_.end() ? known->second : port;
  });
  if (!adapter) return;
  // Arrived: kept for the day it goes; gone: forgotten.
  if (!adapter->links.empty()) {
    if (adapter->added)
      ports_[adapter->links.front()] = adapter->device;
    else
      ports_.erase(adapter->links.front());
  }
  // Called last, when the map already reflects the change. An event read from a port message has
  // no links and reaches the handler without touching the map.
  handler_(*adapter);
}

}  // namespace ui
