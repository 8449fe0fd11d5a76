// The whole program with a hot-plug monitor, against ds521-sim pulled out (--unplug-after) and
// plugged back: the monitor hears synthetic uevents through its parser, as it hears the
// system's, and the lost adapter is on-line again without a click; another adapter only
// joins the port list. The monitor itself listens without a timer.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <fstream>

#include "../ui/ProgramInternals.h"
#include "../ui/ScriptedDialogs.h"
#include "SimProcess.h"
#include "ui/platform/HotPlug.h"
#include "ui/platform/QtSerialPort.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"

namespace {

using testing_support::Inside;

// A uevent in the kernel's form, with what udev adds when it runs.
std::string Uevent(const char* action, const std::string& device, const std::string& serial,
                   const std::string& link) {
  std::string m = std::string(action) + "@/devices/virtual/tty/" + device.substr(device.rfind('/') + 1) + '\0';
  for (const std::string& f : {std::string("ACTION=") + action, std::string("SUBSYSTEM=tty"), "DEVNAME=" + device,
                               "ID_SERIAL=" + serial, "DEVLINKS=" + link})
    m += f + '\0';
  return m;
}

struct ProgramWithHotPlug {
  explicit ProgramWithHotPlug(const std::string& port) {
    ui::ProgramOptions options;
    options.firstPorts = {port};  // no system ports: a test machine's own serial lines stay untouched
    options.languageFolder = QDir::tempPath() + "/aec-e2e-no-language";
    options.hotPlug = &monitor;
    program = std::make_unique<ui::Program>(comm, dialogs, options);
    program->mainFrame()->show();
  }
  bool Online() const { return program->mainFrame()->windowTitle().endsWith("[On-line]"); }
  void Inject(const std::string& message) { monitor.Inject(message.data(), message.size()); }
  QStringList Ports() const {
    QStringList items;
    for (int i = 0; i < program->PortBox()->count(); ++i) items << program->PortBox()->itemText(i);
    return items;
  }

  ui::HotPlugMonitor monitor;
  ui::QtSerialPort comm;
  testing_support::ScriptedDialogs dialogs;
  std::unique_ptr<ui::Program> program;
};

constexpr int Generous = 30000;

TEST(HotPlug, TheLostAdapterPluggedBackIsOnlineAgainWithoutAClick) {
  // The stable name a by-id link gives, here the simulator's own link.
  const std::string byId = (std::filesystem::temp_directory_path() /
                            ("usb-DS521_Sim_" + std::to_string(::getpid()) + "-if00")).string();
  struct Case {
    const char* what;
    bool namedByLink;  // the user chose the stable name, else the device itself
    std::string serialAgain;
    bool reconnects;
  };
  const Case cases[] = {
      {"by its stable name", true, "DS521_SIM_0001", true},
      {"by its serial number, on a new device", false, "DS521_SIM_0001", true},
      {"another adapter is only listed", false, "OTHER_0002", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto first = std::make_unique<e2e::SimProcess>(std::vector<std::string>{"--link", byId, "--unplug-after", "6"});
    ASSERT_TRUE(first->Started()) << first->Error();
    const std::string firstDevice = first->DevicePath();
    ProgramWithHotPlug pc(c.namedByLink ? byId : firstDevice);
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Online(); }, Generous));
    ASSERT_TRUE(first->Running()) << "on-line before the unplug";

    // Pulled: off-line at once, by the port's own failure.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !first->Running() && !pc.Online(); }, Generous));
    pc.Inject(Uevent("remove", firstDevice, "DS521_SIM_0001", byId));
    ASSERT_EQ(pc.dialogs.MessageTexts().size(), 2);

    // Plugged back: the same adapter on a new device, with its stable name again.
    e2e::SimProcess second({"--link", byId});
    ASSERT_TRUE(second.Started()) << second.Error();
    const std::string expected = c.namedByLink ? byId : second.DevicePath();
    QElapsedTimer clock;
    clock.start();
    pc.Inject(Uevent("add", second.DevicePath(), c.serialAgain, byId));
    EXPECT_TRUE(pc.Ports().contains(QString::fromStdString(expected))) << pc.Ports().join(", ").toStdString();
    if (!c.reconnects) {
      EXPECT_FALSE(Inside(*pc.program).downloadTimer().IsActive());
      EXPECT_EQ(pc.dialogs.MessageTexts().size(), 2);
      EXPECT_FALSE(pc.Online());
      continue;
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Online(); }, Generous)) << pc.dialogs.MessageTexts().join(" | ").toStdString();
    std::printf("%s: on-line %lld ms after the adapter came back\n", c.what, static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(pc.program->PortBox()->currentText().toStdString(), expected);
    EXPECT_EQ(pc.comm.CommName(), expected);
    const QStringList told = pc.dialogs.MessageTexts();
    ASSERT_EQ(told.size(), 3) << told.join(" | ").toStdString();
    EXPECT_EQ(told[0], "Connection is successful!");
    EXPECT_TRUE(told[1].startsWith(QStringLiteral("连接中断："))) << told[1].toStdString();
    EXPECT_EQ(told[2], "Connection is successful!");
  }
}

TEST(HotPlug, ANewAdapterJoinsThePortListAtOnceAndTheLinkStaysWhereItIs) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  ProgramWithHotPlug pc(sim.LinkPath());
  ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Online(); }, Generous));
  pc.Inject(Uevent("add", "/dev/ttyUSB9", "FTDI_NEW", "/dev/serial/by-id/usb-FTDI_NEW-if00"));
  EXPECT_TRUE(pc.Ports().contains("/dev/ttyUSB9")) << pc.Ports().join(", ").toStdString();
  EXPECT_EQ(pc.program->PortBox()->currentText().toStdString(), sim.LinkPath());
  EXPECT_TRUE(pc.Online());
  EXPECT_EQ(pc.comm.CommName(), sim.LinkPath());
  pc.Inject(Uevent("add", "/dev/ttyUSB9", "FTDI_NEW", ""));
  EXPECT_EQ(pc.Ports().count("/dev/ttyUSB9"), 1) << "listed once";
}

TEST(HotPlug, TheMonitorListensWithoutATimer) {
  ui::HotPlugMonitor monitor;
  const ui::HotPlugMonitor::Source source = monitor.Start();
  EXPECT_NE(source, ui::HotPlugMonitor::Source::None) << "neither udev's monitor nor the kernel's uevents opened";
  EXPECT_TRUE(QAbstractEventDispatcher::instance()->registeredTimers(&monitor).isEmpty());
  EXPECT_TRUE(monitor.findChildren<QTimer*>().isEmpty());
  // What the socket hands over goes through the same parser as an injected message.
  std::vector<core::AdapterEvent> added;
  QObject::connect(&monitor, &ui::HotPlugMonitor::AdapterAdded, [&](const core::AdapterEvent& a) { added.push_back(a); });
  const std::string message = Uevent("add", "/dev/ttyACM3", "Arduino_1", "");
  monitor.Inject(message.data(), message.size());
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0].device, "/dev/ttyACM3");
  EXPECT_EQ(added[0].serial, "Arduino_1");
}

// A uevent the kernel itself sends, asked for through sysfs (root only, where /sys is
// writable): it arrives through the monitor's socket and its notifier.
TEST(HotPlug, TheSystemsOwnUeventReachesTheMonitor) {
  std::string device;
  for (int n = 0; n < 4 && device.empty(); ++n)
    if (std::filesystem::exists("/sys/class/tty/ttyS" + std::to_string(n) + "/uevent")) device = "ttyS" + std::to_string(n);
  if (device.empty()) GTEST_SKIP() << "no /sys/class/tty/ttyS*/uevent here";
  ui::HotPlugMonitor monitor;
  if (monitor.Start() == ui::HotPlugMonitor::Source::None) GTEST_SKIP() << "no hot-plug socket can be opened here";
  std::vector<core::AdapterEvent> added;
  QObject::connect(&monitor, &ui::HotPlugMonitor::AdapterAdded, [&](const core::AdapterEvent& a) { added.push_back(a); });
  {
    std::ofstream trigger("/sys/class/tty/" + device + "/uevent");
    trigger << "add\n";
    trigger.flush();
    if (!trigger) GTEST_SKIP() << "/sys/class/tty/" << device << "/uevent cannot be written here";
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return !added.empty(); }, Generous));
  EXPECT_EQ(added[0].device, "/dev/" + device);
}

}  // namespace
