// The simulator's loop over a real pseudo-terminal, with a small raw client of the test's own.
#include <fcntl.h>
#include <sys/stat.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../core/ScratchFolder.h"
#include "core/Frames.h"
#include "sim/Factory.h"
#include "sim/Line.h"
#include "sim/Serve.h"
#include "sim/StateFile.h"

namespace {

using sim::Bytes;

// The PC's end: opens the device raw and reads whole frames with a generous deadline.
class RawClient {
 public:
  explicit RawClient(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return;
    termios t{};
    ::tcgetattr(fd_, &t);
    cfmakeraw(&t);
    ::tcsetattr(fd_, TCSANOW, &t);
  }
  ~RawClient() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return fd_ >= 0; }
  void Write(std::uint16_t address, std::int32_t value) {
    const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
    ASSERT_EQ(::write(fd_, f.data(), f.size()), static_cast<ssize_t>(f.size()));
  }
  // Reads exactly `count` bytes, or fewer when the line stays quiet for 5 s or ends.
  Bytes Read(std::size_t count) {
    Bytes out;
    while (out.size() < count) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 5000) <= 0) break;
      std::uint8_t buf[512];
      const ssize_t n = ::read(fd_, buf, std::min(sizeof buf, count - out.size()));
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }
  // True when the line hung up (the simulator closed its end).
  bool HungUp() {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    std::uint8_t b;
    return (p.revents & POLLHUP) || ::read(fd_, &b, 1) <= 0;
  }

 private:
  int fd_ = -1;
};

class ServeTest : public ::testing::Test {
 protected:
  void Start(sim::ServeOptions options = {}) {
    ASSERT_EQ(line_.OpenPseudoTerminal(), "");
    options.log = &log_;
    thread_ = std::thread([this, options] { result_ = sim::Serve(line_, processor_, options, stop_); });
  }
  void Finish() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void TearDown() override { Finish(); }

  const core::ParamImage factory_ = sim::FactorySettings();
  sim::Processor processor_{factory_, factory_};
  sim::Line line_;
  std::ostringstream log_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  sim::ServeResult result_;
};

TEST_F(ServeTest, FullDownloadWriteAndProbeOverAPseudoTerminal) {
  const auto dir = std::filesystem::temp_directory_path() / ("sim-serve-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  sim::ServeOptions options;
  options.statePath = (dir / "state.txt").string();
  Start(options);
  RawClient pc(line_.DevicePath());
  ASSERT_TRUE(pc.ok());

  pc.Write(core::ConnectAddress, 1);
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    const auto expected = core::MakeBlockFrame(core::BlockFromDevice, factory_, id.group, id.mode);
    ASSERT_EQ(pc.Read(core::BlockFrameSize), Bytes(expected.begin(), expected.end())) << number;
    pc.Write(core::FlowAddress, 1);
  }
  pc.Write(0x0120, 300);  // music mode 1 (factory), compressor attack
  pc.Write(core::FlowAddress, 3);
  const auto present = core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, core::ReplyPresent);
  EXPECT_EQ(pc.Read(7), Bytes(present.begin(), present.end()));
  Finish();
  EXPECT_EQ(result_.end, sim::ServeEnd::Stopped);
  EXPECT_EQ(result_.error, "");
  EXPECT_EQ(processor_.DownloadsCompleted(), 1);

  // The log has one line per frame: 1 request + 21 acks + write + probe in, 21 blocks + reply out.
  std::istringstream lines(log_.str());
  std::string line;
  int rx = 0, tx = 0;
  std::string first;
  while (std::getline(lines, line)) {
    if (first.empty()) first = line;
    rx += line.find(" rx ") != std::string::npos;
    tx += line.find(" tx ") != std::string::npos;
  }
  EXPECT_EQ(rx, 24);
  EXPECT_EQ(tx, 22);
  EXPECT_NE(first.find(" rx FC A1 00 02 00 01 A0"), std::string::npos) << first;

  // The write reached the state file at the end.
  core::ParamImage saved;
  ASSERT_EQ(sim::LoadStateFile(options.statePath, saved), "");
  EXPECT_EQ(saved.Cell(1, 1, 32), 300);
  std::filesystem::remove_all(dir);
}

// Waits for `done` with a generous deadline.
template <typename Condition>
bool WaitFor(Condition done) {
  for (int i = 0; i < 1000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

// A state file that could not be read is held until it may be replaced, and a write that fails
// is told once, however many follow.
TEST_F(ServeTest, AHeldStateFileIsLeftAloneAndAFailedWriteIsToldOnce) {
  testing_support::ScratchFolder scratch("sim-serve-state-" + std::to_string(::getpid()) + "-");
  const std::string path = (scratch.Path() / "state.txt").string();
  const struct {
    const char* what;
    bool held;
    bool readOnly;
  } cases[] = {{"held, never released", true, false}, {"held, then released", true, false}, {"read-only", false, true}};
  const auto present = core::MakeCommandFrame(core::CmdWriteValue, core::FlowAddress, core::ReplyPresent);
  std::int32_t value = 300;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::trunc) << "3 1 2 bad\n";
    if (c.readOnly) ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    std::atomic<bool> hold{c.held};
    std::atomic<int> told{0};
    std::string firstError;
    sim::ServeOptions options;
    options.statePath = path;
    options.holdStateFile = &hold;
    options.onStateFileError = [&](const std::string& error) {
      if (told++ == 0) firstError = error;
    };
    stop_ = false;
    line_.Close();
    Start(options);
    RawClient pc(line_.DevicePath());
    ASSERT_TRUE(pc.ok());
    // A value, then a probe: its answer says the value has been stored.
    const auto store = [&](std::int32_t v) {
      pc.Write(0x0120, v);
      pc.Write(core::FlowAddress, 3);
      ASSERT_EQ(pc.Read(7), Bytes(present.begin(), present.end()));
    };
    store(++value);
    const bool released = std::string(c.what).find("released") != std::string::npos;
    if (released) {
      hold = false;
      ASSERT_TRUE(WaitFor([&] { return testing_support::ReadAll(path) != "3 1 2 bad\n"; })) << "written once released";
    }
    if (c.readOnly) {
      ASSERT_TRUE(WaitFor([&] { return told.load() > 0; }));
      store(++value);
    }
    Finish();  // the last save runs as the loop ends
    core::ParamImage saved;
    if (released) {
      ASSERT_EQ(sim::LoadStateFile(path, saved), "");
      EXPECT_EQ(saved.Cell(1, 1, 32), value);
    } else {
      EXPECT_EQ(processor_.Memory().Cell(1, 1, 32), value);
      EXPECT_EQ(testing_support::ReadAll(path), "3 1 2 bad\n") << "the file is as it was";
    }
    EXPECT_EQ(told.load(), c.readOnly ? 1 : 0);
    if (c.readOnly) {
      EXPECT_NE(firstError.find(path), std::string::npos) << firstError;
      EXPECT_NE(firstError.find("Permission denied"), std::string::npos) << firstError;
      ::chmod(path.c_str(), 0644);
    }
  }
}

TEST_F(ServeTest, UnplugClosesTheLineAtTheGivenTime) {
  sim::ServeOptions options;
  options.unplugAfter = std::chrono::milliseconds(300);
  Start(options);
  RawClient pc(line_.DevicePath());
  ASSERT_TRUE(pc.ok());
  EXPECT_TRUE(pc.HungUp());
  thread_.join();
  EXPECT_EQ(result_.end, sim::ServeEnd::Unplugged);
}

}  // namespace
