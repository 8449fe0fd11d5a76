// The hot-plug monitor on Windows: its message-only window is found as any window is, and a
// COM port's arrival and removal sent to it from another thread reach the monitor's signals
// through Qt's own event loop, which pumps the thread's Windows messages (no timer of ours).
#include <windows.h>
#include <dbt.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstring>
#include <thread>
#include <vector>

#include "ui/platform/HotPlug.h"

namespace {

TEST(WinHotPlugMonitor, APortSentToItsWindowIsToldThroughTheEventLoop) {
  ui::HotPlugMonitor monitor;
  ASSERT_EQ(monitor.Start(), ui::HotPlugMonitor::Source::Windows);
  std::vector<core::AdapterEvent> added, removed;
  QObject::connect(&monitor, &ui::HotPlugMonitor::AdapterAdded, [&](const core::AdapterEvent& a) { added.push_back(a); });
  QObject::connect(&monitor, &ui::HotPlugMonitor::AdapterRemoved, [&](const core::AdapterEvent& a) { removed.push_back(a); });
  const HWND window = FindWindowExW(HWND_MESSAGE, nullptr, L"DS521DeviceWatcher", nullptr);
  ASSERT_NE(window, nullptr);

  const wchar_t name[] = L"COM6";
  std::vector<std::uint8_t> bytes(offsetof(DEV_BROADCAST_PORT_W, dbcp_name) + sizeof name);
  auto* port = reinterpret_cast<DEV_BROADCAST_PORT_W*>(bytes.data());
  port->dbcp_size = static_cast<DWORD>(bytes.size());
  port->dbcp_devicetype = DBT_DEVTYP_PORT;
  std::memcpy(port->dbcp_name, name, sizeof name);
  // Sent from another thread, as the system sends it (a device message carrying a pointer may
  // not be posted): it waits in the queue until the event loop takes it.
  std::thread sender([&] {
    for (const WPARAM event : {DBT_DEVICEARRIVAL, DBT_DEVICEREMOVECOMPLETE})
      SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(bytes.data()), SMTO_NORMAL, 20000,
                          nullptr);
  });
  QElapsedTimer clock;
  clock.start();
  while (removed.empty() && clock.elapsed() < 20000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  sender.join();
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].device, "COM6");
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0].device, "COM6");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
