// The session of the fuzz targets, without windows: a fake port with three ports behind it
// (COM1 with the processor, COM3 silent, COM5 held by another program), manual timers, and
// an observer that keeps what each operation raised and holds the progress bar to its range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FuzzCheck.h"
#include "core/Link.h"
#include "core/LinkControl.h"
#include "core/session/Session.h"
#include "tests/core/FakeSerialPort.h"

namespace fuzz {

inline constexpr const char* ProcessorPort = "COM1";

class RigPort final : public testing_support::FakeSerialPort {
 public:
  core::OpenResult OpenPort() override {
    const std::string name = CommName();
    if (name == "COM5") return core::OpenResult::Failure(name + ": in use", core::OpenFailure::InUse);
    if (name != "COM1" && name != "COM3") return core::OpenResult::Failure("no port " + name, core::OpenFailure::NotFound);
    return FakeSerialPort::OpenPort();
  }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    lastAttempt.assign(bytes, bytes + count);
    if (!FakeSerialPort::WriteBytes(bytes, count)) return false;
    targets.push_back(CommName());
    return true;
  }
  // The adapter is pulled out: the port closes and says so.
  void Fail(const std::string& reason) {
    ClosePort();
    RaisePortFailed(reason);
  }

  Bytes lastAttempt;                 // the last frame written, also to a closed port
  std::vector<std::string> targets;  // the port each frame in `written` went to
};

class RigObserver final : public core::ISessionObserver {
 public:
  // Forgets what the last operation raised.
  void BeginOp() {
    stored.clear();
    events = 0;
    wentOffline = false;
    downloadsFinished = 0;
  }

  void StatusEntered(core::LinkActivity activity, int blocks, int total) override {
    ++events;
    if (activity == core::LinkActivity::Offline) wentOffline = true;
    if (activity == core::LinkActivity::Reading || activity == core::LinkActivity::Writing)
      FUZZ_CHECK(total > 0 && blocks >= 0 && blocks <= total, "a transfer's status counts outside 0..total");
  }
  void CaptionChanged(const std::string&) override { ++events; }
  void WindowWanted(core::ChildWindow, bool) override { ++events; }
  void ProgressText(const std::string&) override { ++events; }
  void Progress(int percent) override {
    ++events;
    FUZZ_CHECK(percent >= 0 && percent <= 100, "progress outside 0..100");
  }
  void TransferEnded(const core::TransferResult&) override { ++events; }
  void PortsListed(const std::vector<std::string>&) override { ++events; }
  void PortSelected(const std::string&) override { ++events; }
  void PortProblemShown(const std::string&, core::PortProblem) override { ++events; }
  void PauseAsked(int) override { ++events; }
  void DownloadFinished() override {
    ++events;
    ++downloadsFinished;
  }
  void NoticeShown(const core::Notice& notice) override {
    ++events;
    notices.push_back(notice.text);
  }
  void QuestionAsked(const core::Question& question) override {
    ++events;
    FUZZ_CHECK(questions.empty() || question.id > questions.back().id, "a question id given twice");
    questions.push_back(question);
  }
  void ValueShown(std::uint16_t, std::int32_t) override { ++events; }
  void ValueStored(std::uint16_t address, std::int32_t value) override {
    ++events;
    stored.emplace_back(address, value);
  }
  void BypassesShown() override { ++events; }
  void CurvesChanged(bool) override { ++events; }
  void HistoryChanged() override { ++events; }

  // Of the last operation:
  std::vector<std::pair<std::uint16_t, std::int32_t>> stored;
  int events = 0;
  bool wentOffline = false;
  int downloadsFinished = 0;
  // Of the whole run:
  std::vector<std::string> notices;
  std::vector<core::Question> questions;
};

struct SessionRig {
  // `manualPauses`: the link's short waits end only at PauseTick; else they pass at once.
  explicit SessionRig(bool manualPauses)
      : session(port, core::SessionTimers{download, upload, portCheck, probe, reconnect, manualPauses ? &pause : nullptr},
                observer, Options()) {}

  static core::SessionOptions Options() {
    core::SessionOptions options;
    // The silent port and the busy one come before the processor's, so that a port check tries them.
    options.systemPorts = [] { return std::vector<std::string>{"COM3", "COM5", ProcessorPort}; };
    return options;
  }

  core::Link& link() { return session.link(); }
  core::LinkControl& control() { return session.linkControl(); }

  void CheckCountsWithinTargets() {
    const core::BlockCounts& counts = link().BlockCount;
    for (std::size_t g = 0; g < counts.size(); ++g)
      FUZZ_CHECK(counts[g] >= 0 && counts[g] <= core::FullDownload[g], "a group's count passed its target");
  }

  RigPort port;
  core::ManualTimer download, upload, portCheck, probe, reconnect;
  core::ManualPause pause;
  RigObserver observer;
  core::Session session;
};

}  // namespace fuzz
