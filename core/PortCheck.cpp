// Finding the processor's port by trying every port that opens, and the presence probe that
// watches a connected processor.
#include "core/LinkControl.h"

namespace core {

void LinkControl::ResetPortCheck() {
  PortsScanned = false;
  link_.FrameSeen = false;
  link_.ProbeMisses = 0;
}

void LinkControl::StartPortCheck() {
  PortsScanned = false;
  link_.LinkState = LinkOffline;
  link_.ProbeMisses = 0;
  link_.FrameSeen = false;
  timers_.presenceProbe.Stop();
  view_.SetProgress(0);
  view_.SetProgressText(CheckPortText);
  ShowLinkStatus(StatusPortCheck);
}

void LinkControl::PortCheckTick() {
  ISerialPort& port = link_.port();

  // The first tick only scans; the ports are tried one per tick from the second on.
  if (!PortsScanned) {
    PortsScanned = true;
    ScanPorts();
    return;
  }

  // Something came back from the port tried on the previous tick: download from it.
  if (link_.FrameSeen) {
    timers_.portCheck.Stop();
    ShowLinkStatus(StatusDownloadStarted);
    return;
  }

  if (PortCheckIndex >= PortCount) {
    PortCheckIndex = 0;
    port.ClosePort();
    timers_.portCheck.Stop();
    ShowLinkStatus(StatusNoDevice);
    return;
  }

  view_.SelectPort(PortCheckIndex);
  OnPortChosen();
  (void)port.OpenPort();  // a port that will not open is skipped: the request below is lost
  view_.Pause(100);
  link_.SendCommand(CmdWriteValue, ConnectAddress, 1);
  view_.SetProgress(RoundedPercent(PortCheckIndex, PortCount));
  view_.SetProgressText("Port:" + view_.PortText());
  ++PortCheckIndex;
}

void LinkControl::ScanPorts() {
  ISerialPort& port = link_.port();
  PortCount = 0;
  PortCheckIndex = 0;
  port.ClosePort();

  std::vector<std::string> found;
  for (const std::string& name : view_.PortCandidates()) {
    port.SetCommName(name);
    if (!port.OpenPort()) continue;  // missing or in use by another program
    port.ClosePort();
    found.push_back(name);
  }
  PortCount = static_cast<int>(found.size());
  view_.SetPortItems(found);
  if (!found.empty()) view_.SelectPort(0);
}

void LinkControl::PresenceProbeTick() {
  ++link_.ProbeMisses;
  if (link_.PresenceAnswer) {
    link_.ProbeMisses = 0;
    link_.PresenceAnswer = false;
    link_.SendCommand(CmdWriteValue, FlowAddress, 3);
  } else if (link_.ProbeMisses < ProbeMissLimit) {
    link_.SendCommand(CmdWriteValue, FlowAddress, 3);
  } else {
    timers_.presenceProbe.Stop();
    view_.ShowMessage(MessageOwner::LinkWindow, "Device Off-line!", "Error");
    ShowLinkStatus(StatusOffline);
  }
}

}  // namespace core
