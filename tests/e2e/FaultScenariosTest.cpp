// The link's faults end to end: the whole program (windows offscreen, the real serial
// component) against ds521-sim with its fault options. Each scenario ends in the link state the
// program promises, the window thread never held for long, and the image holding only values
// the processor sent.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "../ui/ProgramInternals.h"
#include "FaultHarness.h"
#include "core/Catalogue.h"
#include "core/Preset.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

using namespace e2e;

// --- Downloads ---------------------------------------------------------------------------

TEST(FaultScenarios, CorruptedBlockIsAskedForAgainAndTheDownloadCompletes) {
  Session s({"--corrupt-block", "4"});
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline()) << s.pc->Caption().toStdString();
  EXPECT_EQ(s.pc->Messages(), QStringList{"Connection is successful!"});
  EXPECT_EQ(Inside(s.P()).link().LinkState, core::LinkOnline);
  EXPECT_TRUE(s.P().mainFrame()->IsShown(core::ChildWindow::Parameter));
  EXPECT_FALSE(s.P().mainFrame()->IsShown(core::ChildWindow::Link));
  ExpectSameBlocks(Inside(s.P()).image(), s.factory, "image");
  s.ExpectOnlyProcessorValues();

  // Block 4 came twice, the bad copy answered by the one resend request, the good one acknowledged.
  const auto log = LogWithAcknowledgements(s.sim, core::BlockTotal);
  const auto sent = Blocks(log, "tx");
  ASSERT_EQ(sent.size(), 22u);
  EXPECT_EQ(sent[4].bytes[3], 1) << "music";
  EXPECT_EQ(sent[4].bytes[2], 3) << "mode 3";
  EXPECT_TRUE(std::equal(sent[4].bytes.begin(), sent[4].bytes.end() - 1, sent[5].bytes.begin()));
  EXPECT_NE(sent[4].bytes.back(), sent[5].bytes.back()) << "the first copy has a wrong checksum";
  EXPECT_EQ(Count(log, "rx", ResendRequest), 1);
  EXPECT_EQ(Count(log, "rx", Acknowledgement), 21);
  const auto resend = std::find_if(log.begin(), log.end(), [](const LoggedFrame& f) { return f.bytes == ResendRequest; });
  EXPECT_GT(resend->seconds, sent[4].seconds);
  EXPECT_LE(resend->seconds, sent[5].seconds);
  ExpectResponsive(s.beat, "corrupted block");
}

TEST(FaultScenarios, NoiseAroundBlocksNeverFailsTheDownload) {
  const struct {
    const char* what;
    std::vector<std::string> faults;
  } cases[] = {
      {"a piece of block 0 before it", {"--junk-before", "0"}},
      {"a piece of block 5 before it", {"--junk-before", "5"}},
      // A piece of a block, random bytes, a 2048-byte burst starting FC B0 FF FF FF and a bad
      // reply, in turn before and right after every block.
      {"junk around every block", {"--junk-around-blocks", "--no-pace"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session s(c.faults);
    ASSERT_TRUE(s.Start()) << s.sim.Error();
    ASSERT_TRUE(s.WaitOnline()) << s.pc->Caption().toStdString();
    EXPECT_EQ(s.pc->Messages(), QStringList{"Connection is successful!"});
    EXPECT_EQ(Inside(s.P()).link().BlockCount, core::FullDownload);
    ExpectSameBlocks(Inside(s.P()).image(), s.factory, "image");
    s.ExpectOnlyProcessorValues();
    // The noise was never answered: each block went out once and was acknowledged once.
    const auto log = LogWithAcknowledgements(s.sim, core::BlockTotal);
    EXPECT_EQ(Blocks(log, "tx").size(), 21u);
    EXPECT_EQ(Count(log, "rx", ResendRequest), 0);
    ExpectResponsive(s.beat, c.what);
  }
}

TEST(FaultScenarios, ConnectWhileTheStartUpCheckAwaitsItsAnswerDownloadsEveryBlockOnce) {
  // A processor that answers at once, and slow ones that answer within the second a port is
  // given: "Connect" is pressed after the check's request went out, before its answer.
  // A slow processor answers each request: blocks the first one brought come again and are
  // acknowledged again, but counted once.
  const struct {
    const char* delay;
    int mostAcknowledgements;
  } cases[] = {{"0", 22}, {"0.3", 2 * core::BlockTotal}, {"0.8", 2 * core::BlockTotal}};
  for (const auto& [delay, mostAcknowledgements] : cases) {
    SCOPED_TRACE(std::string("answering after ") + delay + " s");
    SimProcess sim({"--slow-connect", delay});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    ProgramOnPort pc({sim.LinkPath()});  // the start-up check tries the simulator
    const auto connectRequest = Frame(core::ConnectAddress, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Count(sim.Log(), "rx", connectRequest) == 1; }, 10000));
    pc.ConnectTo(sim.LinkPath());  // the system page's connect, while that exchange is under way
    ASSERT_TRUE(QTest::qWaitFor([&] { return pc.Caption().endsWith("[On-line]"); }, 30000)) << pc.Caption().toStdString();
    EXPECT_EQ(pc.Messages(), QStringList{"Connection is successful!"});
    ui::Program& p = *pc.program;
    EXPECT_EQ(Inside(p).link().BlockCount, core::FullDownload) << "every block counted once";
    ExpectSameBlocks(Inside(p).image(), sim::FactorySettings(), "image");
    // Every block the processor sent for either request is in its log before it is read.
    const auto log = LogWithAcknowledgements(sim, core::BlockTotal);
    EXPECT_EQ(Count(log, "rx", connectRequest), 2);
    EXPECT_EQ(Count(log, "rx", ResendRequest), 0);
    EXPECT_LE(Count(log, "rx", Acknowledgement), mostAcknowledgements);
    EXPECT_GE(Blocks(log, "tx").size(), 21u);
  }
}

TEST(FaultScenarios, LostAcknowledgementIsAnsweredAgainAndTheDownloadCompletes) {
  Session s({"--drop-ack", "3"});
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline()) << s.pc->Caption().toStdString();
  EXPECT_EQ(s.pc->Messages(), QStringList{"Connection is successful!"});
  EXPECT_EQ(Inside(s.P()).link().BlockCount, core::FullDownload) << "block 3 stored and counted once";
  // Block 3 came twice; its second copy was acknowledged again, so the processor went on.
  const auto log = LogWithAcknowledgements(s.sim, core::BlockTotal + 1);
  const auto sent = Blocks(log, "tx");
  ASSERT_EQ(sent.size(), 22u);
  EXPECT_EQ(sent[3].bytes, sent[4].bytes);
  EXPECT_EQ(Count(log, "rx", ResendRequest), 0);
  ExpectSameBlocks(Inside(s.P()).image(), s.factory, "image");
  s.ExpectOnlyProcessorValues();
  ExpectResponsive(s.beat, "lost acknowledgement");
}

TEST(FaultScenarios, BlockSplitOverTwoDeliveriesIsAskedForAgainAndTheDownloadCompletes) {
  Session s({"--split-block", "9"});
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline()) << s.pc->Caption().toStdString();
  EXPECT_EQ(s.pc->Messages(), QStringList{"Connection is successful!"});
  ExpectSameBlocks(Inside(s.P()).image(), s.factory, "image");
  s.ExpectOnlyProcessorValues();
  const auto log = LogWithAcknowledgements(s.sim, core::BlockTotal);
  EXPECT_EQ(Count(log, "rx", ResendRequest), 1) << "the first part is refused, the second ignored";
  EXPECT_EQ(Count(log, "rx", Acknowledgement), 21);
  EXPECT_EQ(Blocks(log, "tx").size(), 21u) << "the split block's parts are logged as two writes";
  ExpectResponsive(s.beat, "split block");
}

// --- Uploads -----------------------------------------------------------------------------

// A preset differing from the processor in every block, with values each control can show (a
// value outside a control's range would come back clamped from the refresh after the upload):
// every mode of a channel takes the next mode's settings, and the system block changes in a
// cell no control shows.
core::ParamImage PresetFor(const core::ParamImage& image) {
  core::ParamImage preset = image;
  for (int group = core::MusicGroup; group <= core::EffectGroup; ++group) {
    const int modes = core::HighestMode[static_cast<std::size_t>(group)] + 1;
    for (int mode = 0; mode < modes; ++mode)
      for (int j = 0; j < core::ModeBlockSize; ++j)
        preset[core::CellIndex(group, mode, j)] = image.Cell(group, (mode + 1) % modes, j);
  }
  int unshown = 0;
  while (core::FindParam(static_cast<std::uint16_t>(unshown)) != nullptr) ++unshown;
  preset[core::CellIndex(core::SystemGroup, 0, unshown)] = image.Cell(core::SystemGroup, 0, unshown) + 1;
  return preset;
}

void StartImport(Session& s, const core::ParamImage& preset) {
  const QString file = QString::fromStdString(s.sim.Folder()) + "/upload.dat";
  ASSERT_TRUE(core::SavePresetFile(core::PathFromUtf8(file.toStdString()), preset).ok);
  s.pc->dialogs.script.files = {file};
  s.pc->dialogs.script.answers = {true};
  s.P().systemWindow()->LoadPreset();
  ASSERT_FALSE(s.P().systemWindow()->PresetAborted);
  ASSERT_TRUE(Inside(s.P()).uploadTimer().IsActive());
}

TEST(FaultScenarios, RejectedUploadBlockIsSentAgainAndTheUploadCompletes) {
  Session s({"--reject-upload", "7"}, true);
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline());
  const core::ParamImage preset = PresetFor(Inside(s.P()).image());
  StartImport(s, preset);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Inside(s.P()).uploadTimer().IsActive(); }, 30000));

  EXPECT_EQ(s.pc->Messages(), QStringList{"Connection is successful!"}) << "no time-out";
  EXPECT_FALSE(s.P().mainFrame()->IsShown(core::ChildWindow::Link));
  EXPECT_TRUE(Inside(s.P()).presenceTimer().IsActive()) << "the presence probe runs again";
  EXPECT_TRUE(s.pc->Caption().endsWith("[On-line]"));
  EXPECT_EQ(Inside(s.P()).link().LinkState, core::LinkOnline);

  // Blocks 0..20 in upload order, block 7 twice in a row.
  const auto uploaded = Blocks(s.sim.Log(), "rx");
  ASSERT_EQ(uploaded.size(), 22u);
  for (std::size_t i = 0; i < uploaded.size(); ++i) {
    const int number = static_cast<int>(i <= 7 ? i : i - 1);
    const core::BlockId id = core::UploadBlockId(number);
    const auto expected = core::MakeBlockFrame(core::BlockToDevice, preset, id.group, id.mode);
    EXPECT_EQ(uploaded[i].bytes, std::vector<std::uint8_t>(expected.begin(), expected.end())) << "frame " << i;
  }
  QTest::qWait(300);  // the state file follows the last accepted block
  ExpectSameBlocks(s.Memory(), preset, "processor memory");
  ExpectSameBlocks(Inside(s.P()).image(), preset, "image");
  s.ExpectOnlyProcessorValues(&preset);
  ExpectResponsive(s.beat, "rejected upload block");
}

TEST(FaultScenarios, ProcessorFallingSilentMidUploadGivesTimeOutOnTheFiftyFirstTick) {
  constexpr int AcceptedBlocks = 5;
  Session s({"--silent-after-upload", std::to_string(AcceptedBlocks)}, true);
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline());
  const core::ParamImage preset = PresetFor(Inside(s.P()).image());
  StartImport(s, preset);

  // Block 5 reaches the processor and gets no answer; the upload timer keeps ticking meanwhile.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Blocks(s.sim.Log(), "rx").size() == AcceptedBlocks + 1; }, 20000));
  QTest::qWait(700);
  ASSERT_EQ(Inside(s.P()).linkControl()->UploadBlockIndex, AcceptedBlocks);
  ASSERT_TRUE(Inside(s.P()).uploadTimer().IsActive());

  // The remaining ticks of the 300 ms timer are driven here instead of waited out. Counted from
  // the tick that handled the last reply, the 51st gives up.
  Inside(s.P()).uploadTimer().Stop();
  const int ticked = Inside(s.P()).linkControl()->UploadTicks;
  ASSERT_GE(ticked, 1);
  ASSERT_LT(ticked, core::UploadTickLimit);
  for (int tick = ticked + 1; tick <= core::UploadTickLimit; ++tick) {
    Inside(s.P()).linkControl()->UploadTick();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(s.pc->dialogs.script.messages.size(), 1u) << "no time-out after 50 ticks";
  Inside(s.P()).linkControl()->UploadTick();
  EXPECT_EQ(s.pc->Messages(), (QStringList{"Connection is successful!", "Time out!"}));
  EXPECT_EQ(s.pc->dialogs.script.messages.back().title, "Information");
  EXPECT_TRUE(s.pc->Caption().endsWith("[Off-line]"));
  EXPECT_EQ(Inside(s.P()).link().LinkState, core::LinkOnline) << "the port stays open";
  EXPECT_FALSE(Inside(s.P()).uploadTimer().IsActive());
  EXPECT_FALSE(Inside(s.P()).presenceTimer().IsActive());
  EXPECT_FALSE(s.P().mainFrame()->IsShown(core::ChildWindow::Link));

  // The processor holds the five accepted blocks of the preset and its own values elsewhere.
  const auto uploaded = Blocks(s.sim.Log(), "rx");
  EXPECT_EQ(uploaded.size(), AcceptedBlocks + 1u) << "nothing sent again after the silence";
  core::ParamImage expected = s.factory;
  for (int number = 0; number < AcceptedBlocks; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    for (int j = 0; j < core::ModeBlockSize; ++j)
      expected[core::CellIndex(id.group, id.mode, j)] = preset.Cell(id.group, id.mode, j);
  }
  ExpectSameBlocks(s.Memory(), expected, "processor memory");
  s.ExpectOnlyProcessorValues(&preset);

  // An edit after the time-out is kept for the next connect, although LinkState is on-line.
  Inside(s.P()).params().SendParam(0x0010, 77);
  QTest::qWait(300);
  EXPECT_EQ(Count(s.sim.Log(), "rx", Frame(0x0010, 77)), 0);
  ExpectResponsive(s.beat, "silent upload");
}

// --- A silent processor ---------------------------------------------------------------------

TEST(FaultScenarios, SilentProcessorIsToldWithin45SecondsWhileTheUserEdits) {
  Session s({"--no-probe-replies"});
  ASSERT_TRUE(s.Start()) << s.sim.Error();
  ASSERT_TRUE(s.WaitOnline());
  Inside(s.P()).presenceTimer().Stop();  // its 5 s ticks are driven here
  int seconds = 0;
  while (s.pc->Messages().size() == 1 && seconds < 120) {
    Inside(s.P()).linkControl()->PresenceProbeTick();
    seconds += core::ProbeIntervalSeconds;
    QCoreApplication::processEvents();
    // The status bar counts the silence from the first probe that went unanswered.
    if (s.pc->Messages().size() == 1 && seconds > core::ProbeIntervalSeconds)
      EXPECT_EQ(s.P().mainFrame()->StatusLinkText(),
                QString::fromStdString(std::to_string(seconds - core::ProbeIntervalSeconds) + " 秒无应答"));
    if (seconds % 10 == 0) Inside(s.P()).params().SendParam(0x0010, 60 + seconds);  // an edit every 10 s
  }
  EXPECT_LE(seconds, 45);
  EXPECT_EQ(s.pc->Messages(), (QStringList{"Connection is successful!", "Device Off-line!"}));
  EXPECT_TRUE(s.pc->Caption().endsWith("[Off-line]"));
  EXPECT_EQ(Inside(s.P()).link().LinkState, core::LinkOffline);
  // The edits reached the processor all along: it is only deaf to the probe.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Count(s.sim.Log(), "rx", Frame(0x0010, 60 + 30)) == 1; }, 5000));
  ExpectResponsive(s.beat, "silent processor");
}

// --- The processor unplugged ---------------------------------------------------------------

TEST(FaultScenarios, UnpluggedProcessorGoesOfflineAtOnceWithOneMessageAndWithoutBusyLoop) {
  Session s({"--unplug-after", "9"});
  ASSERT_TRUE(s.sim.Started()) << s.sim.Error();
  QElapsedTimer sinceStart;
  sinceStart.start();
  ASSERT_TRUE(s.Start());
  QSignalSpy failed(&s.pc->comm, &ui::QtSerialPort::PortFailed);
  ASSERT_TRUE(s.WaitOnline());
  std::printf("on-line %lld ms after the simulator started (it unplugs at 9000 ms)\n",
              static_cast<long long>(sinceStart.elapsed()));
  ASSERT_TRUE(s.sim.Running()) << "on-line before the unplug";
  ASSERT_TRUE(Inside(s.P()).presenceTimer().IsActive());

  ASSERT_TRUE(QTest::qWaitFor([&] { return !s.pc->comm.IsOpen(); }, 20000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !s.sim.Running(); }, 5000));

  // While the device is gone nothing spins: the process's CPU time over 1.5 s of waiting.
  QElapsedTimer wall;
  const double cpuBefore = e2e::ProcessCpuSeconds();
  wall.start();
  QTest::qWait(1500);
  const double cpu = e2e::ProcessCpuSeconds() - cpuBefore;
  const double share = cpu / (static_cast<double>(wall.elapsed()) / 1000.0);
  std::printf("CPU while the port is gone: %.3f s over %lld ms (%.1f %%)\n", cpu,
              static_cast<long long>(wall.elapsed()), 100.0 * share);
  EXPECT_LT(share, 0.25);
  EXPECT_EQ(failed.count(), 1) << "one report, however many errors the device raised";

  // Off-line at once, told once with the port and the system's reason; the probe is stopped,
  // so no "Device Off-line!" follows, and an edit is no longer sent anywhere.
  const QStringList told = s.pc->Messages();
  ASSERT_EQ(told.size(), 2) << told.join(" | ").toStdString();
  EXPECT_EQ(told[0], "Connection is successful!");
  EXPECT_TRUE(told[1].startsWith(QString::fromStdString("连接中断：" + s.sim.LinkPath() + ": "))) << told[1].toStdString();
  EXPECT_GT(told[1].size(), QString::fromStdString("连接中断：" + s.sim.LinkPath() + ": ").size());
  EXPECT_EQ(s.pc->dialogs.script.messages.back().title, "Error");
  core::Link& link = Inside(s.P()).link();
  EXPECT_TRUE(s.pc->Caption().endsWith("[Off-line]"));
  EXPECT_EQ(link.LinkState, core::LinkOffline);
  EXPECT_FALSE(Inside(s.P()).presenceTimer().IsActive());
  EXPECT_EQ(link.BlockCount, (core::BlockCounts{0, 0, 0, 0}));
  const int probeMisses = link.ProbeMisses;
  Inside(s.P()).params().SendParam(0x0010, Inside(s.P()).params().Value(0x0010));  // an edit that keeps the value
  EXPECT_EQ(link.ProbeMisses, probeMisses) << "nothing sent while off-line";
  EXPECT_EQ(failed.count(), 1);

  // Connecting again to the vanished device: off-line at once, with the reason.
  s.P().parameterWindow()->ConnectButton()->click();
  ASSERT_EQ(s.pc->Messages().size(), 3);
  EXPECT_EQ(s.pc->Messages()[2], QString::fromStdString("无法打开 " + s.sim.LinkPath() + "：端口不存在"));
  EXPECT_FALSE(Inside(s.P()).downloadTimer().IsActive());
  EXPECT_NE(Inside(s.P()).linkControl()->LastOpenFailure, "");
  QTest::qWait(100);
  ExpectSameBlocks(Inside(s.P()).image(), s.factory, "image");
  s.ExpectOnlyProcessorValues();
  ExpectResponsive(s.beat, "unplugged");
}

}  // namespace
