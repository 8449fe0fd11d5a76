// Link statuses and the connect, disconnect and closing actions on the chosen port.
#include "core/LinkControl.h"

#include <cctype>
#include <charconv>

namespace core {

int RoundedPercent(long numerator, long denominator) {
  if (denominator <= 0 || numerator <= 0) return 0;
  const long scaled = numerator * 100;
  long q = scaled / denominator;
  const long twiceRest = 2 * (scaled % denominator);
  if (twiceRest > denominator || (twiceRest == denominator && q % 2 != 0)) ++q;
  return q > 100 ? 100 : static_cast<int>(q);
}

// k x 4.7 is k x 47 / 1000 of a hundred; working in whole numbers keeps the halves exact.
int BlockProgress(int blocks) { return RoundedPercent(static_cast<long>(blocks) * 47, 1000); }

std::optional<int> ParseBaud(const std::string& text) {
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  if (first == last) return std::nullopt;
  int value = 0;
  const char* begin = text.data() + first;
  const char* end = text.data() + last;
  const auto [ptr, ec] = std::from_chars(begin, end, value);
  if (ec != std::errc{} || ptr != end || value <= 0) return std::nullopt;
  return value;
}

LinkControl::LinkControl(Link& link, Params& params, LinkTimers timers, ILinkView& view)
    : link_(link), params_(params), timers_(timers), view_(view), baudRate_(link.port().BaudRate()) {}

void LinkControl::ShowLinkStatus(int code) {
  ITimer& download = timers_.download;
  ITimer& upload = timers_.upload;
  ITimer& portCheck = timers_.portCheck;
  ITimer& probe = timers_.presenceProbe;

  // Each code's effects in their order: a timer stopped before a message box stays stopped
  // while the box's own event loop runs.
  switch (code) {
    case StatusDownloadDone:
      download.Stop();
      view_.ShowMessage(MessageOwner::Frame, "Connection is successful!", "Information");
      view_.HideWindow(ChildWindow::System);
      view_.ShowWindow(ChildWindow::Parameter);
      link_.LinkState = LinkOnline;
      probe.Start();
      view_.SetCaptionStatus(OnlineText);
      DownloadTicks = 0;
      ControlWindowAllowed = true;
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusUploadDone:
      upload.Stop();
      probe.Start();
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusUploadTimeout:
      // LinkState stays on-line: edits go on being sent although the caption says off-line.
      upload.Stop();
      view_.ShowMessage(MessageOwner::Frame, "Time out!", "Information");
      probe.Stop();
      view_.SetCaptionStatus(OfflineText);
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusDownloadStarted:
      download.Start();
      upload.Stop();
      probe.Stop();
      DownloadTicks = 0;
      ControlWindowAllowed = false;
      view_.ShowWindow(ChildWindow::Link);
      break;
    case StatusOffline:
      download.Stop();
      link_.LinkState = LinkOffline;
      upload.Stop();
      probe.Stop();
      view_.HideWindow(ChildWindow::Parameter);
      link_.BlockCount.fill(0);
      view_.SetCaptionStatus(OfflineText);
      ControlWindowAllowed = true;
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusUploadStarted:
      upload.Start();
      probe.Stop();
      view_.ShowWindow(ChildWindow::Link);
      break;
    case StatusNoDevice:
      upload.Stop();
      download.Stop();
      portCheck.Stop();
      link_.LinkState = LinkOffline;
      view_.ShowMessage(MessageOwner::Frame, "Not Find Device!", "Error");
      view_.SetCaptionStatus(OfflineText);
      ControlWindowAllowed = true;
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusPortCheck:
      upload.Stop();
      download.Stop();
      portCheck.Start();
      probe.Stop();
      link_.LinkState = LinkOffline;
      DownloadTicks = 0;
      view_.SetProgressText(CheckPortText);
      view_.SetCaptionStatus(OfflineText);
      ControlWindowAllowed = false;
      view_.ShowWindow(ChildWindow::Link);
      break;
    case StatusDownloadFailed:
      upload.Stop();
      download.Stop();
      portCheck.Stop();
      probe.Stop();
      link_.LinkState = LinkOffline;
      view_.ShowMessage(MessageOwner::Frame, "Connect Error!", "Error");
      view_.SetCaptionStatus(OfflineText);
      ControlWindowAllowed = true;
      view_.HideWindow(ChildWindow::Link);
      break;
    default:
      view_.HideWindow(ChildWindow::Link);
      break;
  }
}

void LinkControl::OnPortChosen() {
  ISerialPort& port = link_.port();
  port.ClosePort();
  port.SetCommName(view_.PortText());
  const std::string baudText = view_.BaudText();
  if (const auto baud = ParseBaud(baudText)) {
    baudRate_ = *baud;
    badBaudShown_.clear();
    port.SetBaudRate(baudRate_);
    return;
  }
  // Keep the last good rate; tell the user once per rejected text, since the port check
  // comes through here on every tick.
  port.SetBaudRate(baudRate_);
  if (badBaudShown_ != baudText) {
    badBaudShown_ = baudText;
    view_.ReportBadBaud(baudText, baudRate_);
  }
}

bool LinkControl::ReopenPort() {
  timers_.presenceProbe.Stop();
  timers_.portCheck.Stop();
  timers_.download.Stop();
  timers_.upload.Stop();
  ISerialPort& port = link_.port();
  port.ClosePort();
  const OpenResult opened = port.OpenPort();
  if (!opened) {
    LastOpenFailure = opened.reason;
    ShowLinkStatus(StatusOffline);
    return false;
  }
  LastOpenFailure.clear();
  view_.Pause(100);
  link_.LinkState = LinkOffline;
  return true;
}

void LinkControl::ConnectAction() {
  if (!ReopenPort()) return;
  link_.SendCommand(CmdWriteValue, ConnectAddress, 1);
  ShowLinkStatus(StatusDownloadStarted);
}

void LinkControl::DisconnectAction() {
  if (!ReopenPort()) return;
  link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
  ShowLinkStatus(StatusOffline);  // the port stays open
}

void LinkControl::DisconnectFromMenu() {
  view_.Pause(5);
  link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
  view_.Pause(10);
  DisconnectAction();
}

void LinkControl::ClosingNotice() {
  if (link_.LinkState == LinkOnline) link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
}

void LinkControl::ShowProgressText(const char* what) {
  view_.SetProgressText(view_.PortText() + ":" + what);
}

}  // namespace core
