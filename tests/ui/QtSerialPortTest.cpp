// QtSerialPort against a pseudo-terminal: frames handed on as soon as they are complete, other
// bytes by silence and at 2048 bytes, dropped input, write order, open failures, writes while
// closed, and a vanished line reported once.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <thread>
#include <vector>

#include "../core/Unprivileged.h"
#include "core/Frames.h"
#include "core/ParamImage.h"
#include "ui/platform/QtSerialPort.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The far end of the line: a pseudo-terminal master the test writes to and reads from.
class FarEnd {
 public:
  FarEnd() {
    fd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) return;
    path_ = ::ptsname(fd_);
    // Hold the device open in raw mode ourselves, so nothing is echoed before QtSerialPort opens it.
    device_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    ::tcgetattr(device_, &t);
    cfmakeraw(&t);
    ::tcsetattr(device_, TCSANOW, &t);
  }
  ~FarEnd() { Close(); }
  void Close() {
    if (device_ >= 0) ::close(device_);
    if (fd_ >= 0) ::close(fd_);
    fd_ = device_ = -1;
  }
  const std::string& path() const { return path_; }
  void Write(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n > 0) done += static_cast<std::size_t>(n);
      else std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // What arrives within `wait` ms of quiet.
  Bytes Read(int waitMs = 500) {
    Bytes out;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, waitMs) <= 0) break;
      std::uint8_t buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

 private:
  int fd_ = -1;
  int device_ = -1;
  std::string path_;
};

Bytes Pattern(std::size_t count, int seed = 0) {
  Bytes b(count);
  for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>((i * 7 + seed) & 0xFF);
  return b;
}

class QtSerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(far_.path().empty());
    silence_ = comm_.findChild<QTimer*>(QStringLiteral("silence"));
    ASSERT_NE(silence_, nullptr);
    comm_.SetCommName(far_.path());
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
    QTest::qWait(3 * ui::QtSerialPort::SilenceMs);
  }

  FarEnd far_;
  ui::QtSerialPort comm_;
  QTimer* silence_ = nullptr;  // ends what is no frame after 100 ms without a byte
  std::vector<Bytes> deliveries_;
};

TEST_F(QtSerialPortTest, OpensAPseudoTerminalAlthoughItHasNoModemLines) {
  Open();
  EXPECT_TRUE(comm_.IsOpen());
  EXPECT_EQ(comm_.BaudRate(), 57600);
}

TEST_F(QtSerialPortTest, BytesCloseInTimeMakeOneDeliveryAndSilenceEndsIt) {
  Open();
  const Bytes a = Pattern(10, 1), b = Pattern(134, 2), c = Pattern(7, 3);
  std::thread writer([&] {
    // a and b in small pieces well inside the silence time; c after a long pause.
    far_.Write(Bytes(a.begin(), a.begin() + 4));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    far_.Write(Bytes(a.begin() + 4, a.end()));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    far_.Write(b);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    far_.Write(c);
  });
  WaitForDeliveries(2);
  writer.join();
  Bytes first = a;
  first.insert(first.end(), b.begin(), b.end());
  ASSERT_EQ(deliveries_.size(), 2u);
  EXPECT_EQ(deliveries_[0], first);
  EXPECT_EQ(deliveries_[1], c);
}

Bytes DeviceBlock(int number) {
  core::ParamImage image;
  for (int i = 0; i < core::CellCount; ++i) image[i] = (i * 13 + number) & 0xFFFF;
  const core::BlockId id = core::UploadBlockId(number);
  const core::BlockFrame f = core::MakeBlockFrame(core::BlockFromDevice, image, id.group, id.mode);
  return Bytes(f.begin(), f.end());
}

TEST_F(QtSerialPortTest, FramesGoOnAsSoonAsCompleteAndFramesBackToBackStayApart) {
  Open();
  const Bytes block = DeviceBlock(3), reply{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x01, 0xA1}, next = DeviceBlock(4);
  Bytes burst = block;
  burst.insert(burst.end(), reply.begin(), reply.end());
  burst.insert(burst.end(), next.begin(), next.end());
  QSignalSpy silenceEnded(silence_, &QTimer::timeout);
  far_.Write(burst);
  WaitForDeliveries(3);
  EXPECT_EQ(deliveries_, (std::vector<Bytes>{block, reply, next}));
  EXPECT_EQ(silenceEnded.count(), 0) << "the last frame of the burst waited for the silence";

  // Noise right in front of a frame goes on by itself, at once, and the frame whole after it.
  deliveries_.clear();
  const Bytes noise{0x12, 0xFC, 0x34, 0x00, 0xFC, 0xB0, 0x01};
  Bytes noisy = noise;
  noisy.insert(noisy.end(), block.begin(), block.end());
  far_.Write(noisy);
  WaitForDeliveries(2);
  EXPECT_EQ(deliveries_, (std::vector<Bytes>{noise, block}));
  EXPECT_EQ(silenceEnded.count(), 0);

  // A frame followed by a stream of other bytes that never falls silent for 100 ms: the frame
  // does not wait for the silence, the rest does.
  deliveries_.clear();
  std::thread writer([&] {
    far_.Write(block);
    for (int i = 0; i < 12; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      far_.Write({0x11});
    }
  });
  WaitForDeliveries(2);
  writer.join();
  ASSERT_EQ(deliveries_.size(), 2u);
  EXPECT_EQ(deliveries_[0], block);
  EXPECT_EQ(deliveries_[1], Bytes(12, 0x11));
}

TEST_F(QtSerialPortTest, APartOfAFrameIsStillHandedOnAfterTheSilence) {
  Open();
  const Bytes block = DeviceBlock(9);
  std::thread writer([&] {
    far_.Write(Bytes(block.begin(), block.begin() + 72));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    far_.Write(Bytes(block.begin() + 72, block.end()));
  });
  WaitForDeliveries(2);
  writer.join();
  ASSERT_EQ(deliveries_.size(), 2u);
  EXPECT_EQ(deliveries_[0], Bytes(block.begin(), block.begin() + 72));
  EXPECT_EQ(deliveries_[1], Bytes(block.begin() + 72, block.end()));
}

TEST_F(QtSerialPortTest, DiscardedInputIsNeverDelivered) {
  Open();
  far_.Write(Pattern(40, 9));       // taken in by the event loop, waiting for its silence
  QTest::qWait(30);
  comm_.DiscardInput();
  far_.Write(DeviceBlock(0));       // still with the system: the window thread is busy
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  comm_.DiscardInput();
  const Bytes after{0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};
  far_.Write(after);
  WaitForDeliveries(1);
  EXPECT_EQ(deliveries_, std::vector<Bytes>{after});
}

TEST_F(QtSerialPortTest, ALongBurstIsCutInto2048ByteChunks) {
  Open();
  const Bytes burst = Pattern(2 * ui::QtSerialPort::MaxChunk + 904, 5);
  far_.Write(burst);
  WaitForDeliveries(3);
  ASSERT_EQ(deliveries_.size(), 3u);
  EXPECT_EQ(deliveries_[0].size(), ui::QtSerialPort::MaxChunk);
  EXPECT_EQ(deliveries_[1].size(), ui::QtSerialPort::MaxChunk);
  EXPECT_EQ(deliveries_[2].size(), 904u);
  Bytes joined;
  for (const Bytes& d : deliveries_) joined.insert(joined.end(), d.begin(), d.end());
  EXPECT_EQ(joined, burst);
}

TEST_F(QtSerialPortTest, WritesLeaveInCallOrder) {
  Open();
  Bytes expected;
  for (int i = 0; i < 30; ++i) {
    const Bytes frame = Pattern(i % 2 ? 7 : 144, i);
    EXPECT_TRUE(comm_.WriteBytes(frame.data(), frame.size()));
    expected.insert(expected.end(), frame.begin(), frame.end());
  }
  Bytes got;
  EXPECT_TRUE(QTest::qWaitFor([&] {
    const Bytes more = far_.Read(10);
    got.insert(got.end(), more.begin(), more.end());
    return got.size() >= expected.size();
  }, 10000));
  EXPECT_EQ(got, expected);
}

TEST_F(QtSerialPortTest, AFrameWrittenJustBeforeClosingStillLeaves) {
  Open();
  const Bytes notice = {0xFC, 0xA1, 0x00, 0x02, 0x00, 0x02, 0xA1};
  ASSERT_TRUE(comm_.WriteBytes(notice.data(), notice.size()));
  comm_.ClosePort();
  EXPECT_EQ(far_.Read(), notice);
}

TEST_F(QtSerialPortTest, WriteWhileClosedSendsNothing) {
  const Bytes frame = {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};
  EXPECT_FALSE(comm_.WriteBytes(frame.data(), frame.size()));
  Open();
  comm_.ClosePort();
  comm_.ClosePort();  // closing a closed port does nothing
  EXPECT_FALSE(comm_.IsOpen());
  EXPECT_FALSE(comm_.WriteBytes(frame.data(), frame.size()));
  QTest::qWait(50);
  EXPECT_TRUE(far_.Read(200).empty());
}

TEST_F(QtSerialPortTest, BytesThatCameWhileClosedAreNotDeliveredAfterReopening) {
  Open();
  comm_.ClosePort();
  far_.Write(Pattern(100, 9));  // the tail of a block the other side was still sending
  QTest::qWait(50);
  Open();
  const Bytes fresh = Pattern(7, 4);
  far_.Write(fresh);
  WaitForDeliveries(1);
  ASSERT_EQ(deliveries_.size(), 1u);
  EXPECT_EQ(deliveries_[0], fresh);
}

TEST_F(QtSerialPortTest, OpenFailsWithAReason) {
  Open();
  core::OpenResult again = comm_.OpenPort();
  EXPECT_FALSE(again.ok);
  EXPECT_NE(again.reason.find("already open"), std::string::npos) << again.reason;
  EXPECT_TRUE(comm_.IsOpen()) << "a failed second open leaves the port as it was";

  // A device the user may not open: the test suite runs as root, so that row runs in a child
  // that gave up root.
  FarEnd locked;
  ASSERT_EQ(::chmod(locked.path().c_str(), 0), 0);
  const struct {
    std::string name;
    std::string reason;
    core::OpenFailure kind;
    bool unprivileged = false;
  } cases[] = {
      {"/dev/ds521-no-such-port", "no such port", core::OpenFailure::NotFound},
      {"COM7", "no such port", core::OpenFailure::NotFound},
      {"/dev/null", "not a serial device", core::OpenFailure::NotSerial},
      {locked.path(), "permission denied", core::OpenFailure::PermissionDenied, true},
  };
  for (const auto& c : cases) {
    // Kind, whether the port is open, then the reason.
    const auto attempt = [&c] {
      ui::QtSerialPort other;
      other.SetCommName(c.name);
      const core::OpenResult r = other.OpenPort();
      return std::to_string(static_cast<int>(r.kind)) + (r.ok || other.IsOpen() ? " open " : " closed ") + r.reason;
    };
    const std::string told = c.unprivileged ? test_support::RunUnprivileged(attempt) : attempt();
    EXPECT_EQ(told.rfind(std::to_string(static_cast<int>(c.kind)) + " closed ", 0), 0u) << c.name << ": " << told;
    EXPECT_NE(told.find(c.reason), std::string::npos) << c.name << ": " << told;
    EXPECT_NE(told.find(c.name), std::string::npos) << told;
  }

  // The same device in use by another component.
  ui::QtSerialPort second;
  second.SetCommName(far_.path());
  const core::OpenResult busy = second.OpenPort();
  EXPECT_FALSE(busy.ok);
  EXPECT_EQ(busy.kind, core::OpenFailure::InUse);
  EXPECT_NE(busy.reason.find("in use"), std::string::npos) << busy.reason;
}

TEST_F(QtSerialPortTest, SettingsTakeEffectAtTheNextOpen) {
  Open();
  comm_.SetCommName("/dev/ds521-elsewhere");
  comm_.SetBaudRate(115200);
  EXPECT_TRUE(comm_.IsOpen());
  comm_.ClosePort();
  EXPECT_FALSE(comm_.OpenPort().ok);
  comm_.SetCommName(far_.path());
  Open();
  EXPECT_EQ(comm_.BaudRate(), 115200);
}

TEST_F(QtSerialPortTest, AVanishedLineClosesThePortAndIsReportedOnce) {
  Open();
  QSignalSpy failed(&comm_, &ui::QtSerialPort::PortFailed);
  std::vector<std::string> told;  // what the link hears
  comm_.SetOnPortFailed([&](const std::string& reason) { told.push_back(reason); });
  far_.Close();
  EXPECT_TRUE(QTest::qWaitFor([&] { return !comm_.IsOpen(); }, 10000));
  QTest::qWait(300);
  EXPECT_EQ(failed.count(), 1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].rfind(far_.path() + ": ", 0), 0u) << told[0];
  const Bytes frame = {0xFC, 0xA1, 0x00, 0x03, 0x00, 0x03, 0xA3};
  EXPECT_FALSE(comm_.WriteBytes(frame.data(), frame.size()));
}

TEST(QtSerialPortNames, UsbAdaptersFirstThenNaturalOrderAtMostTwenty) {
  std::vector<ui::QtSerialPort::PortEntry> ports = {
      {"/dev/ttyS10", false}, {"/dev/ttyS2", false}, {"/dev/ttyUSB1", true},
      {"/dev/ttyACM0", true}, {"/dev/ttyS1", false}, {"/dev/ttyUSB0", true},
  };
  EXPECT_EQ(ui::QtSerialPort::ChoosePortNames(ports),
            (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS1", "/dev/ttyS2",
                                      "/dev/ttyS10"}));
  std::vector<ui::QtSerialPort::PortEntry> many;
  for (int n = 31; n >= 0; --n) many.push_back({"/dev/ttyS" + std::to_string(n), false});
  const std::vector<std::string> names = ui::QtSerialPort::ChoosePortNames(many);
  ASSERT_EQ(names.size(), ui::QtSerialPort::MaxPortNames);
  EXPECT_EQ(names.front(), "/dev/ttyS0");
  EXPECT_EQ(names.back(), "/dev/ttyS19");
  EXPECT_EQ(ui::QtSerialPort::PortNames(), ui::QtSerialPort::PortNames());
  EXPECT_LE(ui::QtSerialPort::PortNames().size(), ui::QtSerialPort::MaxPortNames);
}

}  // namespace
