// A session on a fake port with manual timers, a processor at the far end of the port that
// answers as the real one does, and an observer that writes every event down as a line.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "../core/FakeSerialPort.h"
#include "core/Frames.h"
#include "core/session/Session.h"

namespace session_test {

using Bytes = std::vector<std::uint8_t>;

// Copies the fixed-size command frame into a vector so that it compares directly with an entry of
// port.written.
inline Bytes Frame(std::uint8_t command, std::uint16_t address, std::int32_t value) {
  const core::CommandFrame f = core::MakeCommandFrame(command, address, value);
  return Bytes(f.begin(), f.end());
}
inline Bytes ValueFrame(std::uint16_t address, std::int32_t value) { return Frame(core::CmdWriteValue, address, value); }

// A port that opens only the names present, and refuses some of them with a given failure.
class Port : public testing_support::FakeSerialPort {
 public:
  // The presence check comes first, so a name that is both missing and listed in refused fails as
  // NotFound, not PermissionDenied.
  core::OpenResult OpenPort() override {
    if (!present.empty() && !present.contains(CommName()))
      return core::OpenResult::Failure("no port " + CommName(), core::OpenFailure::NotFound);
    if (refused.contains(CommName()))
      return core::OpenResult::Failure(CommName() + ": permission denied", core::OpenFailure::PermissionDenied);
    return FakeSerialPort::OpenPort();
  }
  // Device::Answer reads targets[i] as the port of written[i], so a name is added only after the
  // base class has accepted the write; a failed write must leave both lists in step.
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    if (!FakeSerialPort::WriteBytes(bytes, count)) return false;
    targets.push_back(CommName());
    return true;
  }
  std::set<std::string> present;  // empty: every name opens
  std::set<std::string> refused;
  std::vector<std::string> targets;  // the port each written frame went to
};

// The processor on one port: its blocks one per acknowledgement, probe answers, and every
// uploaded block accepted and stored. Answers what was written since the last call.
class Device {
 public:
  // Fills each cell with a value worked out from its place, so a test can tell which block a shown
  // value came from. Group 1, mode 0, offset 37 holds 4096 + 0 + 111 + 1 = 4208; the same offset
  // in mode 3 holds 4592.
  Device(Port& port, std::string name) : port_(port), name_(std::move(name)) {
    for (int g = 0; g < core::GroupCount; ++g)
      for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m)
        for (int o = 0; o < core::ModeBlockSize; ++o)
          image[core::CellIndex(g, m, o)] = (g * 4096 + m * 128 + o * 3 + 1) & 0xFFFF;
    // Must follow the fill, which would leave 23 * 3 + 1 = 70 in the first of these mode cells. A
    // test that wants another mode sets the cell before it connects.
    for (int g = 1; g < core::GroupCount; ++g) image[core::CellIndex(0, 0, 22 + g)] = 0;  // modes 0
  }

  void Answer() {
    // The size is read again on each pass, so a frame written while a reply is being delivered is
    // answered in the same call.
    while (seen_ < port_.written.size()) {
      const std::size_t i = seen_++;
      // seen_ has already moved on, so a frame skipped here is never answered later, even once
      // silent is cleared.
      if (port_.targets[i] != name_ || silent) continue;
      // This refers into port_.written, which may grow during a delivery, so each branch below
      // delivers last and does not touch f afterwards.
      const Bytes& f = port_.written[i];
      // A value written to any other address gets no reply and is not stored in image. A test that
      // wants a later download to return an edited value has to set the cell itself.
      if (f.size() == core::CommandFrameSize) {
        // The address comes high byte first: 0x0125 arrives as 1 and 37, giving 1 * 256 + 37 =
        // 293.
        const int address = f[2] * 256 + f[3];
        // Connecting restarts at block 0. Flow value 1 then moves on to the next block, and the
        // one after the last block gets no reply; value 2 sends the current block again without
        // moving on; value 3 is the presence probe.
        if (address == core::ConnectAddress && f[5] == 1) Send(next_ = 0);
        else if (address == core::FlowAddress && f[5] == 1 && ++next_ < core::BlockTotal) Send(next_);
        else if (address == core::FlowAddress && f[5] == 2) Send(next_);
        else if (address == core::FlowAddress && f[5] == 3) port_.Deliver(ValueFrame(core::FlowAddress, core::ReplyPresent));
      } else if (f.size() == core::BlockFrameSize && f[1] == core::BlockToDevice) {
        // The mode comes before the group in the frame. Cells follow from byte 5, two bytes each
        // with the high one first, so cell 2 is in bytes 9 and 10.
        const int group = f[3], mode = f[2];
        for (int j = 0; j < core::ModeBlockSize; ++j) image[core::CellIndex(group, mode, j)] = f[5 + 2 * j] * 256 + f[6 + 2 * j];
        uploaded.push_back(core::UploadBlockNumber({group, mode}));
        port_.Deliver(ValueFrame(core::FlowAddress, core::ReplyNext));
      }
    }
  }

  core::ParamImage image;
  bool silent = false;
  std::vector<int> uploaded;

 private:
  // The block is built from image at the moment of sending, so a cell changed by a test is seen by
  // any block sent after that.
  void Send(int number) {
    const core::BlockId id = core::UploadBlockId(number);
    const core::BlockFrame b = core::MakeBlockFrame(core::BlockFromDevice, image, id.group, id.mode);
    port_.Deliver(Bytes(b.begin(), b.end()));
  }
  Port& port_;
  std::string name_;
  std::size_t seen_ = 0;
  int next_ = 0;
};

// Every event as a line; values shown are counted, not listed, unless asked for.
class Recorder : public core::ISessionObserver {
 public:
  void StatusEntered(core::LinkActivity a, int blocks, int total) override {
    Add("activity " + core::LinkActivityText(a, blocks, true, total));
  }
  void CaptionChanged(const std::string& status) override { Add("caption " + status); }
  void WindowWanted(core::ChildWindow w, bool shown) override {
    Add(std::string(shown ? "show " : "hide ") +
        (w == core::ChildWindow::Parameter ? "Parameter" : w == core::ChildWindow::System ? "System" : "Link"));
  }
  void ProgressText(const std::string& text) override { Add("label " + text); }
  void Progress(int percent) override { Add("progress " + std::to_string(percent)); }
  void TransferEnded(const core::TransferResult& r) override {
    results.push_back(r);
    Add("result " + core::TransferResultText(r, true));
  }
  void PortsListed(const std::vector<std::string>& names) override {
    std::string all;
    for (const auto& n : names) all += " " + n;
    Add("ports" + all);
  }
  void PortSelected(const std::string& name) override { Add("select " + name); }
  void PortProblemShown(const std::string& port, core::PortProblem problem) override {
    Add("problem " + port + ": " + core::PortProblemText(problem, true));
  }
  void PauseAsked(int ms) override { Add("pause " + std::to_string(ms)); }
  void DownloadFinished() override { Add("download finished"); }
  void NoticeShown(const core::Notice& n) override {
    notices.push_back(n);
    Add("message " + n.text + " / " + n.title);
  }
  // The question is recorded before the answer runs, because answering can raise further events,
  // which must come after it in the list.
  void QuestionAsked(const core::Question& q) override {
    questions.push_back(q);
    Add("question " + q.text);
    if (answer) answer(q);
  }
  void ValueShown(std::uint16_t address, std::int32_t value) override {
    shown[address] = value;
    if (listValues) Add("param " + std::to_string(address) + "=" + std::to_string(value));
  }
  // Kept out of events: the bare link that the event order test compares with has no such call, so
  // a line here would make the two lists differ.
  void ValueStored(std::uint16_t address, std::int32_t value) override {
    stored.emplace_back(address, value);
  }
  void BypassesShown() override { Add("bypass boxes"); }
  void CurvesChanged(bool refreshing) override {
    if (!refreshing) Add("curves");
  }
  void HistoryChanged() override { ++historyChanges; }
  void PresetLoaded(const std::string& path, bool changed) override { loaded.emplace_back(path, changed); }

  void Add(std::string line) { events.push_back(std::move(line)); }

  std::vector<std::string> events;
  std::vector<core::Notice> notices;
  std::vector<core::Question> questions;
  std::vector<core::TransferResult> results;
  std::map<std::uint16_t, std::int32_t> shown;
  std::vector<std::pair<std::uint16_t, std::int32_t>> stored;  // ValueStored, in order
  std::vector<std::pair<std::string, bool>> loaded;            // PresetLoaded, in order
  bool listValues = false;
  int historyChanges = 0;
  std::function<void(const core::Question&)> answer;  // answers at once when set
};

class SessionTest : public ::testing::Test {
 protected:
  // The timers are given without a pause timer, so waits reach the recorder as PauseAsked, which
  // only notes them.
  core::Session& MakeSession(core::SessionOptions options = {}) {
    session_ = std::make_unique<core::Session>(port, core::SessionTimers{download, upload, portCheck, probe, reconnect},
                                               recorder, std::move(options));
    return *session_;
  }
  core::Session& S() { return *session_; }

  // Connects on COM1 and runs the download with the device answering, until on-line.
  void GoOnline() {
    // An existing session is kept, so a second call reconnects it with its history and its
    // observer intact.
    if (!session_) MakeSession();
    S().Connect();
    // The limit turns a stalled download into a failed assertion below instead of an endless loop.
    for (int tick = 0; tick < 100 && !S().Online(); ++tick) {
      device.Answer();
      if (download.IsActive()) S().DownloadTick();
    }
    ASSERT_TRUE(S().Online());
  }
  // Runs the upload with the device answering until it ends.
  void RunUpload() {
    for (int tick = 0; tick < 200 && upload.IsActive(); ++tick) {
      device.Answer();
      // Checked again because the device's answer may itself have ended the upload.
      if (upload.IsActive()) S().UploadTick();
    }
  }
  // Takes a port.written.size() noted earlier, so a test sees just the frames its own step caused.
  std::vector<Bytes> WrittenSince(std::size_t first) const {
    return {port.written.begin() + static_cast<std::ptrdiff_t>(first), port.written.end()};
  }

  Port port;
  Device device{port, "COM1"};
  core::ManualTimer download, upload, portCheck, probe, reconnect;
  Recorder recorder;
  // Declared last so that it is destroyed first, while the port, timers and recorder it was given
  // still exist.
  std::unique_ptr<core::Session> session_;
};

}  // namespace session_test
