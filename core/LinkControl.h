// The link's state machines: link statuses, connecting and disconnecting, the download and
// upload supervision, the port check and the presence probe, all driven by explicit ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Link.h"
#include "Params.h"
#include "Timer.h"

namespace core {

// Link status codes applied by ShowLinkStatus.
enum LinkStatus : int {
  StatusDownloadDone = 1,
  StatusUploadDone = 2,
  StatusUploadTimeout = 3,
  StatusDownloadStarted = 4,
  StatusOffline = 5,
  StatusUploadStarted = 6,
  StatusNoDevice = 7,
  StatusPortCheck = 8,
  StatusDownloadFailed = 9,
};

enum class ChildWindow { Parameter, System, Link };
enum class MessageOwner { Frame, LinkWindow };

// Texts the link writes into the windows.
inline constexpr const char* OnlineText = "[On-line]";
inline constexpr const char* OfflineText = "[Off-line]";
inline constexpr const char* CheckPortText = "Check Port";
inline constexpr const char* DownloadText = "Device Data to PC...";
inline constexpr const char* UploadText = "PC Data to Device...";

// Tick counts after which a transfer gives up: above 20 download ticks of 100 ms, above 50
// upload ticks of 300 ms; the presence probe gives up on its eighth tick without an answer.
inline constexpr int DownloadTickLimit = 20;
inline constexpr int UploadTickLimit = 50;
inline constexpr int ProbeMissLimit = 8;
inline constexpr int ProbeIntervalSeconds = 5;
// Download ticks a block cut short waits for the whole block before it is asked for again.
inline constexpr int CutBlockWaitTicks = 5;

// What the link is doing, for the status bar.
// NoAnswer: on-line, but the presence probe has had no answer for a while.
enum class LinkActivity { Offline, Online, CheckingPorts, Reading, Writing, NoAnswer };
// How the last transfer or connection ended, for the status bar.
enum class TransferOutcome { None, DownloadDone, DownloadFailed, UploadDone, UploadTimedOut, NoDevice, PortLost, Silent };
struct TransferResult {
  TransferOutcome outcome = TransferOutcome::None;
  std::string port;    // the port it ran on
  std::string name;    // the preset written, "" when not known
  std::string detail;  // the system's reason of a lost port
  int blocks = BlockTotal;  // blocks an upload wrote
  bool operator==(const TransferResult&) const = default;
};
// "on-line", "reading 12/21", "正在读取 12/21" ...: `blocks` of `total` while reading or writing;
// "no answer for 10 s": `blocks` is then the seconds since the unanswered probe went out.
std::string LinkActivityText(LinkActivity activity, int blocks, bool english, int total = BlockTotal);
// "Preset 'room.dat' written to the processor, 21 blocks", "" for no result.
std::string TransferResultText(const TransferResult& result, bool english);

enum class PortProblem;

// The window side as the link sees it. The windows implement it; tests record the calls.
class ILinkView {
 public:
  virtual ~ILinkView() = default;
  // A modal box with an OK button; returns once the user has closed it.
  virtual void ShowMessage(MessageOwner owner, const std::string& text, const std::string& title) = 0;
  // The frame caption becomes the program title directly followed by `status`.
  virtual void SetCaptionStatus(const std::string& status) = 0;
  // Showing makes a window visible on top of the other child windows, not moved or resized.
  virtual void ShowWindow(ChildWindow window) = 0;
  virtual void HideWindow(ChildWindow window) = 0;
  // The link window's progress text and progress bar (0..100).
  virtual void SetProgressText(const std::string& text) = 0;
  virtual void SetProgress(int percent) = 0;
  // The system page's port list and baud list.
  virtual std::string PortText() const = 0;
  virtual std::string BaudText() const = 0;
  virtual void SetPortItems(const std::vector<std::string>& names) = 0;
  virtual void SelectPort(int index) = 0;  // the list's text becomes that item
  // The port names a scan tries, in order.
  virtual std::vector<std::string> PortCandidates() = 0;
  // Whether the user named this port (on the command line, remembered from the last run, typed
  // into the list): a scan lists such a port even when it cannot be opened.
  virtual bool IsNamedPort(const std::string& /*name*/) const { return false; }
  // Why a listed port gave no processor, for the list to show beside it.
  virtual void ShowPortProblem(const std::string& /*port*/, PortProblem /*problem*/) {}
  // A baud text that is no whole number was not applied. Must not block: a port check may be
  // running and goes on at its next tick.
  virtual void ReportBadBaud(const std::string& text, int keptRate) = 0;
  // Whether the reasons added to the link's messages are to be in English (else Chinese).
  virtual bool EnglishTexts() const { return false; }
  // The status bar: set by the link-status routine and the transfers' progress only, so that
  // it always agrees with the caption.
  virtual void ShowLinkActivity(LinkActivity /*activity*/, int /*blocks*/, int /*total*/) {}
  virtual void ShowTransferResult(const TransferResult& /*result*/) {}
  // A whole download has been stored, shown and reported, and the link is on-line.
  virtual void DownloadFinished() {}
};

// What went wrong with one port of a port check or connect, for the user.
enum class PortProblem { NotFound, PermissionDenied, InUse, NotSerial, OtherOpenFailure, NoAnswer, EchoOnly, Lost };
PortProblem ProblemOf(OpenFailure failure);
// The reason in the user's language, e.g. "in use by another program".
std::string PortProblemText(PortProblem problem, bool english);

// The four timers that pace the link, and the one-shot of its short waits.
struct LinkTimers {
  ITimer& download;       // the download timer, 100 ms
  ITimer& upload;         // the upload timer, 300 ms
  ITimer& portCheck;      // the port-check timer, 1000 ms
  ITimer& presenceProbe;  // the probe timer, 5000 ms; the same one Link stops per block
  IPauseTimer& pause;     // the waits after opening a port and around the menu's disconnect: PauseTick
};

// k of n rounded to the nearest whole percent, a half going to the even neighbour; 0..100.
int RoundedPercent(long numerator, long denominator);
// The progress bar after k of the 21 blocks: k x 4.7 rounded half to even (0, 5, 9, ... 99).
int BlockProgress(int blocks);
// A baud text read as a decimal whole number; nullopt for anything else (blanks around allowed).
std::optional<int> ParseBaud(const std::string& text);

class LinkControl {
 public:
  LinkControl(Link& link, Params& params, LinkTimers timers, ILinkView& view);

  // Applies one link status to the timers, the windows, LinkState and the caption.
  void ShowLinkStatus(int code);

  // A port chosen in the port list: close the port, take its name and the baud list's rate.
  void OnPortChosen();
  // The user picked a port in the list. While on-line or transferring, the old port first
  // hears the disconnect notice and the link goes off-line, since the old port closes.
  void OnPortPicked();
  // The open port failed and was closed (an adapter pulled out): off-line at once, told once.
  void OnPortFailed(const std::string& reason);
  // Receive handler: the link's classification, then what the delivery moves on at once: the
  // port check's answer starts the download, a block is answered, an upload reply sends the
  // next block. The ticks only measure time.
  void ReceiveData(const std::uint8_t* buffer, std::uint16_t length);
  // The system page's connect and disconnect buttons on the chosen port.
  void ConnectAction();
  void DisconnectAction();
  // Menu "断开": one notice on the port as it is, then the disconnect action.
  void DisconnectFromMenu();
  // The frame's closing notice after the user confirmed quitting.
  void ClosingNotice();

  // Download supervision tick (the download timer).
  void DownloadTick();
  // Upload of the whole image; the caller makes sure the link is on-line. `name` is what the
  // status bar calls it when it is done (a preset file's name), "" for none.
  void StartUpload(const std::string& name = "");
  // Upload of the given blocks only (upload numbers, each once), for restoring a few blocks.
  void StartUpload(const std::string& name, std::vector<int> blocks);
  static std::vector<int> AllBlocks();
  int UploadBlockCount() const { return static_cast<int>(uploadBlocks_.size()); }
  const std::vector<int>& UploadBlocks() const { return uploadBlocks_; }  // the running upload's, in order
  // Upload supervision tick (the upload timer).
  void UploadTick();

  // Link window creation: clears the check state.
  void ResetPortCheck();
  // Starts the port check ("Check", the menu's connect, start-up).
  void StartPortCheck();
  // Port check tick (the port-check timer).
  void PortCheckTick();
  // Fills the port list with every candidate that opens.
  void ScanPorts();
  // Presence probe tick (the probe timer).
  void PresenceProbeTick();
  // The end of a short wait (the pause timer): the step that waited goes on.
  void PauseTick();
  // A step waits for PauseTick: the other ticks and the bytes received meanwhile are ignored,
  // as they were while the wait held the thread.
  bool Pausing() const { return static_cast<bool>(resume_); }

  Link& link() { return link_; }

  // Program-wide link state read by the menu and the tests.
  bool ControlWindowAllowed = false;
  int DownloadTicks = 0;
  int UploadBlockIndex = 0;
  int UploadTicks = 0;
  bool PortsScanned = false;
  int PortCount = 0;
  int PortCheckIndex = 0;
  std::string LastOpenFailure;  // why the latest open of a connect or disconnect failed

 private:
  // The common part of connect and disconnect: false when the port did not open; once it is
  // open and has had its wait, `then` runs.
  bool ReopenPort(std::function<void()> then);
  // Waits `ms` on the pause timer, then runs `then`; a wait still pending is dropped.
  void PauseThen(int ms, std::function<void()> then);
  // A new command drops the step that was waiting.
  void CancelPause();
  void ShowProgressText(const char* what);
  // Clears what an earlier attempt left (results, marks, counters, unread input), then writes
  // the connection request.
  void SendConnectionRequest();
  bool OnlineOrTransferring() const;
  // The download's and the upload's steps, shared by the ticks and the receive handler.
  void AnswerBlockResult();
  void AskForTheBlockAgain();
  void ShowDownloadProgress();
  bool FinishDownloadIfComplete();
  void AnswerUploadReply();
  void ShowUploadProgress();
  bool FinishUploadIfComplete();
  // Tries ports from PortCheckIndex on until one opens and hears a connection request; when
  // none is left, ends the check with "Not Find Device!" if `mayGiveUp`.
  void TryNextPort(bool mayGiveUp);
  void NotePortProblem(const std::string& port, PortProblem problem, std::string detail = "");
  void SendProbe();
  // An answer to the presence probe came in: the status bar says on-line again.
  void NoteProbeAnswer();
  std::string PortProblemList() const;

  Link& link_;
  Params& params_;
  LinkTimers timers_;
  ILinkView& view_;
  int baudRate_ = 0;          // last rate applied from the baud list
  std::string badBaudShown_;  // the rejected text already reported, so it is told once
  PortProblem lastOpenProblem_ = PortProblem::OtherOpenFailure;
  std::string triedPort_;     // the port check's port waiting for an answer, "" when none
  bool resendAsked_ = false;  // the awaited block has been asked for again
  bool probeOutstanding_ = false;  // a presence probe went out and has had no answer yet
  int unansweredProbeTicks_ = 0;   // probe ticks since the oldest unanswered probe went out
  int cutBlockTicks_ = -1;    // download ticks since a block came cut short; -1 when none did
  std::string uploadName_;    // what the running upload writes, for the status bar
  std::vector<int> uploadBlocks_ = AllBlocks();  // the running upload's blocks, in order
  struct PortProblemEntry {
    std::string port;
    PortProblem problem;
    std::string detail;  // the system's words, for a port that went away
  };
  std::vector<PortProblemEntry> portProblems_;  // of the running check
  std::function<void()> resume_;  // the step waiting for PauseTick, empty when none
};

}  // namespace core
