// The frame and its child windows driven through the link: statuses, the port check, a whole
// download, the menu and closing, on a fake port with scripted dialogs.
#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QDir>
#include <QComboBox>
#include <QProgressBar>
#include <QTest>
#include <map>

#include "../core/FakeSerialPort.h"
#include "ProgramInternals.h"
#include "ScriptedDialogs.h"
#include "core/Frames.h"
#include "core/session/Session.h"
#include "ui/windows/LinkWindow.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using Bytes = std::vector<std::uint8_t>;
using core::ChildWindow;

const Bytes ConnectRequest{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x01, 0xA0};
const Bytes Disconnect{0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1};
const Bytes NextBlock{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1};

class MainFrameTest : public ::testing::Test {
 protected:
  testing_support::FakeSerialPort port;
  testing_support::ScriptedDialogs dialogs;
  std::unique_ptr<ui::Program> program;

  // `inlineWaits`: what a command writes is there when it returns; else the link's waits are
  // the program's own one-shot timer.
  void Start(std::vector<std::string> ports = {"COM1", "COM3", "COM4"}, bool inlineWaits = true) {
    ui::ProgramOptions options;
    options.firstPorts = std::move(ports);
    options.languageFolder = QDir::tempPath() + "/aec-shell-test-none";
    options.inlineLinkWaits = inlineWaits;
    program = std::make_unique<ui::Program>(port, dialogs, options);
    program->mainFrame()->show();  // the first showing runs the start-up actions
  }
  ui::MainFrame& frame() { return *program->mainFrame(); }
  core::LinkControl& link() { return *Inside(*program).linkControl(); }
  QString caption() { return frame().windowTitle(); }

  // The processor's 21 blocks, each one delivered after the acknowledgement of the one before.
  void DeliverBlock(int number) {
    const auto id = core::UploadBlockId(number);
    core::ParamImage source;
    source[core::CellIndex(id.group, id.mode, 0)] = 100 + number;
    const auto f = core::MakeBlockFrame(core::BlockFromDevice, source, id.group, id.mode);
    port.Deliver(Bytes(f.begin(), f.end()));
  }
  int Count(const Bytes& frame) { return static_cast<int>(std::count(port.written.begin(), port.written.end(), frame)); }
};

TEST_F(MainFrameTest, StartUpHidesTheWorkingWindowsAndChecksPorts) {
  Start();
  EXPECT_FALSE(frame().IsShown(ChildWindow::Parameter));
  EXPECT_FALSE(frame().IsShown(ChildWindow::System));
  EXPECT_TRUE(frame().IsShown(ChildWindow::Link));
  EXPECT_EQ(caption(), QStringLiteral("数字音频效果控制器[Off-line]"));
  EXPECT_TRUE(Inside(*program).portCheckTimer().IsActive());
  // The first port hears the connection request at once, without waiting for a tick.
  EXPECT_EQ(program->linkWindow()->progressLabel->text(), "Port:COM1");
  EXPECT_EQ(port.written, std::vector<Bytes>{ConnectRequest});
  // "设备.控制器" does nothing while the check runs.
  frame().ShowController();
  EXPECT_FALSE(frame().IsShown(ChildWindow::Parameter));
}

TEST_F(MainFrameTest, PortCheckFindsTheProcessorAndDownloadsEverything) {
  Start();  // scans and tries COM1 at once
  ASSERT_EQ(program->PortBox()->count(), 3);
  EXPECT_EQ(program->linkWindow()->progressLabel->text(), "Port:COM1");
  link().PortCheckTick();  // COM1 had its second without an answer: COM3
  EXPECT_EQ(program->linkWindow()->progressBar->value(), 33);
  EXPECT_EQ(port.CommName(), "COM3");
  EXPECT_EQ(port.written.back(), ConnectRequest);

  // The processor's first block ends the check at once and is acknowledged at once; so is
  // every block after it, without waiting for a tick.
  port.written.clear();
  DeliverBlock(0);
  EXPECT_FALSE(Inside(*program).portCheckTimer().IsActive());
  EXPECT_TRUE(Inside(*program).downloadTimer().IsActive());
  EXPECT_EQ(port.written, std::vector<Bytes>{NextBlock});
  for (int number = 1; number < 21; ++number) {
    DeliverBlock(number);
    EXPECT_EQ(Count(NextBlock), number + 1) << "block " << number;
  }
  EXPECT_EQ(port.written.size(), 21u);
  EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Connection is successful!"});
  EXPECT_EQ(caption(), QStringLiteral("数字音频效果控制器[On-line]"));
  EXPECT_EQ(program->linkWindow()->progressBar->value(), 99);
  EXPECT_TRUE(frame().IsShown(ChildWindow::Parameter));
  EXPECT_FALSE(frame().IsShown(ChildWindow::Link));
  EXPECT_TRUE(Inside(*program).presenceTimer().IsActive());
  EXPECT_EQ(Inside(*program).image()[core::CellIndex(3, 7, 0)], 120);

  // A probe answered, then seven silent ticks send a probe each, and the eighth gives up.
  port.Deliver({0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3});
  link().PresenceProbeTick();
  for (int i = 0; i < 7; ++i) link().PresenceProbeTick();
  EXPECT_TRUE(frame().IsShown(ChildWindow::Parameter));
  link().PresenceProbeTick();
  EXPECT_EQ(dialogs.MessageTexts().back(), "Device Off-line!");
  EXPECT_TRUE(frame().IsShown(ChildWindow::Parameter)) << "off-line, the settings stay in view";
  EXPECT_EQ(caption(), QStringLiteral("数字音频效果控制器[Off-line]"));
}

TEST_F(MainFrameTest, TheLinksWaitsAreATimerAndTheWindowGoesOnMeanwhile) {
  Start({"COM1"}, /*inlineWaits=*/false);
  // The start's port check has opened COM1; its request waits for the timer, not the thread.
  EXPECT_TRUE(port.written.empty());
  EXPECT_TRUE(dialogs.pauses.empty());
  EXPECT_TRUE(link().Pausing());
  const auto written = [&](const std::vector<Bytes>& frames) {
    for (int i = 0; i < 500 && port.written != frames; ++i) QTest::qWait(10);
    return port.written == frames;
  };
  EXPECT_TRUE(written({ConnectRequest}));
  EXPECT_FALSE(link().Pausing());
  Inside(*program).portCheckTimer().Stop();  // however slow the machine, the check does not move on

  // The menu's disconnect: each of its waits passes on the event loop.
  port.written.clear();
  frame().OnDeviceMenuItem(frame().disconnectItem);
  EXPECT_TRUE(port.written.empty());
  EXPECT_TRUE(written({Disconnect, Disconnect}));
  EXPECT_TRUE(dialogs.pauses.empty());
  EXPECT_EQ(caption(), QStringLiteral("数字音频效果控制器[Off-line]"));
}

// Another front end (the web panel) watches the window's own session: it hears the link's
// events as the window shows them, and leaving changes nothing for the window.
TEST_F(MainFrameTest, ASecondObserverOfTheSessionHearsWhatTheWindowShows) {
  struct Watcher : core::ISessionObserver {
    void CaptionChanged(const std::string& status) override { captions.push_back(status); }
    void PortsListed(const std::vector<std::string>& names) override { ports = names; }
    void NoticeShown(const core::Notice& notice) override { notices.push_back(notice.text); }
    void ValueShown(std::uint16_t address, std::int32_t value) override { values[address] = value; }
    std::vector<std::string> captions, ports, notices;
    std::map<std::uint16_t, std::int32_t> values;
  } watcher;
  Start();
  program->session()->AddObserver(watcher);
  frame().OnDeviceMenuItem(frame().connectItem);  // a port check anew
  EXPECT_EQ(watcher.ports, (std::vector<std::string>{"COM1", "COM3", "COM4"}));
  ASSERT_FALSE(watcher.captions.empty());
  EXPECT_EQ(QString::fromStdString(watcher.captions.back()), caption().mid(program->AppTitle().size()));

  for (int tick = 0; tick < 3; ++tick) link().PortCheckTick();  // nobody answers
  EXPECT_EQ(watcher.notices.size(), 1u);
  ASSERT_EQ(dialogs.MessageTexts().size(), 1);
  EXPECT_EQ(QString::fromStdString(watcher.notices.front()), dialogs.MessageTexts().front());

  // The values the window shows, the other front end hears too.
  Inside(*program).image()[core::CellIndex(1, 0, 0x25)] = 7;
  program->session()->ShowAll();
  EXPECT_EQ(watcher.values[0x0125], 7);
  EXPECT_EQ(watcher.values.size(), static_cast<std::size_t>(core::GroupCount * core::ModeBlockSize));

  program->session()->RemoveObserver(watcher);
  frame().OnDeviceMenuItem(frame().connectItem);
  EXPECT_EQ(watcher.notices.size(), 1u);
  EXPECT_EQ(caption(), QStringLiteral("数字音频效果控制器[Off-line]"));
}

TEST_F(MainFrameTest, NoPortsMeansNotFindDevice) {
  Start({});
  EXPECT_TRUE(dialogs.MessageTexts().isEmpty()) << "no box while the frame is being shown";
  link().PortCheckTick();  // a second after the start
  EXPECT_EQ(dialogs.MessageTexts(), QStringList{"Not Find Device!\n\n没有找到串口。"});
  EXPECT_EQ(dialogs.messages.back().title, "Error");
  EXPECT_FALSE(frame().IsShown(ChildWindow::Link));
  // Once the check has ended, "设备.控制器" shows the parameter window.
  frame().ShowController();
  EXPECT_TRUE(frame().IsShown(ChildWindow::Parameter));
  EXPECT_FALSE(frame().IsShown(ChildWindow::System));
}

TEST_F(MainFrameTest, ClosingAsksAndSendsOneNoticeWhenOnline) {
  Start();
  Inside(*program).link().LinkState = core::LinkOnline;
  ASSERT_TRUE(port.IsOpen() || port.OpenPort());
  port.written.clear();

  // "No" leaves the windows as they were: shown or hidden.
  for (const bool shown : {true, false}) {
    shown ? frame().ShowWindow(ChildWindow::Parameter) : frame().HideWindow(ChildWindow::Parameter);
    dialogs.answers = {false};
    EXPECT_FALSE(frame().close());
    EXPECT_EQ(dialogs.questions.back().text, "Close the software?");
    EXPECT_EQ(dialogs.questions.back().title, "Information");
    EXPECT_EQ(Count(Disconnect), 0);
    EXPECT_EQ(frame().IsShown(ChildWindow::Parameter), shown);
    EXPECT_FALSE(frame().IsShown(ChildWindow::System));
  }

  dialogs.answers = {true};
  EXPECT_TRUE(frame().close());
  EXPECT_EQ(Count(Disconnect), 1);
}

TEST_F(MainFrameTest, ClosingOfflineSendsNothing) {
  Start();
  ASSERT_TRUE(port.IsOpen() || port.OpenPort());
  port.written.clear();
  dialogs.answers = {true};
  EXPECT_TRUE(frame().close());
  EXPECT_TRUE(port.written.empty());
}

TEST_F(MainFrameTest, ChildWindowsHideInsteadOfClosing) {
  Start();
  frame().ShowWindow(ChildWindow::System);
  program->parameterWindow()->setEnabled(false);
  program->systemWindow()->parentWidget()->close();
  EXPECT_FALSE(frame().IsShown(ChildWindow::System));
  EXPECT_TRUE(program->parameterWindow()->isEnabled());
  frame().ShowWindow(ChildWindow::System);
  EXPECT_TRUE(frame().IsShown(ChildWindow::System)) << "the window still exists";
}

TEST_F(MainFrameTest, BadBaudTextIsReportedWithoutStoppingThePortCheck) {
  Start();
  program->BaudBox()->setCurrentText("57k6");
  link().PortCheckTick();  // scans
  link().PortCheckTick();  // tries COM1 with the baud list's text
  EXPECT_EQ(port.BaudRate(), 57600) << "the last good rate is kept";
  ASSERT_EQ(dialogs.notices.size(), 1u);
  EXPECT_TRUE(dialogs.notices[0].text.contains("57k6"));
  EXPECT_TRUE(dialogs.messages.empty()) << "nothing modal";
  EXPECT_TRUE(Inside(*program).portCheckTimer().IsActive()) << "the check goes on";
  link().PortCheckTick();
  EXPECT_EQ(dialogs.notices.size(), 1u) << "told once";
  program->BaudBox()->setCurrentText("115200");
  program->PortBox()->setCurrentIndex(0);
  link().OnPortChosen();
  EXPECT_EQ(port.BaudRate(), 115200);
}

TEST_F(MainFrameTest, AboutBoxNamesTheProgram) {
  Start();
  frame().ShowAbout();
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0].title, "about");
  EXPECT_TRUE(dialogs.messages[0].text.startsWith(QStringLiteral("   数字音频效果控制器 ")));
  EXPECT_TRUE(dialogs.messages[0].text.endsWith("   "));
}

}  // namespace
