// The Win32 serial port against a far end on a second COM port: frames handed on as soon as
// they are complete, other bytes by silence and at 2048 bytes, dropped input, write order,
// open failures, writes while closed and a line that goes away.
#include <windows.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

#include "core/Frames.h"
#include "core/ParamImage.h"
#include "ui/platform/WinSerialPort.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Pair {
  std::string port, farPort;
};

Pair TestPair() {
  const char* names = std::getenv("AEC_TEST_COM_PAIR");
  Pair p;
  if (names) std::istringstream(names) >> p.port >> p.farPort;
  return p;
}

// Wine does not keep a second program off an open COM port (Windows does).
bool UnderWine() { return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr; }

// The far end of the line, opened with plain Win32 calls of its own.
class FarEnd {
 public:
  explicit FarEnd(const std::string& name) {
    h_ = CreateFileW(ui::WinSerialPort::DevicePath(name).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                     OPEN_EXISTING, 0, nullptr);
    if (h_ == INVALID_HANDLE_VALUE) return;
    COMMTIMEOUTS t{};
    t.ReadIntervalTimeout = MAXDWORD;
    t.ReadTotalTimeoutMultiplier = MAXDWORD;
    t.ReadTotalTimeoutConstant = 20;
    t.WriteTotalTimeoutConstant = 1000;
    SetCommTimeouts(h_, &t);
    PurgeComm(h_, PURGE_RXCLEAR | PURGE_TXCLEAR);
  }
  ~FarEnd() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  void Write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      DWORD n = 0;
      if (!WriteFile(h_, bytes.data() + done, static_cast<DWORD>(bytes.size() - done), &n, nullptr)) return;
      done += n;
    }
  }
  // What arrives until `quietMs` pass without a byte.
  Bytes Read(int quietMs = 500) {
    Bytes out;
    auto last = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - last < std::chrono::milliseconds(quietMs)) {
      std::uint8_t buf[4096];
      DWORD n = 0;
      if (!ReadFile(h_, buf, sizeof buf, &n, nullptr)) break;
      if (n > 0) {
        out.insert(out.end(), buf, buf + n);
        last = std::chrono::steady_clock::now();
      }
    }
    return out;
  }

 private:
  HANDLE h_ = INVALID_HANDLE_VALUE;
};

Bytes Pattern(std::size_t count, int seed = 0) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
  return b;
}

Bytes DeviceBlock(int number) {
  core::ParamImage image;
  for (int i = 0; i < core::CellCount; ++i) image[i] = (i * 13 + number) & 0xFFFF;
  const core::BlockId id = core::UploadBlockId(number);
  const core::BlockFrame f = core::MakeBlockFrame(core::BlockFromDevice, image, id.group, id.mode);
  return Bytes(f.begin(), f.end());
}

class WinSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (pair_.farPort.empty()) GTEST_SKIP() << "AEC_TEST_COM_PAIR names no pair of joined COM ports";
    far_ = std::make_unique<FarEnd>(pair_.farPort);
    ASSERT_TRUE(far_->ok()) << pair_.farPort << " does not open";
    comm_.SetCommName(pair_.port);
    comm_.SetOnReceiveData([this](const std::uint8_t* buffer, std::uint16_t length) {
      deliveries_.emplace_back(buffer, buffer + length);
    });
  }
  void Open() {
    const core::OpenResult r = comm_.OpenPort();
    ASSERT_TRUE(r.ok) << r.reason;
  }
  // Runs the event loop until `count` deliveries have come (generous limit), then a little
  // longer, so that an extra delivery would show.
  void WaitForDeliveries(std::size_t count) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return deliveries_.size() >= count; }, 10000));
    QTest::qWait(3 * ui::WinSerialPort::SilenceMs);
  }

  const Pair pair_ = TestPair();
  std::unique_ptr<FarEnd> far_;
  ui::WinSerialPort comm_;
  std::vector<Bytes> deliveries_;
};

TEST_F(WinSerialPortTest, FramesGoOnAsSoonAsCompleteAndFramesBackToBackStayApart) {
  Open();
  const Bytes block = DeviceBlock(3), reply{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1}, next = DeviceBlock(4);
  Bytes burst = block;
  burst.insert(burst.end(), reply.begin(), reply.end());
  burst.insert(burst.end(), next.begin(), next.end());
  far_->Write(burst);
  WaitForDeliveries(3);
  EXPECT_EQ(deliveries_, (std::vector<Bytes>{block, reply, next}));

  // A frame followed by a stream of other bytes that never falls silent for 100 ms: the frame
  // does not wait for the silence, the rest does.
  deliveries_.clear();
  std::thread writer([&] {
    far_->Write(block);
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      far_->Write({0x11});
    }
  });
  WaitForDeliveries(2);
  writer.join();
  ASSERT_EQ(deliveries_.size(), 2u);
  EXPECT_EQ(deliveries_[0], block);
  EXPECT_EQ(deliveries_[1], Bytes(12, 0x11));
}

TEST_F(WinSerialPortTest, SilenceEndsAChunkAlsoInsideAFrame) {
  Open();
  const Bytes a = Pattern(10, 1), block = DeviceBlock(9);
  std::thread writer([&] {
    // No frame: its pieces come well inside the silence time and make one delivery.
    far_->Write(Bytes(a.begin(), a.begin() + 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    far_->Write(Bytes(a.begin() + 4, a.end()));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    // Half a frame, a long pause, the other half: two deliveries.
    far_->Write(Bytes(block.begin(), block.begin() + 72));
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    far_->Write(Bytes(block.begin() + 72, block.end()));
  });
  WaitForDeliveries(3);
  writer.join();
  EXPECT_EQ(deliveries_, (std::vector<Bytes>{a, Bytes(block.begin(), block.begin() + 72),
                                             Bytes(block.begin() + 72, block.end())}));
}

TEST_F(WinSerialPortTest, ALongBurstIsCutInto2048ByteChunks) {
  Open();
  const Bytes burst = Pattern(2 * ui::WinSerialPort::MaxChunk + 904, 5);
  far_->Write(burst);
  WaitForDeliveries(3);
  ASSERT_EQ(deliveries_.size(), 3u);
  EXPECT_EQ(deliveries_[0].size(), ui::WinSerialPort::MaxChunk);
  EXPECT_EQ(deliveries_[1].size(), ui::WinSerialPort::MaxChunk);
  Bytes joined;
  for (const Bytes& d : deliveries_) joined.insert(joined.end(), d.begin(), d.end());
  EXPECT_EQ(joined, burst);
}

TEST_F(WinSerialPortTest, DiscardedInputIsNeverDelivered) {
  Open();
  far_->Write(Pattern(40, 9));  // taken in, waiting for its silence
  QTest::qWait(30);
  comm_.DiscardInput();
  far_->Write(DeviceBlock(0));  // read by the port's thread while the window thread is busy
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  comm_.DiscardInput();
  const Bytes after{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};
  far_->Write(after);
  WaitForDeliveries(1);
  EXPECT_EQ(deliveries_, std::vector<Bytes>{after});
}

TEST_F(WinSerialPortTest, WritesLeaveInCallOrderAndTheLastOneBeforeClosingToo) {
  Open();
  Bytes expected;
  for (int i = 0; i < 30; ++i) {
    const Bytes frame = Pattern(i % 2 ? 7 : 144, i);
    EXPECT_TRUE(comm_.WriteBytes(frame.data(), frame.size()));
    expected.insert(expected.end(), frame.begin(), frame.end());
  }
  const Bytes notice = {0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1};
  ASSERT_TRUE(comm_.WriteBytes(notice.data(), notice.size()));
  expected.insert(expected.end(), notice.begin(), notice.end());
  comm_.ClosePort();
  EXPECT_EQ(far_->Read(), expected);
}

TEST_F(WinSerialPortTest, WhileClosedNothingIsSentAndNothingKeptForTheNextOpen) {
  const Bytes frame = {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};
  EXPECT_FALSE(comm_.WriteBytes(frame.data(), frame.size()));
  Open();
  comm_.ClosePort();
  comm_.ClosePort();  // closing a closed port does nothing
  EXPECT_FALSE(comm_.IsOpen());
  EXPECT_FALSE(comm_.WriteBytes(frame.data(), frame.size()));
  EXPECT_TRUE(far_->Read(200).empty());

  far_->Write(Pattern(100, 9));  // the tail of a block the other side was still sending
  QTest::qWait(100);
  Open();
  const Bytes fresh = Pattern(7, 4);
  far_->Write(fresh);
  WaitForDeliveries(1);
  EXPECT_EQ(deliveries_, std::vector<Bytes>{fresh});
}

TEST_F(WinSerialPortTest, OpenFailsWithAReason) {
  Open();
  const core::OpenResult again = comm_.OpenPort();
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.reason.find("already open"), std::string::npos) << again.reason;
  EXPECT_TRUE(comm_.IsOpen()) << "a failed second open leaves the port as it was";

  const struct {
    std::string name;
    std::string reason;
    core::OpenFailure kind;
  } cases[] = {
      {"COM19", "no such port", core::OpenFailure::NotFound},
      {"NUL", "not a serial device", core::OpenFailure::NotSerial},
      {pair_.port, "in use", core::OpenFailure::InUse},  // held by comm_
  };
  for (const auto& c : cases) {
    if (c.kind == core::OpenFailure::InUse && UnderWine()) {
      std::cout << "under Wine a port in use opens again: that row is left to Windows\n";
      continue;
    }
    ui::WinSerialPort other;
    other.SetCommName(c.name);
    const core::OpenResult r = other.OpenPort();
    EXPECT_FALSE(r.ok) << c.name;
    EXPECT_EQ(r.kind, c.kind) << c.name << ": " << r.reason;
    EXPECT_NE(r.reason.find(c.reason), std::string::npos) << c.name << ": " << r.reason;
    EXPECT_EQ(r.reason.rfind(c.name, 0), 0u) << r.reason;
    EXPECT_FALSE(other.IsOpen());
  }
}

// A line whose far end goes away while the port is open (a pseudo-terminal whose other end
// ends, an adapter pulled out): the run names such a port in AEC_TEST_VANISHING_COM, its far
// end ending at the first byte it receives. The port closes itself and says so once, with the
// system's reason; a write after it is refused.
TEST(WinSerialPortVanishedLine, TheLostLineClosesThePortAndIsReportedOnceWithItsReason) {
  const char* name = std::getenv("AEC_TEST_VANISHING_COM");
  if (!name || !*name) GTEST_SKIP() << "AEC_TEST_VANISHING_COM names no port whose far end goes away";
  ui::WinSerialPort comm;
  comm.SetCommName(name);
  QSignalSpy failed(&comm, &ui::WinSerialPort::PortFailed);
  std::vector<std::string> told;  // what the link hears
  comm.SetOnPortFailed([&](const std::string& reason) { told.push_back(reason); });
  const core::OpenResult r = comm.OpenPort();
  ASSERT_TRUE(r.ok) << r.reason;
  const Bytes cue = {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};
  ASSERT_TRUE(comm.WriteBytes(cue.data(), cue.size()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !comm.IsOpen(); }, 15000)) << "the lost line was never noticed";
  QTest::qWait(300);
  EXPECT_EQ(failed.count(), 1);
  ASSERT_EQ(told.size(), 1u);
  std::cout << "reported: " << told[0] << "\n";
  const std::string prefix = std::string(name) + ": ";
  EXPECT_EQ(told[0].rfind(prefix, 0), 0u) << told[0];
  EXPECT_GT(told[0].size(), prefix.size()) << "no reason given";
  EXPECT_EQ(failed.first().first().toString().toStdString(), told[0]);
  EXPECT_FALSE(comm.WriteBytes(cue.data(), cue.size()));
}

TEST(WinSerialPortNames, TwentyComPortsOpenedThroughTheDeviceNamespace) {
  const std::vector<std::string> names = ui::WinSerialPort::PortNames();
  ASSERT_EQ(names.size(), 20u);
  EXPECT_EQ(names.front(), "COM1");
  EXPECT_EQ(names[9], "COM10");
  EXPECT_EQ(names.back(), "COM20");
  const struct {
    std::string name;
    std::wstring path;
  } cases[] = {{"COM1", L"\\\\.\\COM1"}, {"COM12", L"\\\\.\\COM12"}, {"\\\\.\\COM3", L"\\\\.\\COM3"}};
  for (const auto& c : cases) EXPECT_EQ(ui::WinSerialPort::DevicePath(c.name), c.path) << c.name;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
