// The whole program (windows offscreen, the real serial component) against ds521-sim on a
// pseudo-terminal: it finds the processor, reads it, goes on-line and keeps probing.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <algorithm>

#include "../ui/ProgramInternals.h"
#include "../ui/ScriptedDialogs.h"
#include "SimProcess.h"
#include "core/Frames.h"
#include "core/Preset.h"
#include "sim/Factory.h"
#include "ui/platform/QtSerialPort.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

// Turns the encoder's result into a vector, the form in which logged frames are compared.
std::vector<std::uint8_t> Frame(std::uint16_t address, std::int32_t value) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return {f.begin(), f.end()};
}

// Members are destroyed in reverse order, so the program goes first, while the port and the
// dialogs it was built with still exist.
struct RunningProgram {
  explicit RunningProgram(const std::string& port) {
    ui::ProgramOptions options;
    options.firstPorts = {port};  // no system ports: a test machine's own serial lines stay untouched
    options.languageFolder = QDir::tempPath() + "/aec-e2e-no-language";
    program = std::make_unique<ui::Program>(comm, dialogs, options);
    program->mainFrame()->show();
  }
  QString Caption() const { return program->mainFrame()->windowTitle(); }

  ui::QtSerialPort comm;
  testing_support::ScriptedDialogs dialogs;
  std::unique_ptr<ui::Program> program;
};

TEST(ProgramEndToEnd, FindsTheProcessorGoesOnlineAndProbes) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  RunningProgram pc(sim.LinkPath());

  QElapsedTimer clock;
  clock.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Caption().endsWith("[On-line]"); }, 20000))
      << pc.Caption().toStdString();
  std::printf("start to [On-line]: %lld ms\n", static_cast<long long>(clock.elapsed()));
  // The whole list is compared, so an extra message, such as an error before the success, fails
  // too.
  EXPECT_EQ(pc.dialogs.MessageTexts(), QStringList{"Connection is successful!"});
  EXPECT_TRUE(pc.program->mainFrame()->IsShown(core::ChildWindow::Parameter));

  // The image now holds the processor's settings, every block of them.
  const core::ParamImage factory = sim::FactorySettings();
  // Walks the blocks by upload number and maps each to its group and mode, comparing cell by cell
  // so that a failure names the exact place.
  for (int number = 0; number < core::BlockTotal; ++number) {
    const auto id = core::UploadBlockId(number);
    for (int j = 0; j < core::ModeBlockSize; ++j)
      ASSERT_EQ(Inside(*pc.program).image()[core::CellIndex(id.group, id.mode, j)],
                factory[core::CellIndex(id.group, id.mode, j)])
          << "block " << number << " cell " << j;
  }

  // The first presence probe goes out 5 s later and the processor answers it.
  const auto probe = Frame(core::FlowAddress, 3);
  // Waits for the simulator's answer ("tx") rather than the probe itself; once the answer is
  // logged, the probe that caused it must be in the log as well. The 8 s leave a margin over the 5
  // s delay.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const auto log = sim.Log();
        return std::any_of(log.begin(), log.end(), [&](const e2e::LoggedFrame& f) {
          return f.kind == "tx" && f.bytes.size() == 7 && f.bytes[3] == 3 && f.bytes[5] == 3;
        });
      },
      8000));
  const auto log = sim.Log();
  EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                          [&](const e2e::LoggedFrame& f) { return f.kind == "rx" && f.bytes == probe; }));
  // The log shows the answer as sent, not as read. This wait runs the event loop so the program
  // can take it in before its link state is checked.
  QTest::qWait(300);
  EXPECT_TRUE(Inside(*pc.program).link().PresenceAnswer || Inside(*pc.program).link().ProbeMisses == 0);
  EXPECT_TRUE(pc.Caption().endsWith("[On-line]"));
}

TEST(ProgramEndToEnd, PresetLoadedOnlineReachesTheProcessorBlockByBlock) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  RunningProgram pc(sim.LinkPath());
  ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Caption().endsWith("[On-line]"); }, 20000));

  // A preset that differs from the processor in every block.
  core::ParamImage preset = Inside(*pc.program).image();
  for (int number = 0; number < core::BlockTotal; ++number) {
    const auto id = core::UploadBlockId(number);
    // A different value per block, 1000 for block 0 up to 1020 for block 20, so swapped or
    // repeated blocks cannot pass as correct.
    preset[core::CellIndex(id.group, id.mode, 40)] = 1000 + number;
  }
  // The name has non-ASCII characters and a space, so the path conversion is exercised along with
  // the upload.
  const QString file = QString::fromStdString(sim.Folder()) + QStringLiteral("/预设 A.dat");
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(file.toStdString()), preset).ok);

  // The scripted file and answer must be in place before LoadPreset, which asks for them through
  // the dialogs.
  pc.dialogs.files = {file};
  pc.dialogs.answers = {true};
  pc.program->systemWindow()->LoadPreset();
  // Checked before the wait below, which would otherwise succeed at once if the upload had never
  // started.
  ASSERT_TRUE(Inside(*pc.program).uploadTimer().IsActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Inside(*pc.program).uploadTimer().IsActive(); }, 30000));
  EXPECT_EQ(pc.dialogs.MessageTexts(), QStringList{"Connection is successful!"}) << "no time-out";
  EXPECT_FALSE(pc.program->mainFrame()->IsShown(core::ChildWindow::Link));

  std::vector<std::vector<std::uint8_t>> uploaded;
  // Only frames of block size are kept, in order of arrival; the log also holds the shorter
  // traffic of the connection.
  for (const auto& f : sim.Log())
    if (f.kind == "rx" && f.bytes.size() == core::BlockFrameSize) uploaded.push_back(f.bytes);
  // Stops the test before the loop indexes a list that is too short.
  ASSERT_EQ(uploaded.size(), 21u);
  for (int number = 0; number < core::BlockTotal; ++number) {
    const auto id = core::UploadBlockId(number);
    const auto expected = core::MakeBlockFrame(core::BlockToDevice, preset, id.group, id.mode);
    // Compares by position, so the blocks must arrive in upload order as well as with the right
    // content.
    EXPECT_EQ(uploaded[static_cast<std::size_t>(number)], std::vector<std::uint8_t>(expected.begin(), expected.end()))
        << "block " << number;
  }
}

// The simulator stops answering after 5 blocks, so the link is lost part way through reading the
// settings and the program never reaches on-line.
TEST(ProgramEndToEnd, ProcessorFallingSilentMidDownloadGivesConnectError) {
  e2e::SimProcess sim({"--silent-after-blocks", "5"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  RunningProgram pc(sim.LinkPath());
  // Waits for a message of whatever kind; the exact comparison that follows then tells a failure
  // from a wrongly reported success.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !pc.dialogs.messages.empty(); }, 20000));
  EXPECT_EQ(pc.dialogs.MessageTexts(), QStringList{"Connect Error!"});
  EXPECT_TRUE(pc.Caption().endsWith("[Off-line]"));
  // The caption, the link state and the closed link window are checked separately, since each
  // could be left behind when a download is abandoned.
  EXPECT_EQ(Inside(*pc.program).link().LinkState, core::LinkOffline);
  EXPECT_FALSE(pc.program->mainFrame()->IsShown(core::ChildWindow::Link));
}

}  // namespace
