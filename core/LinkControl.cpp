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

PortProblem ProblemOf(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::NotFound: return PortProblem::NotFound;
    case OpenFailure::PermissionDenied: return PortProblem::PermissionDenied;
    case OpenFailure::InUse: return PortProblem::InUse;
    case OpenFailure::NotSerial: return PortProblem::NotSerial;
    case OpenFailure::None:
    case OpenFailure::Other: break;
  }
  return PortProblem::OtherOpenFailure;
}

std::string PortProblemText(PortProblem problem, bool english) {
  switch (problem) {
    case PortProblem::NotFound: return english ? "does not exist" : "端口不存在";
    case PortProblem::PermissionDenied:
      return english ? "permission denied: add your user to the dialout group (sudo usermod -aG dialout $USER) "
                       "and log in again"
                     : "没有权限：请把用户加入 dialout 组（sudo usermod -aG dialout $USER），然后重新登录";
    case PortProblem::InUse: return english ? "in use by another program" : "被其他程序占用";
    case PortProblem::NotSerial: return english ? "not a serial device" : "不是串口";
    case PortProblem::OtherOpenFailure: return english ? "cannot be opened" : "无法打开";
    case PortProblem::NoAnswer: return english ? "no answer" : "无应答";
    case PortProblem::EchoOnly:
      return english ? "only an echo of our own request (a loop-back plug or a modem?)"
                     : "只收到自己发出的请求（环回插头或调制解调器？）";
    case PortProblem::Lost: return english ? "the port went away" : "端口已断开";
  }
  return {};
}

std::string LinkActivityText(LinkActivity activity, int blocks, bool english, int total) {
  const std::string count = std::to_string(blocks) + "/" + std::to_string(total);
  switch (activity) {
    case LinkActivity::Offline: return english ? "off-line" : "离线";
    case LinkActivity::Online: return english ? "on-line" : "在线";
    case LinkActivity::CheckingPorts: return english ? "checking ports" : "正在检查端口";
    case LinkActivity::Reading: return english ? "reading " + count : "正在读取 " + count;
    case LinkActivity::Writing: return english ? "writing " + count : "正在写入 " + count;
    case LinkActivity::NoAnswer:
      return english ? "no answer for " + std::to_string(blocks) + " s" : std::to_string(blocks) + " 秒无应答";
  }
  return {};
}

std::vector<int> LinkControl::AllBlocks() {
  std::vector<int> all(BlockTotal);
  for (int i = 0; i < BlockTotal; ++i) all[static_cast<std::size_t>(i)] = i;
  return all;
}

std::string TransferResultText(const TransferResult& r, bool english) {
  const std::string blocks = std::to_string(r.outcome == TransferOutcome::UploadDone ? r.blocks : BlockTotal);
  switch (r.outcome) {
    case TransferOutcome::None: return {};
    case TransferOutcome::DownloadDone:
      return english ? "Read " + blocks + " blocks from " + r.port : "已从 " + r.port + " 读取 " + blocks + " 个数据块";
    case TransferOutcome::DownloadFailed:
      return english ? "Download failed: no answer on " + r.port : "读取失败：" + r.port + " 无应答";
    case TransferOutcome::UploadDone:
      if (r.name.empty())
        return english ? "Settings written to the processor, " + blocks + " blocks"
                       : "设置已写入处理器，共 " + blocks + " 个数据块";
      return english ? "Preset '" + r.name + "' written to the processor, " + blocks + " blocks"
                     : "预设“" + r.name + "”已写入处理器，共 " + blocks + " 个数据块";
    case TransferOutcome::UploadTimedOut:
      return english ? "Writing stopped: no answer on " + r.port : "写入中断：" + r.port + " 无应答";
    case TransferOutcome::NoDevice: return english ? "No processor found" : "没有找到处理器";
    case TransferOutcome::PortLost: return english ? "Connection lost: " + r.detail : "连接中断：" + r.detail;
    case TransferOutcome::Silent:
      return english ? "The processor stopped answering on " + r.port : "处理器在 " + r.port + " 上不再应答";
  }
  return {};
}

LinkControl::LinkControl(Link& link, Params& params, LinkTimers timers, ILinkView& view)
    : link_(link), params_(params), timers_(timers), view_(view), baudRate_(link.port().BaudRate()) {}

void LinkControl::ShowLinkStatus(int code) {
  ITimer& download = timers_.download;
  ITimer& upload = timers_.upload;
  ITimer& portCheck = timers_.portCheck;
  ITimer& probe = timers_.presenceProbe;
  const std::string port = link_.port().CommName();
  // The caption and the status bar change together, so that they never disagree.
  const auto caption = [&](const char* status, LinkActivity activity) {
    view_.SetCaptionStatus(status);
    view_.ShowLinkActivity(activity, 0, BlockTotal);
  };

  // Every status starts or stops the probe, or finds it stopped: no probe is outstanding.
  probeOutstanding_ = false;
  unansweredProbeTicks_ = 0;

  // Each code's effects in their order: a timer stopped before a message box stays stopped
  // while the box's own event loop runs. After a failure the parameter window stays in view:
  // editing off-line works, and an empty frame would leave the user without a way on.
  switch (code) {
    case StatusDownloadDone:
      params_.EditsHeld = false;
      download.Stop();
      view_.ShowMessage(MessageOwner::Frame, "Connection is successful!", "Information");
      view_.HideWindow(ChildWindow::System);
      view_.ShowWindow(ChildWindow::Parameter);
      link_.LinkState = LinkOnline;
      probe.Start();
      caption(OnlineText, LinkActivity::Online);
      view_.ShowTransferResult({TransferOutcome::DownloadDone, port});
      DownloadTicks = 0;
      ControlWindowAllowed = true;
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusUploadDone:
      upload.Stop();
      probe.Start();
      // The end of an upload is told here and not in a box, so that loading several presets
      // one after another is never held up.
      view_.ShowLinkActivity(LinkActivity::Online, 0, BlockTotal);
      view_.ShowTransferResult({TransferOutcome::UploadDone, port, uploadName_, "", UploadBlockCount()});
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusUploadTimeout:
      // LinkState stays on-line, but edits are held until the next connect.
      upload.Stop();
      params_.EditsHeld = true;
      view_.ShowMessage(MessageOwner::Frame, "Time out!", "Information");
      probe.Stop();
      caption(OfflineText, LinkActivity::Offline);
      view_.ShowTransferResult({TransferOutcome::UploadTimedOut, port});
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusDownloadStarted:
      params_.EditsHeld = false;
      download.Start();
      upload.Stop();
      probe.Stop();
      DownloadTicks = 0;
      ControlWindowAllowed = false;
      view_.ShowLinkActivity(LinkActivity::Reading, 0, BlockTotal);
      view_.ShowWindow(ChildWindow::Link);
      break;
    case StatusOffline:
      download.Stop();
      link_.LinkState = LinkOffline;
      upload.Stop();
      probe.Stop();
      view_.ShowWindow(ChildWindow::Parameter);
      link_.ClearBlockCounts();
      caption(OfflineText, LinkActivity::Offline);
      ControlWindowAllowed = true;
      view_.HideWindow(ChildWindow::Link);
      break;
    case StatusUploadStarted:
      upload.Start();
      probe.Stop();
      view_.ShowLinkActivity(LinkActivity::Writing, 0, UploadBlockCount());
      view_.ShowWindow(ChildWindow::Link);
      break;
    case StatusNoDevice:
      upload.Stop();
      download.Stop();
      portCheck.Stop();
      link_.LinkState = LinkOffline;
      // Each port tried, and why it gave no processor, under the system's own words.
      view_.ShowMessage(MessageOwner::Frame, "Not Find Device!" + PortProblemList(), "Error");
      portProblems_.clear();
      caption(OfflineText, LinkActivity::Offline);
      view_.ShowTransferResult({TransferOutcome::NoDevice});
      ControlWindowAllowed = true;
      view_.ShowWindow(ChildWindow::Parameter);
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
      view_.ShowLinkActivity(LinkActivity::CheckingPorts, 0, BlockTotal);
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
      caption(OfflineText, LinkActivity::Offline);
      view_.ShowTransferResult({TransferOutcome::DownloadFailed, port});
      ControlWindowAllowed = true;
      view_.ShowWindow(ChildWindow::Parameter);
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

void LinkControl::OnPortPicked() {
  CancelPause();  // a connect on the old port does not go on
  ISerialPort& port = link_.port();
  const bool live = OnlineOrTransferring();
  const std::string old = port.CommName();
  if (live && port.IsOpen()) link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
  OnPortChosen();
  if (!live) return;
  // The old port is closed now: say so at once rather than let the probe find out 40 s later.
  ShowLinkStatus(StatusOffline);
  const std::string chosen = port.CommName();
  view_.ShowMessage(MessageOwner::Frame,
                    view_.EnglishTexts()
                        ? old + " was closed: another port was chosen (" + chosen +
                              "). Press \"Connect\" to go on-line on it."
                        : old + " 已关闭：选择了另一个端口（" + chosen + "）。请按“连接”在该端口上联机。",
                    "Information");
}

void LinkControl::OnPortFailed(const std::string& reason) {
  if (timers_.portCheck.IsActive()) {
    // The check moves on at its next tick; the port's failure is its reason.
    if (!triedPort_.empty()) NotePortProblem(triedPort_, PortProblem::Lost, reason);
    triedPort_.clear();
    return;
  }
  if (!OnlineOrTransferring()) return;  // nothing the user relies on was using the port
  ShowLinkStatus(StatusOffline);
  view_.ShowTransferResult({TransferOutcome::PortLost, link_.port().CommName(), "", reason});
  view_.ShowMessage(MessageOwner::Frame, (view_.EnglishTexts() ? "Connection lost: " : "连接中断：") + reason,
                    "Error");
}

bool LinkControl::OnlineOrTransferring() const {
  return link_.LinkState == LinkOnline || timers_.download.IsActive() || timers_.upload.IsActive();
}

void LinkControl::ReceiveData(const std::uint8_t* buffer, std::uint16_t length) {
  // What comes in while a step waits would have waited unread, then been dropped by the
  // request's discard or the port's closing.
  if (Pausing()) return;
  link_.ReceiveData(buffer, length);
  if (link_.PresenceAnswer && probeOutstanding_) NoteProbeAnswer();
  if (timers_.portCheck.IsActive() && link_.FrameSeen) {
    // The processor answered the check's request: its download is already under way.
    timers_.portCheck.Stop();
    triedPort_.clear();
    portProblems_.clear();
    ShowLinkStatus(StatusDownloadStarted);
  }
  if (timers_.download.IsActive() && link_.LastBlockResult != BlockResult::None) {
    AnswerBlockResult();
    ShowDownloadProgress();
    FinishDownloadIfComplete();
  }
  if (timers_.upload.IsActive() && link_.UploadReply != 0) {
    AnswerUploadReply();
    ShowUploadProgress();
    FinishUploadIfComplete();
  }
}

bool LinkControl::ReopenPort(std::function<void()> then) {
  timers_.presenceProbe.Stop();
  timers_.portCheck.Stop();
  timers_.download.Stop();
  timers_.upload.Stop();
  ISerialPort& port = link_.port();
  port.ClosePort();
  const OpenResult opened = port.OpenPort();
  if (!opened) {
    LastOpenFailure = opened.reason;
    lastOpenProblem_ = ProblemOf(opened.kind);
    return false;
  }
  LastOpenFailure.clear();
  // Off-line during the wait already: nothing is sent on the fresh port before the step goes on.
  link_.LinkState = LinkOffline;
  PauseThen(100, std::move(then));
  return true;
}

void LinkControl::PauseThen(int ms, std::function<void()> then) {
  timers_.pause.Stop();
  resume_ = std::move(then);
  timers_.pause.Wait(ms);  // may tick at once: nothing may follow here
}

void LinkControl::PauseTick() {
  timers_.pause.Stop();
  std::function<void()> next = std::move(resume_);
  resume_ = nullptr;
  if (next) next();
}

void LinkControl::CancelPause() {
  timers_.pause.Stop();
  resume_ = nullptr;
}

void LinkControl::SendConnectionRequest() {
  link_.LastBlockResult = BlockResult::None;
  link_.FrameSeen = false;
  link_.EchoSeen = false;
  link_.ProbeMisses = 0;
  link_.UploadReply = 0;
  link_.PresenceAnswer = false;
  DownloadTicks = 0;
  resendAsked_ = false;
  cutBlockTicks_ = -1;
  UploadBlockIndex = 0;
  UploadTicks = 0;
  link_.port().DiscardInput();
  link_.SendCommand(CmdWriteValue, ConnectAddress, 1);  // also clears the block counters
}

void LinkControl::ConnectAction() {
  CancelPause();
  OnPortChosen();  // the port the list shows, whatever a check tried last
  const bool opened = ReopenPort([this] {
    SendConnectionRequest();
    ShowLinkStatus(StatusDownloadStarted);
  });
  if (opened) return;
  ShowLinkStatus(StatusOffline);
  const std::string name = link_.port().CommName();
  const std::string why = PortProblemText(lastOpenProblem_, view_.EnglishTexts());
  view_.ShowPortProblem(name, lastOpenProblem_);
  view_.ShowMessage(MessageOwner::Frame,
                    view_.EnglishTexts() ? "Cannot open " + name + ": " + why : "无法打开 " + name + "：" + why,
                    "Error");
}

void LinkControl::DisconnectAction() {
  CancelPause();
  const bool opened = ReopenPort([this] {
    link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
    ShowLinkStatus(StatusOffline);  // the port stays open
  });
  if (!opened) ShowLinkStatus(StatusOffline);
}

void LinkControl::DisconnectFromMenu() {
  CancelPause();
  PauseThen(5, [this] {
    link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
    PauseThen(10, [this] { DisconnectAction(); });
  });
}

void LinkControl::ClosingNotice() {
  if (link_.LinkState == LinkOnline) link_.SendCommand(CmdWriteValue, ConnectAddress, 2);
}

void LinkControl::ShowProgressText(const char* what) {
  view_.SetProgressText(view_.PortText() + ":" + what);
}

}  // namespace core
