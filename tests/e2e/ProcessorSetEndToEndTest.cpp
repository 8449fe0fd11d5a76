// Four rooms at once: the desktop (windows offscreen, the real serial component) with one
// processor per ds521-sim, each simulator holding settings of its own.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <memory>
#include <unistd.h>

#include "../ui/ScriptedDialogs.h"
#include "SimProcess.h"
#include "core/Frames.h"
#include "core/ParamImage.h"
#include "sim/Factory.h"
#include "sim/StateFile.h"
#include "ui/platform/AnyPort.h"
#include "ui/platform/HotPlug.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/ProcessorSet.h"

namespace {

// Same cell that CellIndex(0, 0, 16) seeds in the state files below, so the seeded value, the
// slider and the write frame can be compared with each other.
constexpr std::uint16_t MusicLimit = 0x0010;  // cell 16 of group 0, mode 0: "MusicLimitBar"

// Builds the write frame with the program's own encoder and looks for an identical one in the
// simulator's log. Both address and value must match, and the whole log is searched, so it answers
// "has this ever arrived", not "was it the last one". Kinds are named from the simulator's side:
// "rx" is what the desktop sent.
bool Received(const e2e::SimProcess& sim, std::uint16_t address, std::int32_t value) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  const std::vector<std::uint8_t> frame(f.begin(), f.end());
  const auto log = sim.Log();
  return std::any_of(log.begin(), log.end(), [&](const e2e::LoggedFrame& l) { return l.kind == "rx" && l.bytes == frame; });
}

TEST(ProcessorSetEndToEnd, TheDesktopSwitchesBetweenFourSimulatorsEachShowingItsOwnValues) {
  const auto dir = std::filesystem::temp_directory_path() / ("ds521-e2e-rooms-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  constexpr int Rooms = 4;
  // Four different values, so a session wired to the wrong simulator shows a wrong number instead
  // of passing by chance.
  const int limits[Rooms] = {11, 22, 33, 44};
  std::vector<std::unique_ptr<e2e::SimProcess>> sims;
  for (int i = 0; i < Rooms; ++i) {
    core::ParamImage memory = sim::FactorySettings();
    // Only this cell departs from the factory image; room 3's simulator, for example, starts with
    // 33 in it.
    memory[core::CellIndex(0, 0, 16)] = limits[i];
    const std::string state = (dir / ("room" + std::to_string(i + 1) + ".txt")).string();
    ASSERT_EQ(sim::SaveStateFile(state, memory), "");
    sims.push_back(std::make_unique<e2e::SimProcess>(std::vector<std::string>{"--state", state}));
    ASSERT_TRUE(sims.back()->Started()) << sims.back()->Error();
  }

  ui::ProcessorSetOptions options;
  // No system ports: a test machine's own serial lines stay untouched.
  options.program.languageFolder = QDir::tempPath() + "/aec-e2e-no-language";
  // The position in this list is the index used by At, PortOf and Pick, so index 0 is "Room 1" and
  // talks to sims[0].
  for (int i = 0; i < Rooms; ++i)
    options.named.push_back({QStringLiteral("Room %1").arg(i + 1), sims[static_cast<std::size_t>(i)]->LinkPath()});
  // A factory rather than one object: each call makes a new port, so sessions need not share a
  // line.
  options.makePort = [] { return std::make_unique<ui::AnyPort>(); };
  options.makeDialogs = [] { return std::make_unique<testing_support::ScriptedDialogs>(); };
  // Held by pointer so the set can be destroyed before the simulators are stopped at the end.
  auto running = std::make_unique<ui::ProcessorSet>(std::move(options));
  ui::ProcessorSet& set = *running;
  set.Show();

  // Every session goes on-line at start, the hidden ones too, each on its own simulator.
  const auto online = [&](int i) { return set.At(i).mainFrame()->windowTitle().endsWith("[On-line]"); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return online(0) && online(1) && online(2) && online(3); }, 30000))
      << set.At(0).mainFrame()->windowTitle().toStdString() << " / " << set.At(1).mainFrame()->windowTitle().toStdString()
      << " / " << set.At(2).mainFrame()->windowTitle().toStdString() << " / "
      << set.At(3).mainFrame()->windowTitle().toStdString();
  for (int i = 0; i < Rooms; ++i)
    EXPECT_EQ(set.PortOf(i).CommName(), sims[static_cast<std::size_t>(i)]->LinkPath()) << "room " << i + 1;

  // Looks the slider up anew at each call and gives null while the window or the widget does not
  // exist, hence the null check before its first use.
  const auto slider = [&](int i) {
    ui::ParameterWindow* window = set.At(i).parameterWindow();
    return window ? window->findChild<ui::TrackBar*>("MusicLimitBar") : nullptr;
  };
  // Visits each room once, out of list order, so a switch is tested both forwards and backwards.
  for (const int i : {2, 0, 3, 1}) {
    set.Pick(i);
    ui::MainFrame* frame = set.At(i).mainFrame();
    ASSERT_TRUE(frame->isVisible());
    for (int j = 0; j < Rooms; ++j)
      if (j != i) EXPECT_FALSE(set.At(j).mainFrame()->isVisible()) << j;
    EXPECT_TRUE(frame->windowTitle().startsWith(QStringLiteral("Room %1 - ").arg(i + 1)))
        << frame->windowTitle().toStdString();
    EXPECT_TRUE(frame->IsShown(core::ChildWindow::Parameter)) << "room " << i + 1;
    ASSERT_NE(slider(i), nullptr);
    // The widget and the session's value are checked separately: a window could show the right
    // number over a wrong image, or the reverse.
    EXPECT_EQ(slider(i)->value(), limits[i]) << "room " << i + 1;
    EXPECT_EQ(set.At(i).session()->Value(MusicLimit), limits[i]);
  }

  // An edit in room 2's window goes to room 2's simulator; room 4's to room 4's.
  set.Pick(1);
  // 70 and 5 are not among the starting limits, so a frame carrying either can only come from
  // these edits.
  slider(1)->setValue(70);
  set.Pick(3);
  slider(3)->setValue(5);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received(*sims[1], MusicLimit, 70); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Received(*sims[3], MusicLimit, 5); }, 5000));
  // Meaningful only after both waits above: by now each edit has reached its own simulator, and a
  // copy in any other log would mean crossed rooms.
  for (int i = 0; i < Rooms; ++i) {
    EXPECT_EQ(Received(*sims[static_cast<std::size_t>(i)], MusicLimit, 70), i == 1) << "room " << i + 1;
    EXPECT_EQ(Received(*sims[static_cast<std::size_t>(i)], MusicLimit, 5), i == 3) << "room " << i + 1;
  }
  EXPECT_EQ(set.At(0).session()->Value(MusicLimit), limits[0]);
  EXPECT_EQ(set.At(2).session()->Value(MusicLimit), limits[2]);
  set.Pick(0);
  EXPECT_EQ(slider(0)->value(), limits[0]);

  // The desktop goes first, closing its sessions while the simulators still run; only then are
  // they stopped and their state folder removed.
  running.reset();
  for (auto& sim : sims) EXPECT_EQ(sim->Stop(), 0);
  std::filesystem::remove_all(dir);
}

// A uevent in the kernel's form, with what udev adds when it runs.
std::string Uevent(const char* action, const std::string& device, const std::string& serial, const std::string& link) {
  // The header keeps only the part after the last slash: "add" with "/dev/pts/7" gives
  // "add@/devices/virtual/tty/7". A NUL ends the header and each field, so the message must be
  // passed on with its size, not as a C string.
  std::string m = std::string(action) + "@/devices/virtual/tty/" + device.substr(device.rfind('/') + 1) + '\0';
  // The elements of a braced range must all have one type, which is why the plain literal is
  // wrapped in std::string.
  for (const std::string& f : {std::string("ACTION=") + action, std::string("SUBSYSTEM=tty"), "DEVNAME=" + device,
                               "ID_SERIAL=" + serial, "DEVLINKS=" + link})
    m += f + '\0';
  return m;
}

TEST(ProcessorSetEndToEnd, OneMonitorForTheSetBringsBackOnlyTheProcessorWhoseAdapterCameBack) {
  // Both the pulled simulator and its successor publish this link; the process id keeps parallel
  // runs apart.
  const std::string byId = (std::filesystem::temp_directory_path() /
                            ("usb-DS521_Room_" + std::to_string(::getpid()) + "-if00")).string();
  auto pulled = std::make_unique<e2e::SimProcess>(std::vector<std::string>{"--link", byId, "--unplug-after", "3"});
  e2e::SimProcess stays;
  ASSERT_TRUE(pulled->Started()) << pulled->Error();
  ASSERT_TRUE(stays.Started()) << stays.Error();
  const std::string pulledDevice = pulled->DevicePath();

  // Start is not called, so no system event can disturb the test. Declared before the set, it also
  // outlives it, as the set is given a pointer to it.
  ui::HotPlugMonitor monitor;  // hears only what the test injects
  ui::ProcessorSetOptions options;
  options.program.languageFolder = QDir::tempPath() + "/aec-e2e-no-language";
  options.program.hotPlug = &monitor;
  options.named = {{QStringLiteral("Room 1"), byId}, {QStringLiteral("Room 2"), stays.LinkPath()}};
  options.makePort = [] { return std::make_unique<ui::AnyPort>(); };
  options.makeDialogs = [] { return std::make_unique<testing_support::ScriptedDialogs>(); };
  ui::ProcessorSet set(std::move(options));
  set.Show();
  const auto online = [&](int i) { return set.At(i).mainFrame()->windowTitle().endsWith("[On-line]"); };
  // The cast holds because makeDialogs above creates nothing but ScriptedDialogs.
  const auto told = [&](int i) { return static_cast<testing_support::ScriptedDialogs&>(set.DialogsOf(i)).MessageTexts(); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return online(0) && online(1); }, 30000));

  // No uevent has been injected yet, so the session has to notice the loss through its port. The
  // wait also ensures the old process has ended before another takes over its link.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pulled->Running() && !online(0); }, 30000));
  const std::string removed = Uevent("remove", pulledDevice, "DS521_ROOM_1", byId);
  monitor.Inject(removed.data(), removed.size());
  pulled = std::make_unique<e2e::SimProcess>(std::vector<std::string>{"--link", byId});
  ASSERT_TRUE(pulled->Started()) << pulled->Error();
  // The device path is read from the new process and may differ from the old one; the serial and
  // the link stay the same, and the room was named by the link.
  const std::string added = Uevent("add", pulled->DevicePath(), "DS521_ROOM_1", byId);
  monitor.Inject(added.data(), added.size());
  ASSERT_TRUE(QTest::qWaitFor([&] { return online(0); }, 30000)) << told(0).join(" | ").toStdString();
  EXPECT_EQ(set.PortOf(0).CommName(), byId);
  // The other room heard the same events and stayed as it was: on-line, on its own port, with
  // one connect told.
  EXPECT_TRUE(online(1));
  EXPECT_EQ(set.PortOf(1).CommName(), stays.LinkPath());
  EXPECT_EQ(told(1), QStringList{"Connection is successful!"});
  // Three messages: the first connect, one for the loss, and the connect after the return. The
  // size is asserted first because the next line indexes the last of them.
  ASSERT_EQ(told(0).size(), 3) << told(0).join(" | ").toStdString();
  EXPECT_EQ(told(0)[2], "Connection is successful!");
}

}  // namespace
