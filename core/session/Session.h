// One processor as every front end sees it: the parameter image, the link and its machines,
// the edit history with A/B, the off-line-edits rule and the preset commands. Commands come
// in as calls, the serial port's bytes and the timers' ticks; what happens goes out as events
// to every observer. Nothing here waits: questions are answered later through Answer, and the
// pauses (the link's short waits, the one before "System Reset" reconnects) are timers' ticks.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Catalogue.h"
#include "core/EqExchange.h"
#include "core/ModeCopy.h"
#include "core/Link.h"
#include "core/LinkControl.h"
#include "core/ParamImage.h"
#include "core/Params.h"
#include "core/Preset.h"
#include "core/SerialPort.h"
#include "core/Timer.h"
#include "core/session/SessionHistory.h"
#include "core/session/SessionObserver.h"
#include "core/session/SessionObservers.h"

namespace core {

// The link's four timers and the session's own one-shot: each calls the session's tick of
// the same name while it runs.
struct SessionTimers {
  ITimer& download;       // 100 ms: DownloadTick
  ITimer& upload;         // 300 ms: UploadTick
  ITimer& portCheck;      // 1000 ms: PortCheckTick
  ITimer& presenceProbe;  // 5000 ms: PresenceProbeTick
  ITimer& reconnect;      // 1000 ms: ReconnectTick, the wait before "System Reset" reconnects
  // The link's short waits (5 to 100 ms): PauseTick once each has passed. Without one, each
  // wait is told to the observers as PauseAsked while it is asked, and the link goes on at once.
  IPauseTimer* pause = nullptr;
};

struct SessionOptions {
  // Ports a port check tries first, in order (names or full device paths).
  std::vector<std::string> firstPorts;
  // The system's own candidates, in a stable order; tried after the first ones.
  std::function<std::vector<std::string>()> systemPorts;
  // When set, the whole list a port check tries, in order, in place of the two above (a front
  // end that also lists the names the user typed, each device once however it is named).
  std::function<std::vector<std::string>()> portCandidates;
  // Whether the user named this port (command line, remembered, typed): a scan lists such a
  // port even when it cannot be opened. Unset: none is.
  std::function<bool(const std::string&)> isNamedPort;
  // The baud list's text: read as the rate each time a port is chosen.
  std::string baudText = "57600";
  bool english = false;
};

// One open attempt on a port, as the system answered it.
struct PortAttempt {
  std::string port;
  OpenFailure failure = OpenFailure::None;  // None: it opened
  std::string reason;
};

struct PresetSaveOutcome {
  bool ok = false;
  std::string path;     // the file written (with the ".dat" rule applied)
  std::string message;  // why not, when not ok
};

// The ".dat" rule of saving: an extension other than exactly ".dat" is replaced, a name without
// one gets it appended (preset -> preset.dat, preset.DAT -> preset.dat, a.b.txt -> a.b.dat).
std::string PresetPathWithDat(const std::string& path);

class Session {
 public:
  Session(ISerialPort& port, SessionTimers timers, ISessionObserver& observer, SessionOptions options = {});
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // More front ends on the same session (the observer of the constructor is the first one).
  // Each hears every event after the ones added before it; questions go to all of them and
  // the first answer counts.
  void AddObserver(ISessionObserver& observer) { observer_.Add(observer); }
  void RemoveObserver(ISessionObserver& observer) { observer_.Remove(observer); }

  // Shows the whole image (every group, the mode cells followed), as at start-up.
  void ShowAll();

  // --- the link ------------------------------------------------------------------------------
  void CheckPorts();  // the automatic search: every candidate in turn until one answers
  void Connect();     // the chosen port only
  void Disconnect();  // the disconnect notice, then off-line with the port open
  // The user picks a port and baud text; while on-line the old port hears the disconnect notice.
  void ChoosePort(const std::string& name, const std::string& baudText);
  // The closing notice: the processor hears that the program goes, if it is on-line.
  void Close();
  // The port list's and the baud list's texts as the user edits them, read at the next
  // connect or port check; unlike ChoosePort nothing is sent or closed now.
  void SetPortText(const std::string& name) { portText_ = name; }
  void SetBaudText(const std::string& text) { baudText_ = text; }
  const std::string& BaudText() const { return baudText_; }

  // --- the parameters ------------------------------------------------------------------------
  // One edit by the user: stored in the group's current mode and sent while on-line. A mode
  // selector's address selects that mode; a volume stays at or below its limit and a lowered
  // limit pulls its start volume and volume down; "System Reset" ON reconnects after 1 s.
  // The edit is one step of the history unless a gesture holds the step open.
  void SetParam(std::uint16_t address, std::int32_t value);
  // What a mode selector does: set the group's mode, show that group, store the mode.
  void SelectMode(int group, int mode);
  std::int32_t Value(std::uint16_t address) const { return params_.Value(address); }

  // --- the history ---------------------------------------------------------------------------
  void BeginGesture() { history_.BeginGesture(); }
  void EndGesture() { history_.EndGesture(); }
  // Names the step being gathered, and ends it (the front end's action is done).
  void NameStep(const StepName& name) { history_.NameStep(name); }
  void CloseStep() { history_.CloseStep(); }
  void Undo() { history_.Undo(); }
  void Redo() { history_.Redo(); }
  void CopyLiveToOther() { history_.CopyLiveToOther(); }
  void SwitchSlots() { history_.SwitchSlots(); }
  // A front end that closes a step when control returns to its event loop (so that all the
  // stores of one handler are one step, whichever way they came): `schedule` is called as a
  // step opens outside a gesture, and the front end calls CloseStep once back in its loop.
  // Without it each SetParam and SelectMode ends its step itself.
  void SetStepCloser(std::function<void()> schedule) { stepCloser_ = std::move(schedule); }
  const SessionHistory& history() const { return history_; }
  // For tests that set a history up or drive it step by step; front ends use the commands above.
  SessionHistory& history() { return history_; }

  // --- presets -------------------------------------------------------------------------------
  // Reads and checks the whole file, then asks (QuestionKind::LoadPreset); once answered Yes the
  // file's values are stored as one step, then uploaded while on-line or shown while off-line.
  // A file that changes nothing is said so instead of asked about. Returns false when the file
  // was refused (a notice says why, the reader's finding as its detail); PresetLoaded tells
  // when the file was taken.
  bool LoadPreset(const std::string& path);
  // The whole image to a file, replaced only once the new one is complete.
  PresetSaveOutcome SavePreset(const std::string& path) { return SavePreset(path, image_); }
  // The same for the image as it was when the user asked (before a file dialog, during which
  // a transfer may go on).
  PresetSaveOutcome SavePreset(const std::string& path, const ParamImage& asked);
  // Whether the file would be taken by LoadPreset, without asking or storing: the same checks.
  static PresetReadResult CheckPresetFile(const std::string& path);

  // --- whole-image changes --------------------------------------------------------------------
  // A change a front end worked out on the image (a copy between modes, an equaliser import in
  // its own words): written, kept as one step named `name`, shown, and sent while on-line.
  void ApplyStep(const StepName& name, CellDiff diff);

  // --- copies and equaliser exchange -----------------------------------------------------------
  // One mode (or its equaliser) onto another mode of the channel, as one step; on-line the
  // processor gets the frames or blocks that change. Returns why not ("" when done).
  std::string CopyMode(const ModePart& from, const ModePart& to);
  // Peaking-filter text into the equaliser of a mode. When values were kept to range or lines
  // left out, the reports are asked about first (QuestionKind::ImportEq) and nothing is applied
  // before Yes; otherwise it is applied at once, as one step. Returns the plan.
  EqImportPlan ImportEq(const std::string& text, int group, int mode, const std::string& name = {});
  // The equaliser of a mode as filter text, to a file replaced only once complete.
  bool ExportEq(int group, int mode, const std::string& path);

  // The answer to a question asked by QuestionAsked; an id no longer asked is ignored.
  void Answer(int questionId, bool yes);
  // Whether a question asked is still waiting for its answer.
  bool Asking(int questionId) const { return questions_.count(questionId) > 0; }

  // --- input from the platform ---------------------------------------------------------------
  void DownloadTick() { control_.DownloadTick(); }
  void UploadTick() { control_.UploadTick(); }
  void PortCheckTick() { control_.PortCheckTick(); }
  void PresenceProbeTick() { control_.PresenceProbeTick(); }
  void ReconnectTick();
  // "System Reset" has been sent and the processor has had its time: connect again, and the
  // download that follows becomes the reset's step.
  void ReconnectAfterReset();
  void PauseTick() { control_.PauseTick(); }
  void Receive(const std::uint8_t* bytes, std::uint16_t length);

  // --- state ---------------------------------------------------------------------------------
  void SetEnglish(bool english) { english_ = english; }
  // A front end whose mode selectors, shown a mode cell by ValueShown, select that mode
  // themselves (the window's do): the session then leaves the selection to it. Observers added
  // after it hear the mode's block before the mode cell.
  void SetViewSelectsModes(bool selects) { viewSelectsModes_ = selects; }
  // The parameters' view back to the session (a window that made itself their view), so that
  // every value shown reaches the observers.
  void ShowValuesToObservers();
  bool English() const { return english_; }
  bool Online() const { return link_.LinkState == LinkOnline; }
  // On-line, but an upload timed out: the port stays open and edits wait for the next connect.
  bool EditsHeld() const { return Online() && params_.EditsHeld; }
  // The link allows the parameter window to be opened.
  bool ControlWindowAllowed() const { return control_.ControlWindowAllowed; }
  // The port the link uses now, and its rate.
  std::string PortName() const { return port_ref_->CommName(); }
  int BaudRate() const { return port_ref_->BaudRate(); }
  // A download or upload runs: the history waits.
  bool Busy() const;
  const ParamImage& image() const { return image_; }
  const std::array<std::uint8_t, GroupCount>& CurrentMode() const { return params_.CurrentMode; }
  const std::string& PortText() const { return portText_; }
  const std::vector<std::string>& PortItems() const { return portItems_; }
  // The port opens of the running or last port check (or connect), in order.
  const std::vector<PortAttempt>& PortAttempts() const { return attempts_; }
  const TransferResult& LastResult() const { return lastResult_; }

  // For tests and for front ends that still drive the link directly.
  LinkControl& linkControl() { return control_; }
  Link& link() { return link_; }
  // The parameters as a window that is their view holds them (the desktop's parameter window,
  // built by the program's composition root): the values it shows and their refreshes.
  Params& WindowParams() { return params_; }

 private:
  class Views;
  class WatchedPort;
  class HistoryHost;

  int Ask(QuestionKind kind, std::string text, std::string title, std::function<void(bool)> action);
  void RefusePreset(const std::string& path, const PresetReadResult& read);
  void ApplyLoadedPreset(const std::string& path, const std::vector<PresetEntry>& entries);
  void Notify(NoticeKind kind, NoticeSubject subject, std::string text, std::string title,
              PresetStatus preset = PresetStatus::Ok, std::string detail = {});
  void StoreWithLimits(const ParamDef* def, std::uint16_t address, std::int32_t value);
  void Store(std::uint16_t address, std::int32_t value);  // SendParam, then ValueStored

  SessionObservers observer_;
  ISerialPort* port_ref_ = nullptr;  // the platform's port, whose handlers the session holds
  SessionOptions options_;
  SessionTimers timers_;
  bool english_ = false;
  bool viewSelectsModes_ = false;
  std::string portText_;
  std::string baudText_ = "57600";
  std::vector<std::string> portItems_;
  std::vector<PortAttempt> attempts_;
  TransferResult lastResult_;

  std::unique_ptr<WatchedPort> port_;
  std::unique_ptr<Views> views_;
  std::unique_ptr<HistoryHost> historyHost_;
  ParamImage image_;
  Link link_;
  Params params_;
  InlinePause inlinePause_;  // the link's waits when the platform gives no pause timer
  LinkControl control_;
  SessionHistory history_;

  int nextQuestion_ = 1;
  struct Pending {
    QuestionKind kind;
    std::function<void(bool)> action;
  };
  std::map<int, Pending> questions_;
  std::function<void()> stepCloser_;
};

}  // namespace core
