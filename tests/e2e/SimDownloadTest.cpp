// The PC side over QtSerialPort and the core's receive path against a running ds521-sim: a full
// download, recovery from faulty blocks, memory kept across runs, and a pulled cable.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "SimProcess.h"
#include "core/Link.h"
#include "sim/Factory.h"
#include "ui/platform/QtSerialPort.h"

namespace {

// An immediately acknowledging PC: every delivery goes through the core's receive handler,
// and each block result is answered at once (next, or resend) instead of on a 100 ms tick.
class QuickPc {
 public:
  explicit QuickPc(const std::string& device) : link_(image_, comm_, probe_) {
    comm_.SetCommName(device);
    comm_.SetOnReceiveData([this](const std::uint8_t* buffer, std::uint16_t length) {
      link_.ReceiveData(buffer, length);
      ++deliveries_;
      const core::BlockResult result = link_.LastBlockResult;
      link_.LastBlockResult = core::BlockResult::None;
      if (result == core::BlockResult::Stored || result == core::BlockResult::Repeated)
        link_.SendCommand(core::CmdWriteValue, core::FlowAddress, 1);
      else if (result != core::BlockResult::None) link_.SendCommand(core::CmdWriteValue, core::FlowAddress, 2);
    });
  }
  core::OpenResult Open() { return comm_.OpenPort(); }
  // Connection request, then waits until the counts are complete (or the limit passes).
  bool Download() {
    link_.SendCommand(core::CmdWriteValue, core::ConnectAddress, 1);
    return QTest::qWaitFor([this] { return link_.BlockCount == core::FullDownload; }, 20000);
  }
  void Write(std::uint16_t address, std::int32_t value) { link_.SendCommand(core::CmdWriteValue, address, value); }

  ui::QtSerialPort comm_;
  core::ManualTimer probe_;
  core::ParamImage image_;
  core::Link link_;
  int deliveries_ = 0;
};

// Every cell of the 21 blocks equal in both images.
void ExpectSameBlocks(const core::ParamImage& got, const core::ParamImage& expected) {
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    for (int j = 0; j < core::ModeBlockSize; ++j)
      ASSERT_EQ(got.Cell(id.group, id.mode, j), expected.Cell(id.group, id.mode, j))
          << "block " << number << " offset " << j;
  }
}

std::vector<std::uint8_t> Frame(std::uint16_t address, std::int32_t value) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return {f.begin(), f.end()};
}

TEST(SimEndToEnd, FullDownloadOverQtSerialPort) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  QuickPc pc(sim.LinkPath());  // the stable link works as a port name as well as the device
  const core::OpenResult open = pc.Open();
  ASSERT_TRUE(open.ok) << open.reason;
  ASSERT_TRUE(pc.Download());
  ExpectSameBlocks(pc.image_, sim::FactorySettings());
  EXPECT_EQ(pc.deliveries_, core::BlockTotal) << "every block arrives as a delivery of its own";

  // The frame log shows the exchange byte for byte: request, then block and acknowledgement
  // in turn.
  QTest::qWait(200);
  const std::vector<e2e::LoggedFrame> log = sim.Log();
  ASSERT_EQ(log.size(), 1u + 2u * core::BlockTotal);
  EXPECT_EQ(log[0].kind, "rx");
  EXPECT_EQ(log[0].bytes, Frame(core::ConnectAddress, 1));
  for (int number = 0; number < core::BlockTotal; ++number) {
    const e2e::LoggedFrame& block = log[1 + 2 * number];
    const e2e::LoggedFrame& ack = log[2 + 2 * number];
    EXPECT_EQ(block.kind, "tx");
    ASSERT_EQ(block.bytes.size(), core::BlockFrameSize);
    EXPECT_EQ(block.bytes[1], core::BlockFromDevice);
    EXPECT_EQ(ack.kind, "rx");
    EXPECT_EQ(ack.bytes, Frame(core::FlowAddress, 1));
    EXPECT_LE(block.seconds, ack.seconds);
  }
  EXPECT_EQ(sim.Stop(), 0);
}

TEST(SimEndToEnd, CorruptAndSplitBlocksAreRecoveredByResendRequests) {
  e2e::SimProcess sim({"--corrupt-block", "5", "--split-block", "12"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  QuickPc pc(sim.DevicePath());
  ASSERT_TRUE(pc.Open().ok);
  ASSERT_TRUE(pc.Download());
  ExpectSameBlocks(pc.image_, sim::FactorySettings());
  QTest::qWait(200);
  int resends = 0;
  for (const e2e::LoggedFrame& f : sim.Log()) resends += f.kind == "rx" && f.bytes == Frame(core::FlowAddress, 2);
  EXPECT_EQ(resends, 2) << "one for the bad checksum, one for the split block's first part";
}

TEST(SimEndToEnd, MemoryIsKeptAcrossRunsInTheStateFile) {
  const auto dir = std::filesystem::temp_directory_path() / ("ds521-e2e-state-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string state = (dir / "memory.txt").string();
  core::ParamImage expected = sim::FactorySettings();
  {
    e2e::SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    QuickPc pc(sim.DevicePath());
    ASSERT_TRUE(pc.Open().ok);
    pc.Write(0x0018, 3);    // microphone mode 4
    pc.Write(0x022D, 150);  // its high-pass
    pc.Write(0x0010, 77);   // music limit volume
    QTest::qWait(300);
    pc.comm_.ClosePort();
    EXPECT_EQ(sim.Stop(), 0);
  }
  expected[core::CellIndex(0, 0, 24)] = 3;
  expected[core::CellIndex(2, 3, 45)] = 150;
  expected[core::CellIndex(0, 0, 16)] = 77;
  {
    e2e::SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.Started()) << sim.Error();
    QuickPc pc(sim.DevicePath());
    ASSERT_TRUE(pc.Open().ok);
    ASSERT_TRUE(pc.Download());
    ExpectSameBlocks(pc.image_, expected);
  }
  std::filesystem::remove_all(dir);
}

TEST(SimEndToEnd, UnplugIsReportedOnceAndClosesThePort) {
  e2e::SimProcess sim({"--unplug-after", "1"});
  ASSERT_TRUE(sim.Started()) << sim.Error();
  // By the link: a freed /dev/pts number may be taken at once by another test's terminal.
  QuickPc pc(sim.LinkPath());
  QSignalSpy failed(&pc.comm_, &ui::QtSerialPort::PortFailed);
  ASSERT_TRUE(pc.Open().ok);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !pc.comm_.IsOpen(); }, 10000));
  QTest::qWait(300);
  EXPECT_EQ(failed.count(), 1);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !sim.Running(); }, 10000));
  EXPECT_EQ(sim.Stop(), 0);
  EXPECT_FALSE(pc.comm_.OpenPort().ok) << "the device and its link are gone";
}

}  // namespace
