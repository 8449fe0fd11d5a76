// The session's steps, their names, undo and redo on the processor, the A/B slots, and the
// values that have not reached the processor with the question about them after a download.
#include "core/session/SessionHistory.h"

#include <algorithm>
#include <utility>

#include "core/Catalogue.h"
#include "core/PresetDiff.h"

namespace core {

namespace {

// "System Reset" ON is an order to the processor, not a setting: redoing it would reset the
// processor again, so it never becomes part of a step.
constexpr int SystemResetCell = 0x0008;

// `pattern` with %1, %2 … replaced by `args` in one pass (an argument's own "%1" stays).
std::string Filled(const std::string& pattern, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] >= '1' &&
        static_cast<std::size_t>(pattern[i + 1] - '1') < args.size()) {
      out += args[static_cast<std::size_t>(pattern[i + 1] - '1')];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

const ParamDef* DefOf(int cell) {
  if (!IsBlockCell(cell)) return nullptr;
  const CellPlace at = PlaceOf(cell);
  const ParamDef* def = FindParam(static_cast<std::uint16_t>(at.group * 256 + at.offset));
  return def && !def->name.empty() ? def : nullptr;
}

}  // namespace

SessionHistory::SessionHistory(Params& params, IHistoryHost& host) : params_(params), host_(host) {
  params_.OnStore = [this](int cell, std::int32_t before, std::int32_t after) { OnStore(cell, before, after); };
}

SessionHistory::~SessionHistory() { params_.OnStore = nullptr; }

bool SessionHistory::Step::Touches(const std::set<int>& cells) const {
  switch (kind) {
    case StepKind::Cells:
      return std::any_of(diff.changes().begin(), diff.changes().end(),
                         [&](const CellChange& c) { return cells.count(c.cell) != 0; });
    case StepKind::Switch: return !cells.empty();  // wherever the two slots differ
    case StepKind::Copy: return false;             // changes no cell
  }
  return true;
}

void SessionHistory::BeginGesture() {
  CloseStep();  // a typed value applied by the focus moving to this control is a step of its own
  gesture_ = true;
}

void SessionHistory::EndGesture() {
  if (!gesture_) return;
  gesture_ = false;
  CloseStep();
}

void SessionHistory::NameStep(const StepName& name) {
  if (open_) pendingName_ = name;
}

void SessionHistory::OnStore(int cell, std::int32_t before, std::int32_t after) {
  if (applying_ || cell == SystemResetCell) return;
  pending_.Note(cell, before, after);
  // A handler ends in its own store, after the ones it caused (a limit pulling the volume down).
  lastStored_ = cell;
  if (!open_) {
    open_ = true;
    if (!gesture_) host_.StepOpened();
    host_.HistoryChanged();  // Undo is possible from the first change on
  }
}

void SessionHistory::CloseStep() {
  if (!open_) return;
  open_ = false;
  CellDiff diff = std::move(pending_);
  pending_ = {};
  StepName name = std::move(pendingName_);
  pendingName_ = {};
  diff.Compact();
  if (diff.empty()) {
    host_.HistoryChanged();
    return;
  }
  // Also a step closed by the download's own end: it was made while the settings were read.
  if (closingDownload_ || !Online()) NoteUnsent(diff, DiffSide::After, KindNow());
  if (name.empty()) name = NameOf(diff, lastStored_);
  Push({StepKind::Cells, std::move(name), std::move(diff), {}}, true);
}

void SessionHistory::PushDone(const StepName& name, CellDiff diff) {
  CloseStep();
  diff.Compact();
  if (diff.empty()) return;
  if (!Online()) NoteUnsent(diff, DiffSide::After, KindNow());
  Push({StepKind::Cells, name, std::move(diff), {}}, true);
}

void SessionHistory::Push(Step step, bool done) {
  if (!done) Redo(step);
  steps_.resize(index_);
  steps_.push_back(std::move(step));
  ++index_;
  host_.HistoryChanged();
}

void SessionHistory::Redo(Step& step) {
  switch (step.kind) {
    case StepKind::Cells: Apply(step.diff, DiffSide::After); break;
    case StepKind::Switch: ShowAndSend(slots_.Switch(params_.image()), DiffSide::After, UnsentKind::CutSwitch); break;
    case StepKind::Copy: step.saved = std::make_unique<AbSlots::Saved>(slots_.CopyLive(params_.image())); break;
  }
}

void SessionHistory::Undo(Step& step) {
  switch (step.kind) {
    case StepKind::Cells: Apply(step.diff, DiffSide::Before); break;
    case StepKind::Switch: Redo(step); break;  // its own inverse
    case StepKind::Copy:
      if (step.saved) slots_.Restore(*step.saved);
      break;
  }
}

void SessionHistory::Clear() {
  steps_.clear();
  index_ = 0;
  host_.HistoryChanged();
}

UnsentKind SessionHistory::KindNow() const {
  if (params_.EditsHeld && params_.link().LinkState == LinkOnline) return UnsentKind::AfterTimeout;
  return watching_ || closingDownload_ ? UnsentKind::DuringDownload : UnsentKind::Offline;
}

void SessionHistory::NoteUnsent(const CellDiff& diff, DiffSide side, UnsentKind kind) {
  for (const CellChange& c : diff.changes()) unsent_[c.cell] = {side == DiffSide::After ? c.after : c.before, kind, {}};
}

bool SessionHistory::CanUndo() const { return (open_ || index_ > 0) && !Busy(); }
bool SessionHistory::CanRedo() const { return index_ < steps_.size() && !open_ && !Busy(); }

void SessionHistory::Undo() {
  if (Busy()) return;
  gesture_ = false;
  CloseStep();
  if (index_ == 0) return;
  --index_;
  Undo(steps_[index_]);
  host_.HistoryChanged();
}

void SessionHistory::Redo() {
  if (Busy()) return;
  gesture_ = false;
  CloseStep();
  if (index_ >= steps_.size()) return;
  Redo(steps_[index_]);
  ++index_;
  host_.HistoryChanged();
}

void SessionHistory::Apply(const CellDiff& diff, DiffSide side, UnsentKind kind) {
  diff.WriteInto(params_.image(), side);
  ShowAndSend(diff, side, kind);
}

void SessionHistory::ShowAndSend(const CellDiff& diff, DiffSide side, UnsentKind kind) {
  applying_ = true;
  // The refresh also follows a changed mode cell, so the plan below sees the modes as they are
  // now; it stores and sends nothing itself.
  params_.RefreshView(0);
  if (Online()) {
    const RestorePlan plan = PlanRestore(diff, side, params_.CurrentMode);
    for (const auto& [address, value] : plan.frames) params_.SendParam(address, value);
    if (!plan.blocks.empty()) StartUpload(kind, {}, plan.blocks);
  } else {
    NoteUnsent(diff, side, KindNow());
  }
  applying_ = false;
  host_.HistoryChanged();
}

void SessionHistory::RefreshQuietly() {
  applying_ = true;
  params_.RefreshView(0);
  applying_ = false;
}

void SessionHistory::StartUpload(UnsentKind kind, const std::string& name, std::vector<int> blocks) {
  if (blocks.empty()) return;
  if (uploading_) UploadCut();  // a new upload stops the one under way
  uploading_ = true;
  upload_ = {blocks, kind, name};
  host_.SendBlocks(name, std::move(blocks));
}

void SessionHistory::UploadCut() {
  uploading_ = false;
  // The blocks not yet accepted are somewhere between the old and the new values on the
  // processor; the whole upload is kept, and the next download asks about what differs.
  const ParamImage& image = params_.image();
  for (const int block : upload_.blocks)
    for (const int cell : BlockCells(block)) unsent_[cell] = {image[cell], upload_.kind, upload_.name};
  RefreshQuietly();  // a preset's values are shown only at the end of its upload
  host_.HistoryChanged();
}

void SessionHistory::OnLinkActivity(LinkActivity activity, int blocks) {
  if (uploading_ && activity != LinkActivity::Writing) {
    if (activity == LinkActivity::Online) {
      // Accepted to the last block: those values are on the processor now.
      uploading_ = false;
      for (const int block : upload_.blocks)
        for (const int cell : BlockCells(block)) unsent_.erase(cell);
    } else {
      UploadCut();
    }
  }
  if (activity == LinkActivity::CheckingPorts || activity == LinkActivity::Reading) {
    if (!watching_) StartWatch();
    if (activity == LinkActivity::Reading) NoteBlocksRead(blocks);
  } else if (watching_ && activity == LinkActivity::Offline) {
    DownloadFailed();  // a whole download goes on-line instead, and its end follows
  }
}

void SessionHistory::StartWatch() {
  watching_ = true;
  // Kept from the first of several tries until one of them has read the whole processor.
  if (!baselineTaken_) baseline_ = params_.image();
  baselineTaken_ = true;
  blocksRead_.clear();
  blocksSeen_ = 0;
}

void SessionHistory::NoteBlocksRead(int blocks) {
  if (blocks < blocksSeen_) blocksRead_.clear();  // a new connection request starts afresh
  if (blocks > blocksSeen_) {
    // The block just stored came in the latest delivery: note its values before an edit hides
    // them. Its frame is the last whole block there with a right checksum (noise may surround it).
    const Link& link = params_.link();
    const std::size_t length = std::min<std::size_t>(link.LastDeliveryLength, link.Buffer.size());
    int number = -1;
    for (std::size_t i = 0; i + 5 < length; ++i) {
      const std::uint8_t* at = link.Buffer.data() + i;
      const std::size_t end = i + 5 + at[4];  // the checksum's place
      if (at[0] != FrameStart || at[1] != BlockFromDevice || end >= length) continue;
      if (Checksum(at, 5 + at[4]) != link.Buffer[end]) continue;
      if (const int found = UploadBlockNumber({at[3], at[2]}); found >= 0) number = found;
    }
    if (number >= 0) {
      for (const int cell : BlockCells(number)) processor_[cell] = params_.image()[cell];
      blocksRead_.insert(number);
    }
  }
  blocksSeen_ = blocks;
}

void SessionHistory::DownloadFailed() {
  watching_ = false;
  // The blocks that did arrive are the processor's; the user's unsent values go back over
  // them, so that the view keeps showing what the user made, and the next download asks.
  ParamImage& image = params_.image();
  bool changed = blocksSeen_ > 0;
  for (const auto& [cell, unsent] : unsent_) {
    changed = changed || image[cell] != unsent.value;
    image[cell] = unsent.value;
  }
  if (!changed) return;  // nothing arrived: the view shows the image already
  RefreshQuietly();
  host_.HistoryChanged();
}

void SessionHistory::NoteSystemReset() {
  resetPending_ = true;
  beforeReset_ = params_.image();
}

void SessionHistory::DropStepsTouching(const std::set<int>& cells) {
  std::vector<Step> kept;
  std::size_t index = 0;
  for (std::size_t i = 0; i < steps_.size(); ++i) {
    if (steps_[i].Touches(cells)) continue;
    kept.push_back(std::move(steps_[i]));
    if (i < index_) ++index;
  }
  steps_ = std::move(kept);
  index_ = index;
}

void SessionHistory::OnDownloadFinished() {
  gesture_ = false;
  closingDownload_ = true;
  CloseStep();
  closingDownload_ = false;
  watching_ = false;
  ParamImage& image = params_.image();
  // The processor's values: the blocks as they arrived, whatever was edited meanwhile.
  ParamImage processor = image;
  for (const int number : blocksRead_)
    for (const int cell : BlockCells(number)) processor[cell] = processor_[cell];
  // Values that did not reach the processor and differ from what it holds now.
  CellDiff overwritten;
  std::vector<UnsentValue> asked;
  for (const auto& [cell, unsent] : unsent_)
    if (processor[cell] != unsent.value) {
      overwritten.Note(cell, processor[cell], unsent.value);
      asked.push_back(unsent);
    }
  unsent_.clear();
  // Steps whose cells the download changed no longer lead from one state to the other.
  const CellDiff changed = CellDiff::Between(baselineTaken_ ? baseline_ : image, processor);
  std::set<int> touched;
  for (const CellChange& c : changed.changes()) touched.insert(c.cell);
  for (const CellChange& c : overwritten.changes()) touched.insert(c.cell);
  baselineTaken_ = false;
  DropStepsTouching(touched);

  const bool hidden = image != processor;  // an edit made during the download is in the image
  image = processor;
  if (hidden) RefreshQuietly();
  if (resetPending_) {
    resetPending_ = false;
    const CellDiff reset = CellDiff::Between(beforeReset_, image);
    CellDiff kept;
    for (const CellChange& c : reset.changes())
      if (c.cell != SystemResetCell) kept.Note(c.cell, c.before, c.after);
    if (!kept.empty()) Push({StepKind::Cells, {"System Reset", "恢复缺省参数"}, std::move(kept), {}}, true);
  }
  if (!overwritten.empty()) {
    host_.AskSendUnsent(UnsentQuestion(asked, host_.HistoryEnglish()),
                        [this, overwritten = std::move(overwritten)](bool send) {
                          if (send) {
                            Push({StepKind::Cells, {"unsent changes", "未发送的修改"}, overwritten, {}}, false);
                            return;
                          }
                          // Kept as the step that put the processor's values over the edits, so
                          // undo brings them back.
                          CellDiff kept;
                          for (const CellChange& c : overwritten.changes()) kept.Note(c.cell, c.after, c.before);
                          Push({StepKind::Cells, {"processor's settings", "处理器设置"}, std::move(kept), {}}, true);
                        });
  }
  host_.HistoryChanged();
}

std::string SessionHistory::UnsentQuestion(const std::vector<UnsentValue>& values, bool english) {
  const auto in = [english](const char* chinese, const char* inEnglish) { return std::string(english ? inEnglish : chinese); };
  // Counted by kind (and preset), in the order of the kinds.
  std::map<std::pair<int, std::string>, int> counts;
  for (const UnsentValue& v : values) ++counts[{static_cast<int>(v.kind), v.name}];
  std::vector<std::string> parts;
  for (const auto& [key, n] : counts) {
    const std::string count = std::to_string(n);
    switch (static_cast<UnsentKind>(key.first)) {
      case UnsentKind::Offline: parts.push_back(Filled(in("离线时修改 %1 个", "%1 changed off-line"), {count})); break;
      case UnsentKind::DuringDownload:
        parts.push_back(Filled(
            in("读取处理器设置时修改 %1 个", "%1 changed while the processor's settings were being read"), {count}));
        break;
      case UnsentKind::AfterTimeout:
        parts.push_back(Filled(in("“Time out!”之后修改 %1 个", "%1 changed after \"Time out!\""), {count}));
        break;
      case UnsentKind::CutPreset:
        parts.push_back(
            Filled(in("预设“%2”写入中断，%1 个", "%1 of the preset '%2', whose writing was cut"), {count, key.second}));
        break;
      case UnsentKind::CutSwitch:
        parts.push_back(Filled(in("A/B 切换写入中断，%1 个", "%1 of an A/B switch whose writing was cut"), {count}));
        break;
      case UnsentKind::CutRestore:
        parts.push_back(Filled(in("撤销或重做写入中断，%1 个", "%1 of an undo or redo whose writing was cut"), {count}));
        break;
    }
  }
  const auto joined = [&parts](const std::string& separator) {
    std::string all;
    for (std::size_t i = 0; i < parts.size(); ++i) all += (i ? separator : std::string()) + parts[i];
    return all;
  };
  const std::string total = std::to_string(values.size());
  if (english)
    return Filled(values.size() == 1 ? "%1 value did not reach the processor: %2.\n"
                                     : "%1 values did not reach the processor: %2.\n",
                  {total, joined("; ")}) +
           "Send them to the processor now? (No keeps the processor's settings; either way Undo switches between "
           "the two.)";
  return Filled("%1 个值没有到达处理器：%2。\n现在把它们发送到处理器吗？（选“否”保留处理器的设置；两种情况下都可以用“撤销”切换。）",
                {total, joined("；")});
}

StepName SessionHistory::NameOf(const CellDiff& diff, int userCell) const {
  // The parameters' names, the user's own edit first; several of one band share its name.
  std::vector<const ParamDef*> defs;
  if (const ParamDef* own = DefOf(userCell)) defs.push_back(own);
  for (const CellChange& c : diff.changes())
    if (const ParamDef* def = DefOf(c.cell); def && (defs.empty() || def != defs.front())) defs.push_back(def);
  if (defs.empty()) return {"change", "修改"};
  std::string common = defs.front()->name;
  for (const ParamDef* def : defs) {
    const std::string& n = def->name;
    std::size_t k = 0;
    while (k < common.size() && k < n.size() && common[k] == n[k]) ++k;
    common.resize(k);
  }
  // Whole words only: "Music-PEQ band 3 gain" and "… frequency" share "Music-PEQ band 3".
  if (common.size() < defs.front()->name.size()) {
    const std::size_t space = common.find_last_of(' ');
    common = space == std::string::npos ? std::string() : common.substr(0, space);
  }
  if (common.empty() || common == defs.front()->name) return {defs.front()->name, ParamName(*defs.front(), false)};
  return {common, ChineseWords(common)};
}

std::string SessionHistory::Prefixed(bool undo, bool english) const {
  const std::string verb = undo ? (english ? "Undo" : "撤销") : (english ? "Redo" : "重做");
  if (open_ && undo) return verb;  // a step being gathered has no name yet
  if (undo ? index_ == 0 : index_ >= steps_.size()) return verb;
  const StepName& name = steps_[undo ? index_ - 1 : index_].name;
  return verb + " " + (english ? name.english : name.chinese);
}

std::string SessionHistory::UndoText(bool english) const { return Prefixed(true, english); }
std::string SessionHistory::RedoText(bool english) const { return Prefixed(false, english); }

bool SessionHistory::CanSwitch() const { return slots_.Started() && !Busy(); }

void SessionHistory::CopyLiveToOther() {
  if (Busy()) return;
  CloseStep();
  const std::string from = SlotName(slots_.Live());
  const std::string to = SlotName(slots_.Live() ^ 1);
  Push({StepKind::Copy, {"Copy " + from + " to " + to, "复制 " + from + " 到 " + to}, {}, {}}, false);
}

void SessionHistory::SwitchSlots() {
  if (!CanSwitch()) return;
  CloseStep();
  const std::string to = SlotName(slots_.Live() ^ 1);
  Push({StepKind::Switch, {"A/B switch to " + to, "A/B 切换到 " + to}, {}, {}}, false);
}

}  // namespace core
