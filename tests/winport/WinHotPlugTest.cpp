// Windows' device-change messages read into adapter events: a port's broadcast and a COM
// interface's, what is no COM port left out, and the message-only window that receives them
// knowing a gone device's port from its arrival. The system's own notifications cannot be made
// here: the messages are built as Windows builds them and sent to the window.
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/WinHotPlug.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The class GUID that FtdiPath carries in its braces. InterfaceBroadcast stamps it by default, so
// only a case about another class passes its own.
constexpr GUID ComPorts = {0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
constexpr GUID Volumes = {0x53F5630D, 0xB6BF, 0x11D0, {0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B}};
const std::wstring FtdiPath = L"\\\\?\\USB#VID_0403&PID_6001#A50285BI#{86e0d1e0-8089-11d0-9ce4-08003e301f73}";
// FtdiPath with the hexadecimal letters of its GUID in capitals. The lookups below answer to this
// spelling alone, so a path handed over as it came in the broadcast would find no port.
const std::string FtdiPathUpper = "\\\\?\\USB#VID_0403&PID_6001#A50285BI#{86E0D1E0-8089-11D0-9CE4-08003E301F73}";

// A broadcast of `Struct` whose name field at `nameOffset` holds `name` and its NUL.
template <typename Struct>
Bytes Broadcast(DWORD type, std::size_t nameOffset, const std::wstring& name) {
  // The Win32 structs declare the name as an array of one character, so the block grows with the
  // text: for COM12 the name starts at byte 12 and takes 6 * 2 bytes, 24 in all. The larger of the
  // two sizes keeps an empty name from making a block smaller than the struct. The vector starts
  // zeroed, so reserved fields are 0.
  Bytes bytes(std::max(sizeof(Struct), nameOffset + (name.size() + 1) * sizeof(wchar_t)));
  // Port and interface broadcasts both begin with the fields of DEV_BROADCAST_HDR, so size and
  // kind can be set without knowing which of them Struct is.
  auto* header = reinterpret_cast<DEV_BROADCAST_HDR*>(bytes.data());
  header->dbch_size = static_cast<DWORD>(bytes.size());
  header->dbch_devicetype = type;
  std::memcpy(bytes.data() + nameOffset, name.c_str(), (name.size() + 1) * sizeof(wchar_t));
  return bytes;
}
Bytes PortBroadcast(const std::wstring& name) {
  return Broadcast<DEV_BROADCAST_PORT_W>(DBT_DEVTYP_PORT, offsetof(DEV_BROADCAST_PORT_W, dbcp_name), name);
}
Bytes InterfaceBroadcast(const std::wstring& path, const GUID& interfaceClass = ComPorts) {
  Bytes bytes = Broadcast<DEV_BROADCAST_DEVICEINTERFACE_W>(DBT_DEVTYP_DEVICEINTERFACE,
                                                            offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name), path);
  // The class lies between the common header and the name, in this kind of broadcast only, so it
  // is filled in after the template has built the rest.
  reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(bytes.data())->dbcc_classguid = interfaceClass;
  return bytes;
}

TEST(WinHotPlug, DeviceChangeMessagesBecomeAdapterEvents) {
  // Takes the place of the system's lookup from interface path to port; an empty string means that
  // no port is known for the path.
  const auto portOf = [](const std::string& path) { return path == FtdiPathUpper ? std::string("COM3") : std::string(); };
  Bytes cut = PortBroadcast(L"COM4");
  // The bytes of the name are still in memory, but the stated size now covers the header alone.
  // The message has to be judged by dbch_size.
  reinterpret_cast<DEV_BROADCAST_HDR*>(cut.data())->dbch_size = sizeof(DEV_BROADCAST_HDR);
  struct Case {
    const char* what;
    WPARAM event;
    Bytes broadcast;  // empty: lParam 0
    std::optional<core::AdapterEvent> expected;
  };
  // A port broadcast names its port itself, so it yields neither serial number nor links. An
  // interface broadcast names only a path: the port comes from portOf, the serial number from the
  // path's third part.
  const std::vector<Case> cases{
      {"a port arrives", DBT_DEVICEARRIVAL, PortBroadcast(L"COM12"), core::AdapterEvent{true, "COM12", "", {}}},
      {"a port is removed", DBT_DEVICEREMOVECOMPLETE, PortBroadcast(L"COM12"), core::AdapterEvent{false, "COM12", "", {}}},
      {"a printer port", DBT_DEVICEARRIVAL, PortBroadcast(L"LPT1"), std::nullopt},
      {"a COM interface arrives, its serial number in its path", DBT_DEVICEARRIVAL, InterfaceBroadcast(FtdiPath),
       core::AdapterEvent{true, "COM3", "A50285BI", {FtdiPathUpper}}},
      {"the same removed", DBT_DEVICEREMOVECOMPLETE, InterfaceBroadcast(FtdiPath),
       core::AdapterEvent{false, "COM3", "A50285BI", {FtdiPathUpper}}},
      {"an interface whose port nobody can tell", DBT_DEVICEARRIVAL,
       InterfaceBroadcast(L"\\\\?\\USB#VID_067B&PID_2303#5&1a2b3c4d&0&2#{86e0d1e0-8089-11d0-9ce4-08003e301f73}"),
       std::nullopt},
      {"an interface of another class", DBT_DEVICEARRIVAL, InterfaceBroadcast(FtdiPath, Volumes), std::nullopt},
      {"a removal asked, not done", DBT_DEVICEQUERYREMOVE, PortBroadcast(L"COM12"), std::nullopt},
      {"the device tree changed, nothing named", DBT_DEVNODES_CHANGED, {}, std::nullopt},
      {"a broadcast shorter than its kind", DBT_DEVICEARRIVAL, cut, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty vector's data() need not be null, so a message without a broadcast passes nullptr
    // explicitly.
    const auto got = ui::DeviceChangeEvent(c.event, c.broadcast.empty() ? nullptr : c.broadcast.data(), portOf);
    // Stops here when only one side holds an event, since the comparisons below dereference both.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(got->added, c.expected->added);
    EXPECT_EQ(got->device, c.expected->device);
    EXPECT_EQ(got->serial, c.expected->serial);
    EXPECT_EQ(got->links, c.expected->links);
  }
}

TEST(WinHotPlug, PortAndSerialNumberFromTheDevicesNames) {
  // The port is the parenthesis holding COM and digits, neither simply the first nor the last one:
  // "(rev. 2)" before it and "(spare)" after it are passed over. Without digits or without the
  // closing parenthesis there is no port.
  const std::vector<std::pair<std::string, std::string>> friendly{
      {"USB Serial Port (COM3)", "COM3"},
      {"Prolific USB-to-Serial Comm Port (COM12)", "COM12"},
      {"Adapter (rev. 2) (COM7)", "COM7"},
      {"Communications Port (COM1) (spare)", "COM1"},
      {"USB Serial Device", ""},
      {"Odd (COM) name", ""},
      {"Cut (COM4", ""},
  };
  for (const auto& [name, port] : friendly) EXPECT_EQ(ui::PortOfFriendlyName(name), port) << name;
  // The parts are divided by '#', and the third is the serial number only under USB, in either
  // case of letters. The ACPI and FTDIBUS rows have a third part without '&' and still give none.
  const std::vector<std::pair<std::string, std::string>> paths{
      {FtdiPathUpper, "A50285BI"},
      {"\\\\?\\usb#vid_10c4&pid_ea60#0001#{86e0d1e0-8089-11d0-9ce4-08003e301f73}", "0001"},
      // No serial number: Windows makes the instance up from where it is plugged in.
      {"\\\\?\\USB#VID_067B&PID_2303#5&1a2b3c4d&0&2#{86e0d1e0-8089-11d0-9ce4-08003e301f73}", ""},
      {"\\\\?\\ACPI#PNP0501#1#{86e0d1e0-8089-11d0-9ce4-08003e301f73}", ""},
      {"\\\\?\\FTDIBUS#VID_0403+PID_6001+A50285BIA#0000#{86e0d1e0-8089-11d0-9ce4-08003e301f73}", ""},
      {"\\\\?\\USB#VID_0403&PID_6001", ""},
  };
  for (const auto& [path, serial] : paths) EXPECT_EQ(ui::SerialOfInterfacePath(path), serial) << path;
}

TEST(WinHotPlug, TheWindowTellsArrivalsAndRemovalsWithThePortSinceItsArrival) {
  std::vector<core::AdapterEvent> told;
  std::string present = "COM9";  // what SetupAPI would tell of the device: nothing once it is gone
  // Both callbacks hold references to told and present, which are declared first so that they
  // outlive the watcher.
  ui::WinDeviceWatcher watcher([&](const core::AdapterEvent& e) { told.push_back(e); },
                               [&](const std::string& path) { return path == FtdiPathUpper ? present : std::string(); });
  ASSERT_TRUE(watcher.Start()) << "the message-only window or its registration was refused, error " << GetLastError();
  // SendMessageW to a window of the calling thread runs its window procedure before returning, so
  // told is up to date after each call and no event loop is needed.
  const auto send = [&](WPARAM event, const Bytes& broadcast) {
    SendMessageW(static_cast<HWND>(watcher.Window()), WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(broadcast.data()));
  };
  send(DBT_DEVICEARRIVAL, InterfaceBroadcast(FtdiPath));
  // From here the lookup gives nothing for this path, so the removal can name COM9 only if the
  // watcher kept it at the arrival.
  present.clear();
  send(DBT_DEVICEREMOVECOMPLETE, InterfaceBroadcast(FtdiPath));
  send(DBT_DEVICEARRIVAL, InterfaceBroadcast(FtdiPath, Volumes));
  send(DBT_DEVICEARRIVAL, PortBroadcast(L"COM5"));
  // Forgotten once removed: a second removal names no port.
  send(DBT_DEVICEREMOVECOMPLETE, InterfaceBroadcast(FtdiPath));
  // Five messages make three events: the volume's arrival and the second removal add none. The
  // count is asserted first because the lines below index into told.
  ASSERT_EQ(told.size(), 3u);
  EXPECT_TRUE(told[0].added);
  EXPECT_EQ(told[0].device, "COM9");
  EXPECT_FALSE(told[1].added);
  EXPECT_EQ(told[1].device, "COM9");
  EXPECT_EQ(told[1].serial, "A50285BI");
  EXPECT_EQ(told[2].device, "COM5");
  EXPECT_TRUE(told[2].added);
}

}  // namespace
