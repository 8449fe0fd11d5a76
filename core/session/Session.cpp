// The session: the link's and the parameters' view calls turned into events, the port's opens
// watched, the history's host, and the commands of the front ends.
#include "core/session/Session.h"

#include <algorithm>
#include <utility>

#include "core/Bilingual.h"
#include "core/Catalogue.h"
#include "core/CellDiff.h"
#include "core/PresetDiff.h"
#include "core/SafeFile.h"

namespace core {

// --- the port as the link uses it: every open attempt is noted ---------------------------------

class Session::WatchedPort final : public ISerialPort {
 public:
  // Both references are held for the session's whole life. The attempts vector is a session member
  // declared before the wrapper, so it exists before the wrapper is built and outlasts it.
  WatchedPort(ISerialPort& port, std::vector<PortAttempt>& attempts) : port_(port), attempts_(attempts) {}
  void SetCommName(const std::string& name) override { port_.SetCommName(name); }
  std::string CommName() const override { return port_.CommName(); }
  void SetBaudRate(int baud) override { port_.SetBaudRate(baud); }
  int BaudRate() const override { return port_.BaudRate(); }
  // Passes the open on and adds one entry with the port's name, None or the failure kind, and the
  // reason. The link gets the result unchanged, so the noting has no effect on how it goes on.
  // Connect and CheckPorts empty the list first, so it covers one run.
  OpenResult OpenPort() override {
    OpenResult result = port_.OpenPort();
    attempts_.push_back({port_.CommName(), result ? OpenFailure::None : result.kind, result.reason});
    return result;
  }
  void ClosePort() override { port_.ClosePort(); }
  bool IsOpen() const override { return port_.IsOpen(); }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override { return port_.WriteBytes(bytes, count); }
  void DiscardInput() override { port_.DiscardInput(); }

 private:
  ISerialPort& port_;
  std::vector<PortAttempt>& attempts_;
};

// --- the views the link and the parameters call, as events ------------------------------------

class Session::Views final : public ILinkView, public IParamView {
 public:
  explicit Views(Session& s) : s_(s) {}

  // The title decides the kind: exactly "Error" makes an error notice, and any other title an
  // information notice.
  void ShowMessage(MessageOwner owner, const std::string& text, const std::string& title) override {
    Notice notice{title == "Error" ? NoticeKind::Error : NoticeKind::Information, NoticeSubject::Link, text, title, owner};
    s_.observer_.NoticeShown(notice);
  }
  void SetCaptionStatus(const std::string& status) override { s_.observer_.CaptionChanged(status); }
  void ShowWindow(ChildWindow window) override { s_.observer_.WindowWanted(window, true); }
  void HideWindow(ChildWindow window) override { s_.observer_.WindowWanted(window, false); }
  void SetProgressText(const std::string& text) override { s_.observer_.ProgressText(text); }
  void SetProgress(int percent) override { s_.observer_.Progress(percent); }
  std::string PortText() const override { return s_.portText_; }
  std::string BaudText() const override { return s_.baudText_; }
  // The items and the text are both stored before the event, so an observer that reads PortText
  // while handling PortsListed already gets the new first item, or an empty text for an empty
  // list.
  void SetPortItems(const std::vector<std::string>& names) override {
    s_.portItems_ = names;
    s_.portText_ = names.empty() ? std::string() : names.front();  // a list shows its first item
    s_.observer_.PortsListed(names);
  }
  void SelectPort(int index) override {
    // An index outside the list, such as -1 or 3 with three ports, leaves the chosen text as it is
    // and raises no event.
    if (index < 0 || index >= static_cast<int>(s_.portItems_.size())) return;
    s_.portText_ = s_.portItems_[static_cast<std::size_t>(index)];
    s_.observer_.PortSelected(s_.portText_);
  }
  std::vector<std::string> PortCandidates() override {
    // A front end's own list replaces everything else. Otherwise the first ports keep their order
    // and the system's names follow, less those already listed: first {COM3} and system {COM1,
    // COM3} give {COM3, COM1}. Names are compared as exact text, so two spellings of one device
    // both stay.
    if (s_.options_.portCandidates) return s_.options_.portCandidates();
    std::vector<std::string> names = s_.options_.firstPorts;
    if (s_.options_.systemPorts)
      for (const std::string& n : s_.options_.systemPorts())
        if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
    return names;
  }
  bool IsNamedPort(const std::string& name) const override {
    // With no function set the answer is false, and the unset function is not called.
    return s_.options_.isNamedPort && s_.options_.isNamedPort(name);
  }
  void ShowPortProblem(const std::string& port, PortProblem problem) override {
    s_.observer_.PortProblemShown(port, problem);
  }
  void ReportBadBaud(const std::string& text, int keptRate) override {
    s_.Notify(NoticeKind::Note, NoticeSubject::BadBaud,
              "\"" + text + "\" is not a baud rate; the port keeps " + std::to_string(keptRate) + " baud.", "Information");
  }
  bool EnglishTexts() const override { return s_.english_; }
  void ShowLinkActivity(LinkActivity activity, int blocks, int total) override {
    // The history first: a cut upload's values or a failed download's are back in the image
    // before the front ends show the status.
    s_.history_.OnLinkActivity(activity, blocks);
    s_.observer_.StatusEntered(activity, blocks, total);
  }
  void ShowTransferResult(const TransferResult& result) override {
    s_.lastResult_ = result;
    s_.observer_.TransferEnded(result);
  }
  void DownloadFinished() override {
    // The history settles the download before the observers hear of it, the same order as in
    // ShowLinkActivity, so a front end that looks at the history in its handler finds it up to
    // date.
    s_.history_.OnDownloadFinished();
    s_.observer_.DownloadFinished();
  }

  void ShowParam(std::uint16_t address, std::int32_t value) override {
    // The cell itself is reported before its mode is selected, so observers hear the selector's
    // value first and the block of that mode after it.
    s_.observer_.ValueShown(address, value);
    // A mode cell shown runs its mode selector: the selector takes the value within its range
    // and shows its group's block of that mode (inside this refresh, so nothing is sent).
    const ParamDef* def = FindParam(address);
    if (def && def->kind == Kind::ModeSelector && !s_.viewSelectsModes_) {
      // The low 16 bits are read as a signed number before clamping: a stored 0xFFFF becomes -1
      // and then the selector's minimum, where the unsigned 65535 would have become its maximum.
      const int mode = std::clamp<int>(static_cast<std::int16_t>(value & 0xFFFF), def->min, def->max);
      // This is the selection of the parameters, not Session::SelectMode, so merely showing a
      // value neither raises ValueStored nor closes a history step.
      s_.params_.SelectMode(def->selects, mode);
    }
  }
  void ShowBypassBoxes() override { s_.observer_.BypassesShown(); }
  void UpdateEqCurves() override { s_.observer_.CurvesChanged(s_.params_.Refreshing); }

 private:
  Session& s_;
};

// The history's way back into the session: it asks here whether a transfer runs and which language
// is in use, and its uploads, events and questions go out through the session's own control,
// observers and Ask.
class Session::HistoryHost final : public IHistoryHost {
 public:
  explicit HistoryHost(Session& s) : s_(s) {}
  bool HistoryBusy() const override { return s_.Busy(); }
  bool HistoryEnglish() const override { return s_.english_; }
  void SendBlocks(const std::string& name, std::vector<int> blocks) override {
    s_.control_.StartUpload(name, std::move(blocks));
  }
  void HistoryChanged() override { s_.observer_.HistoryChanged(); }
  void StepOpened() override {
    // Without a step closer nothing is scheduled here; SetParam and SelectMode then close the step
    // themselves.
    if (s_.stepCloser_) s_.stepCloser_();
  }
  void AskSendUnsent(const std::string& question, std::function<void(bool)> answer) override {
    // Going through Ask gives the question an id and drops an earlier, still unanswered one of the
    // same kind.
    s_.Ask(QuestionKind::SendOfflineEdits, question, "Information", std::move(answer));
  }

 private:
  Session& s_;
};

// --- the session ----------------------------------------------------------------------------

std::string PresetPathWithDat(const std::string& path) {
  // Gives -1 for a character that is not found, so that the positions can be compared as signed
  // numbers; npos would count as the largest position instead.
  const auto last = [&](char c) {
    const std::size_t at = path.rfind(c);
    return at == std::string::npos ? -1L : static_cast<long>(at);
  };
  const long separator = std::max(last('/'), last('\\'));
  const long dot = last('.');
  // A dot before the last separator belongs to a folder: "a.b/preset" has its dot at 1 and its
  // separator at 3, so it becomes "a.b/preset.dat". A bare "preset" compares -1 with -1 and also
  // gets the ending appended.
  if (dot <= separator) return path + ".dat";
  if (path.substr(static_cast<std::size_t>(dot)) == ".dat") return path;
  return path.substr(0, static_cast<std::size_t>(dot)) + ".dat";
}

// Members are built in the order the class declares them, not the order written here. options_ has
// to come before the texts read from it, and image_, link_ and params_ before what refers to them.
// Views and HistoryHost get the session while it is still half built, so their constructors may do
// no more than keep the reference.
Session::Session(ISerialPort& port, SessionTimers timers, ISessionObserver& observer, SessionOptions options)
    : options_(std::move(options)),
      timers_(timers),
      english_(options_.english),
      portText_(port.CommName()),
      baudText_(options_.baudText),
      port_(std::make_unique<WatchedPort>(port, attempts_)),
      views_(std::make_unique<Views>(*this)),
      historyHost_(std::make_unique<HistoryHost>(*this)),
      link_(image_, *port_, timers.presenceProbe),
      params_(image_, link_),
      control_(link_, params_,
               LinkTimers{timers.download, timers.upload, timers.portCheck, timers.presenceProbe,
                          timers.pause ? *timers.pause : static_cast<IPauseTimer&>(inlinePause_)},
               *views_),
      history_(params_, *historyHost_) {
  // The first observer is added before the view and the port's handlers are attached, so events
  // that come through those have someone to hear them.
  observer_.Add(observer);
  // These two serve the case without a platform pause timer: the wait is reported to the
  // observers, and the tick takes the link on to its next action.
  inlinePause_.SetWait([this](int ms) { observer_.PauseAsked(ms); });
  inlinePause_.SetOnTick([this] { control_.PauseTick(); });
  // The start image: the equaliser defaults in every mode, and every value inside its
  // control's range, as the window starts.
  WriteEqDefaults(image_);
  BringStartImageIntoRange(image_);
  // The view is attached after the start image is complete, so the defaults and range corrections
  // above are not reported as shown values.
  params_.SetView(views_.get());
  control_.ResetPortCheck();
  // The handlers are set on the platform's port itself, not on the wrapper, and they capture this
  // session. The destructor therefore has to take them off again.
  port.SetOnReceiveData([this](const std::uint8_t* bytes, std::uint16_t length) { Receive(bytes, length); });
  port.SetOnPortFailed([this](const std::string& reason) { control_.OnPortFailed(reason); });
  port_ref_ = &port;
}

// The platform's port is not owned and must still exist here. Its handlers point into this
// session, so they are removed before any member is destroyed; a byte arriving later would
// otherwise call into a dead object. The view is detached for the same reason.
Session::~Session() {
  port_ref_->SetOnReceiveData(nullptr);
  port_ref_->SetOnPortFailed(nullptr);
  params_.SetView(nullptr);
}

void Session::ShowAll() { params_.RefreshView(0); }

void Session::ShowValuesToObservers() { params_.SetView(views_.get()); }

void Session::CheckPorts() {
  // Emptied before the search starts, so that PortAttempts lists the opens of this run alone.
  attempts_.clear();
  control_.StartPortCheck();
}

void Session::Connect() {
  attempts_.clear();
  control_.ConnectAction();
}

void Session::Disconnect() { control_.DisconnectFromMenu(); }

void Session::ChoosePort(const std::string& name, const std::string& baudText) {
  // Both texts are stored before the control is told, because it reads them back through the
  // view's PortText and BaudText.
  portText_ = name;
  baudText_ = baudText;
  control_.OnPortPicked();
}

void Session::Close() { control_.ClosingNotice(); }

// The two transfer timers are themselves the state: a transfer counts as running for as long as
// its timer is active. The history asks the same through HistoryBusy.
bool Session::Busy() const { return timers_.download.IsActive() || timers_.upload.IsActive(); }

void Session::Receive(const std::uint8_t* bytes, std::uint16_t length) { control_.ReceiveData(bytes, length); }

void Session::StoreWithLimits(const ParamDef* def, std::uint16_t address, std::int32_t value) {
  // Clamping needs a known parameter of a kind that has a range; an address the catalogue does not
  // know is passed on with its value unchanged.
  if (def && HasRange(def->kind)) value = std::clamp(value, def->min, def->max);  // as the control would
  if (def && def->kind == Kind::VolumeSlider) {
    // A nonzero limit is the address of the parameter that caps this one. With that limit at 40, a
    // volume set to 55 is stored as 40.
    if (def->limit != 0) {
      // A volume or start volume never stands above its channel's limit.
      value = std::min(value, params_.Value(def->limit));
    } else {
      // A lowered limit pulls the start volume, then the volume, down with it.
      for (const auto below : {static_cast<std::uint16_t>(address - 1), static_cast<std::uint16_t>(address - 2)}) {
        // The two addresses just below are touched only if the catalogue names this address as
        // their limit, so unrelated neighbours stay as they are. Lowering a limit to 40 with the
        // start volume at 50 and the volume at 30 stores 40 for the start volume and leaves the
        // volume alone. This happens before the limit itself is stored, so neither stands above
        // the new limit at any moment.
        const ParamDef* other = FindParam(below);
        if (other && other->limit == address && params_.Value(below) > value) Store(below, value);
      }
    }
  }
  Store(address, value);
}

// Observers are told the value read back from the parameters, not the one passed in, so they show
// what is really held after the store.
void Session::Store(std::uint16_t address, std::int32_t value) {
  params_.SendParam(address, value);
  observer_.ValueStored(address, params_.Value(address));
}

void Session::SetParam(std::uint16_t address, std::int32_t value) {
  // The link's own command cells: a value written there would be a connect, disconnect or
  // flow command, not an edit.
  if (address == ConnectAddress || address == FlowAddress) return;
  const ParamDef* def = FindParam(address);
  if (def && def->kind == Kind::ModeSelector) {
    // The value is clamped to the selector's own range first, and the early return leaves the
    // closing of the step to SelectMode.
    SelectMode(def->selects, std::clamp(value, def->min, def->max));
    return;
  }
  StoreWithLimits(def, address, value);
  // "System Reset" ON makes the processor restart with its defaults: read them back after it
  // has had a second for that.
  if (def && def->kind == Kind::OnOffPair && address == 0x0008 && value == 1 && Online()) timers_.reconnect.Start();
  // The step is closed after all stores of this edit, so a lowered limit and the volumes it pulled
  // down are undone together. An open gesture or a front end's step closer keeps the step open for
  // more edits.
  if (!history_.InGesture() && !stepCloser_) history_.CloseStep();
}

void Session::SelectMode(int group, int mode) {
  params_.SelectMode(group, mode);
  // The mode cell is reported for the groups from MusicGroup to EffectGroup alone; for another
  // group the mode is selected without a ValueStored event.
  if (group >= MusicGroup && group <= EffectGroup) {
    const auto address = static_cast<std::uint16_t>(ModeSelectorOffset[group]);
    observer_.ValueStored(address, params_.Value(address));
  }
  if (!history_.InGesture() && !stepCloser_) history_.CloseStep();
}

void Session::ReconnectTick() {
  // Stopped first, which makes the timer a one-shot: left running, it would reconnect again at
  // each interval.
  timers_.reconnect.Stop();
  ReconnectAfterReset();
}

void Session::ReconnectAfterReset() {
  // The history is told before the connect, so that it already knows of the reset when the
  // download begins and can keep that download as the reset's step.
  history_.NoteSystemReset();
  Connect();
}

void Session::Notify(NoticeKind kind, NoticeSubject subject, std::string text, std::string title, PresetStatus preset,
                     std::string detail) {
  observer_.NoticeShown(
      {kind, subject, std::move(text), std::move(title), MessageOwner::Frame, preset, std::move(detail)});
}

// Returns at once with the question's id; the action runs later, from Answer, with the user's yes
// or no.
int Session::Ask(QuestionKind kind, std::string text, std::string title, std::function<void(bool)> action) {
  // A question about off-line edits belongs to one download: a newer one replaces it.
  if (kind == QuestionKind::SendOfflineEdits)
    std::erase_if(questions_, [](const auto& entry) { return entry.second.kind == QuestionKind::SendOfflineEdits; });
  const int id = nextQuestion_++;
  // The action is stored before the observers hear the question, so an observer may call Answer
  // from inside QuestionAsked. The question is then already settled when Ask returns.
  questions_[id] = {kind, std::move(action)};
  observer_.QuestionAsked({id, kind, std::move(text), std::move(title)});
  return id;
}

void Session::Answer(int questionId, bool yes) {
  const auto found = questions_.find(questionId);
  if (found == questions_.end()) return;
  // The action is moved out and the entry erased before it runs. A second answer to the same id
  // then finds nothing, and the action may itself ask new questions without disturbing the entry
  // being handled. A "no" also runs the action, with false.
  std::function<void(bool)> action = std::move(found->second.action);
  questions_.erase(found);
  action(yes);
}

// --- presets --------------------------------------------------------------------------------

namespace {
const char* const PresetCaption = "information";
const Bilingual<> Damaged{"数据文件损坏!", "Data file is corrupted!"};
// Both texts must contain "%1": RefusePreset replaces it without checking, and a text without it
// would make the replacement throw.
const Bilingual<> NotAPreset{"“%1”不是本处理器的预设，或已损坏",
                             "“%1” is not a preset of this processor, or is damaged"};

// Cuts at the last separator of either kind, so "sets\live.dat" and "sets/live.dat" both give
// "live.dat"; a path without one comes back whole.
std::string FileName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

PresetReadResult Session::CheckPresetFile(const std::string& path) {
  // Decoding, header and data are checked in this order, each step working on the result of the
  // one before, and the first failure is returned. The parsed entries are dropped, as only the
  // verdict is wanted.
  DecodedPreset decoded;
  if (PresetReadResult read = DecodePresetFile(PathFromUtf8(path), decoded); !read.ok()) return read;
  if (PresetReadResult header = CheckPresetHeader(decoded.lines); !header.ok()) return header;
  std::vector<PresetEntry> entries;
  return ParsePresetData(decoded.lines, entries);
}

bool Session::LoadPreset(const std::string& path) {
  // Read and checked whole before anything is asked; a refusal says so in the user's words,
  // with the reader's own finding as the notice's detail.
  DecodedPreset decoded;
  PresetReadResult read = DecodePresetFile(PathFromUtf8(path), decoded);
  // A file that cannot be read is reported here with its path and the system's message, apart from
  // files that were read but refused, which go to RefusePreset.
  if (read.status == PresetStatus::IoError) {
    Notify(NoticeKind::Error, NoticeSubject::PresetRefused, path + "\n" + read.message, PresetCaption, read.status);
    return false;
  }
  std::vector<PresetEntry> entries;
  // Each check runs only while the result is still good, so the result ends up holding the first
  // failure and the entries are parsed from a file with an accepted header.
  if (read.ok()) read = CheckPresetHeader(decoded.lines);
  if (read.ok()) read = ParsePresetData(decoded.lines, entries);
  if (!read.ok()) {
    RefusePreset(path, read);
    return false;
  }
  // The question names what would change; a file that changes nothing is not asked about.
  ParamImage after = image_;
  StorePresetEntries(entries, after);
  // The entries were stored into a copy, so the live image stays untouched until the user agrees.
  const CellDiff diff = CellDiff::Between(image_, after);
  if (diff.empty()) {
    image_ = after;  // the spare cells a file may hold beside its blocks
    Notify(NoticeKind::Information, NoticeSubject::NothingChanged,
           NothingChangesText(path, params_.SendsEdits(), english_), PresetCaption);
    observer_.PresetLoaded(path, false);
    return true;
  }
  // The entries move into the action, so a Yes applies exactly what was checked and does not read
  // the file again. The diff is used for the wording only; ApplyLoadedPreset works out its own.
  Ask(QuestionKind::LoadPreset, LoadQuestionText(path, diff, english_), PresetCaption,
      [this, path, entries = std::move(entries)](bool yes) {
        if (yes) ApplyLoadedPreset(path, entries);
      });
  // True means the file was accepted and the question asked, not that its values are stored yet.
  return true;
}

void Session::RefusePreset(const std::string& path, const PresetReadResult& read) {
  switch (read.status) {
    case PresetStatus::WrongFormat:
      Notify(NoticeKind::Information, NoticeSubject::PresetRefused, " 文件格式错误", PresetCaption, read.status,
             read.message);
      return;
    case PresetStatus::Damaged:
      Notify(NoticeKind::Information, NoticeSubject::PresetRefused, Damaged.In(english_), "Audio Effect", read.status,
             read.message);
      return;
    // Any other refusal names the file without its folder; the reader's message travels as the
    // notice's detail.
    default: {
      std::string text = NotAPreset.In(english_);
      text.replace(text.find("%1"), 2, FileName(path));
      Notify(NoticeKind::Error, NoticeSubject::PresetRefused, text, PresetCaption, read.status, read.message);
    }
  }
}

void Session::ApplyLoadedPreset(const std::string& path, const std::vector<PresetEntry>& entries) {
  // Stored into the image as it is now (it may have moved on since the question): one step, so
  // that undo puts the room's settings back; only the blocks it changes are written.
  const ParamImage before = image_;
  StorePresetEntries(entries, image_);
  observer_.PresetLoaded(path, true);
  const std::string name = FileName(path);
  const CellDiff diff = CellDiff::Between(before, image_);
  // The step is recorded before the upload starts, so it is already in the history if the transfer
  // is cut short.
  history_.PushDone({"preset '" + name + "'", "预设“" + name + "”"}, diff);
  const std::vector<int> blocks = ChangedBlocks(diff);
  // Off-line, or when the image has meanwhile come to hold the same values, there is nothing to
  // upload and the view is simply refreshed.
  if (params_.SendsEdits() && !blocks.empty())
    history_.StartUpload(UnsentKind::CutPreset, name, blocks);
  else
    params_.RefreshView(0);
}

void Session::ApplyStep(const StepName& name, CellDiff diff) {
  // The image takes the new values first, then the step is recorded, and last the change is shown
  // and sent. The diff has to be made against the current image, since its other side is what undo
  // puts back.
  diff.WriteInto(image_, DiffSide::After);
  history_.PushDone(name, diff);
  history_.ShowAndSend(diff, DiffSide::After, UnsentKind::CutRestore);
}

std::string Session::CopyMode(const ModePart& from, const ModePart& to) {
  // A refusal goes back to the caller as text and raises no notice. An empty return covers both a
  // finished copy and one that found nothing to change.
  if (std::string refusal = CopyRefusal(from, to); !refusal.empty()) return refusal;
  CellDiff diff = CopyDiff(image_, from, to);
  const std::string en = ModePartName(from, true) + " → " + ModePartName(to, true);
  const std::string zh = ModePartName(from, false) + " → " + ModePartName(to, false);
  if (diff.empty()) {
    Notify(NoticeKind::Note, NoticeSubject::NothingChanged,
           english_ ? en + ": the two hold the same values already; nothing changed." : zh + "：两者的值已相同，没有任何改变。",
           "Information");
    return "";
  }
  ApplyStep({"copy " + en, "复制 " + zh}, std::move(diff));
  return "";
}

EqImportPlan Session::ImportEq(const std::string& text, int group, int mode, const std::string& name) {
  EqImportPlan plan = PlanEqImport(image_, group, mode, text);
  // The wording and the step's name use the group and mode the plan holds, not the arguments
  // passed in.
  const ModePart part{plan.group, plan.mode, true};
  const std::string what = ModePartName(part, english_);
  const StepName step{"equaliser " + (name.empty() ? std::string("import") : "'" + name + "'") + " into " +
                          ModePartName(part, true),
                      "均衡器导入 " + ModePartName(part, false)};
  // Captures copies, because with a question pending it runs after this method has returned and
  // the plan has gone to the caller.
  const auto apply = [this, step, what, diff = plan.diff]() {
    if (diff.empty()) {
      Notify(NoticeKind::Note, NoticeSubject::NothingChanged,
             english_ ? what + " holds these filters already; nothing changed." : what + " 已是这些滤波器，没有任何改变。",
             "Information");
      return;
    }
    ApplyStep(step, diff);
  };
  if (!plan.NeedsConfirmation()) {
    apply();
    return plan;
  }
  std::string question = english_ ? "Import into " + what + "? Not everything can be taken as it stands:"
                                  : "导入到 " + what + "？以下内容无法照原样采用：";
  for (const std::string& r : plan.Reports(english_)) question += "\n  " + r;
  question += english_ ? "\nApply the rest?" : "\n是否采用其余内容？";
  // Only a Yes applies the plan; on No the image and the history stay as they are.
  Ask(QuestionKind::ImportEq, question, "Information", [apply](bool yes) {
    if (yes) apply();
  });
  return plan;
}

bool Session::ExportEq(int group, int mode, const std::string& path) {
  const std::string text = ExportEqText(image_, group, mode);
  // The text is complete before the file is touched. On failure the user gets a notice with the
  // path and the cause, and the caller gets false.
  const FileOutcome written = ReplaceFile(PathFromUtf8(path), text);
  if (!written.ok()) {
    Notify(NoticeKind::Error, NoticeSubject::EqNotExported,
           (english_ ? "Could not write " : "无法写入 ") + path + "\n" + written.error, "Information");
    return false;
  }
  Notify(NoticeKind::Note, NoticeSubject::EqExported, (english_ ? "Filters written to " : "滤波器已写入 ") + path,
         "Information");
  return true;
}

PresetSaveOutcome Session::SavePreset(const std::string& path, const ParamImage& asked) {
  const std::vector<std::string> lines = BuildPresetLines(asked);
  // The outcome and the notices carry this corrected path, not the one asked for: saving to
  // "live.txt" reports "live.dat".
  const std::string target = PresetPathWithDat(path);
  const PresetWriteResult written = WritePresetFile(PathFromUtf8(target), lines);
  if (!written.ok) {
    // The old file, if any, is still there: the new one replaces it only once complete.
    Notify(NoticeKind::Error, NoticeSubject::PresetNotSaved, "预设保存失败：" + target + "\n" + written.message,
           PresetCaption);
    return {false, target, written.message};
  }
  Notify(NoticeKind::Information, NoticeSubject::PresetSaved, "预设成功保存在" + target, PresetCaption);
  return {true, target, {}};
}

}  // namespace core
