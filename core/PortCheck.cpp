// Finding the processor's port by trying every port in turn, and the presence probe that
// watches a connected processor.
#include <algorithm>

#include "core/LinkControl.h"

namespace core {

void LinkControl::ResetPortCheck() {
  PortsScanned = false;
  link_.FrameSeen = false;
  link_.ProbeMisses = 0;
}

void LinkControl::StartPortCheck() {
  CancelPause();
  PortsScanned = false;
  link_.LinkState = LinkOffline;
  link_.ProbeMisses = 0;
  link_.FrameSeen = false;
  timers_.presenceProbe.Stop();
  view_.SetProgress(0);
  view_.SetProgressText(CheckPortText);
  ShowLinkStatus(StatusPortCheck);
  triedPort_.clear();
  portProblems_.clear();
  // The first port hears the request at once; the timer then gives each port its second.
  PortsScanned = true;
  ScanPorts();
  TryNextPort(false);
}

void LinkControl::PortCheckTick() {
  if (Pausing()) return;  // the port waiting for its request gets its whole second after it
  if (!PortsScanned) {
    PortsScanned = true;
    ScanPorts();
    TryNextPort(false);
    return;
  }

  // An answer the receive handler has not acted on yet: download from that port.
  if (link_.FrameSeen) {
    timers_.portCheck.Stop();
    triedPort_.clear();
    portProblems_.clear();
    ShowLinkStatus(StatusDownloadStarted);
    return;
  }

  if (!triedPort_.empty()) NotePortProblem(triedPort_, link_.EchoSeen ? PortProblem::EchoOnly : PortProblem::NoAnswer);
  triedPort_.clear();
  TryNextPort(true);
}

void LinkControl::TryNextPort(bool mayGiveUp) {
  ISerialPort& port = link_.port();
  while (PortCheckIndex < PortCount) {
    view_.SelectPort(PortCheckIndex);
    OnPortChosen();
    const std::string name = view_.PortText();
    view_.SetProgress(RoundedPercent(PortCheckIndex, PortCount));
    view_.SetProgressText("Port:" + name);
    ++PortCheckIndex;
    const OpenResult opened = port.OpenPort();
    if (!opened) {
      NotePortProblem(name, ProblemOf(opened.kind));  // no point in waiting on it: the next one
      continue;
    }
    PauseThen(100, [this, name] {
      SendConnectionRequest();
      triedPort_ = name;
      timers_.portCheck.Start();  // this port's second counts from its request
    });
    return;
  }
  if (!mayGiveUp) return;
  PortCheckIndex = 0;
  port.ClosePort();
  timers_.portCheck.Stop();
  ShowLinkStatus(StatusNoDevice);
}

void LinkControl::NotePortProblem(const std::string& port, PortProblem problem, std::string detail) {
  const auto known = std::find_if(portProblems_.begin(), portProblems_.end(),
                                  [&](const auto& entry) { return entry.port == port; });
  if (known != portProblems_.end()) return;  // the first reason is the one that counts
  // "COM1: Input/output error" says the port's name once already.
  if (detail.starts_with(port + ": ")) detail.erase(0, port.size() + 2);
  portProblems_.push_back({port, problem, std::move(detail)});
  view_.ShowPortProblem(port, problem);
}

std::string LinkControl::PortProblemList() const {
  const bool english = view_.EnglishTexts();
  if (portProblems_.empty()) {
    if (!PortsScanned || PortCount > 0) return {};
    return english ? "\n\nNo serial port was found." : "\n\n没有找到串口。";
  }
  std::string text = "\n";
  for (const auto& [port, problem, detail] : portProblems_) {
    text += "\n" + port + ": " + PortProblemText(problem, english);
    if (!detail.empty()) text += english ? " (" + detail + ")" : "（" + detail + "）";
  }
  return text;
}

void LinkControl::ScanPorts() {
  ISerialPort& port = link_.port();
  PortCount = 0;
  PortCheckIndex = 0;
  port.ClosePort();

  // A port that exists but will not open (no permission, held by another program) stays in the
  // list, so that the user sees it and its reason, and so does every port the user named; one
  // the system offered that is not there is left out.
  std::vector<std::string> found;
  std::vector<std::pair<std::string, PortProblem>> problems;
  for (const std::string& name : view_.PortCandidates()) {
    port.SetCommName(name);
    const OpenResult opened = port.OpenPort();
    if (opened) {
      port.ClosePort();
      found.push_back(name);
    } else if (opened.kind == OpenFailure::PermissionDenied || opened.kind == OpenFailure::InUse ||
               view_.IsNamedPort(name)) {
      found.push_back(name);
      problems.emplace_back(name, ProblemOf(opened.kind));
    }
  }
  PortCount = static_cast<int>(found.size());
  view_.SetPortItems(found);
  for (const auto& [name, problem] : problems) view_.ShowPortProblem(name, problem);
  if (!found.empty()) {
    view_.SelectPort(0);
    port.SetCommName(found.front());  // the port the list shows, not the last one scanned
  }
}

void LinkControl::PresenceProbeTick() {
  if (Pausing()) return;  // a disconnect waits between its notices
  // Only what the processor sends restarts the count: it never answers an edit, so an edit
  // sent is no sign of life.
  ++link_.ProbeMisses;
  if (link_.PresenceAnswer) {
    link_.ProbeMisses = 0;
    link_.PresenceAnswer = false;
    NoteProbeAnswer();
    SendProbe();
  } else if (link_.ProbeMisses < ProbeMissLimit) {
    if (probeOutstanding_) {
      ++unansweredProbeTicks_;
      view_.ShowLinkActivity(LinkActivity::NoAnswer, unansweredProbeTicks_ * ProbeIntervalSeconds, BlockTotal);
    }
    SendProbe();
  } else {
    timers_.presenceProbe.Stop();
    probeOutstanding_ = false;
    unansweredProbeTicks_ = 0;
    view_.ShowMessage(MessageOwner::LinkWindow, "Device Off-line!", "Error");
    ShowLinkStatus(StatusOffline);
    view_.ShowTransferResult({TransferOutcome::Silent, link_.port().CommName()});
  }
}

void LinkControl::SendProbe() {
  probeOutstanding_ = true;
  link_.SendCommand(CmdWriteValue, FlowAddress, 3);
}

void LinkControl::NoteProbeAnswer() {
  probeOutstanding_ = false;
  if (unansweredProbeTicks_ == 0) return;
  unansweredProbeTicks_ = 0;
  if (link_.LinkState == LinkOnline && timers_.presenceProbe.IsActive())
    view_.ShowLinkActivity(LinkActivity::Online, 0, BlockTotal);
}

}  // namespace core
