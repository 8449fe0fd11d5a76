// The session's steps, their names, undo and redo on the processor, the A/B slots and the
// question about off-line edits after a download.
#include "core/session/SessionHistory.h"

#include <cctype>
#include <utility>

#include "core/Catalogue.h"

namespace core {

namespace {

// "System Reset" ON is an order to the processor, not a setting: redoing it would reset the
// processor again, so it never becomes part of a step.
constexpr int SystemResetCell = 0x0008;

std::string Trim(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return s.substr(a, b - a);
}

}  // namespace

SessionHistory::SessionHistory(Params& params, IHistoryHost& host) : params_(params), host_(host) {
  params_.OnStore = [this](int cell, std::int32_t before, std::int32_t after) { OnStore(cell, before, after); };
}

SessionHistory::~SessionHistory() { params_.OnStore = nullptr; }

void SessionHistory::BeginGesture() {
  CloseStep();  // a value typed before the gesture is a step of its own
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
  if (!open_) {
    open_ = true;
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
  if (!Online()) NoteOffline(diff, DiffSide::After);
  if (name.empty()) name = NameOf(diff);
  Push({StepKind::Cells, std::move(name), std::move(diff), {}}, true);
}

void SessionHistory::PushDone(const StepName& name, CellDiff diff) {
  CloseStep();
  diff.Compact();
  if (diff.empty()) return;
  if (!Online()) NoteOffline(diff, DiffSide::After);
  Push({StepKind::Cells, name, std::move(diff), {}}, true);
}

void SessionHistory::Push(Step step, bool done) {
  steps_.resize(index_);
  if (!done) Redo(step);
  steps_.push_back(std::move(step));
  ++index_;
  host_.HistoryChanged();
}

void SessionHistory::Redo(Step& step) {
  switch (step.kind) {
    case StepKind::Cells: Apply(step.diff, DiffSide::After); break;
    case StepKind::Switch: ShowAndSend(slots_.Switch(params_.image()), DiffSide::After); break;
    case StepKind::Copy: step.saved = slots_.CopyLive(params_.image()); break;
  }
}

void SessionHistory::Undo(Step& step) {
  switch (step.kind) {
    case StepKind::Cells: Apply(step.diff, DiffSide::Before); break;
    case StepKind::Switch: ShowAndSend(slots_.Switch(params_.image()), DiffSide::After); break;  // its own inverse
    case StepKind::Copy: slots_.Restore(step.saved); break;
  }
}

void SessionHistory::Clear() {
  steps_.clear();
  index_ = 0;
}

bool SessionHistory::Online() const { return params_.link().LinkState == LinkOnline; }

void SessionHistory::NoteOffline(const CellDiff& diff, DiffSide side) {
  for (const CellChange& c : diff.changes()) offlineEdits_[c.cell] = side == DiffSide::After ? c.after : c.before;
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

void SessionHistory::Apply(const CellDiff& diff, DiffSide side) {
  diff.WriteInto(params_.image(), side);
  ShowAndSend(diff, side);
}

void SessionHistory::ShowAndSend(const CellDiff& diff, DiffSide side) {
  applying_ = true;
  // The refresh also follows a changed mode cell, so the plan below sees the modes as they are
  // now; it stores and sends nothing itself.
  params_.RefreshView(0);
  if (Online()) {
    const RestorePlan plan = PlanRestore(diff, side, params_.CurrentMode);
    for (const auto& [address, value] : plan.frames) params_.SendParam(address, value);
    if (!plan.blocks.empty()) host_.SendBlocks(plan.blocks);
  } else {
    NoteOffline(diff, side);
  }
  applying_ = false;
  host_.HistoryChanged();
}

StepName SessionHistory::NameOf(const CellDiff& diff) const {
  // The parameters' names, the user's own edit first; several of one band share its name.
  std::vector<std::string> names;
  std::string chinese;
  for (const CellChange& c : diff.changes()) {
    if (!IsBlockCell(c.cell)) continue;
    const CellPlace at = PlaceOf(c.cell);
    const ParamDef* def = FindParam(static_cast<std::uint16_t>(at.group * 256 + at.offset));
    if (!def || def->name.empty()) continue;
    if (names.empty() && !def->label.chinese.empty()) chinese = Trim(def->label.chinese);
    names.push_back(def->name);
  }
  if (names.empty()) return {"change", "修改"};
  std::string common = names.front();
  for (const std::string& n : names) {
    std::size_t k = 0;
    while (k < common.size() && k < n.size() && common[k] == n[k]) ++k;
    common.resize(k);
  }
  // Whole words only: "Music-PEQ band 3 gain" and "… frequency" share "Music-PEQ band 3".
  if (common.size() < names.front().size()) {
    const std::size_t space = common.find_last_of(' ');
    common = space == std::string::npos ? std::string() : common.substr(0, space);
  }
  if (common.empty()) common = names.front();
  return {common, names.size() == 1 && !chinese.empty() ? chinese : common};
}

std::string SessionHistory::Prefixed(bool undo, bool english) const {
  const std::string verb = undo ? (english ? "Undo" : "撤销") : (english ? "Redo" : "重做");
  if (open_ && undo) return verb;  // a step being gathered has no name yet
  const std::size_t at = undo ? index_ - 1 : index_;
  if ((undo && index_ == 0) || at >= steps_.size()) return verb;
  const StepName& name = steps_[at].name;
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

void SessionHistory::OnDownloadFinished() {
  gesture_ = false;
  CloseStep();
  // Cells the user left different from what the processor has just sent.
  CellDiff overwritten;
  for (const auto& [cell, edited] : offlineEdits_) {
    const std::int32_t now = params_.image()[cell];
    if (now != edited) overwritten.Note(cell, now, edited);
  }
  offlineEdits_.clear();
  Clear();
  if (overwritten.empty()) {
    host_.HistoryChanged();
    return;
  }
  const int cells = static_cast<int>(overwritten.size());
  host_.AskSendOfflineEdits(cells, [this, overwritten = std::move(overwritten)](bool send) mutable {
    if (send) {
      Push({StepKind::Cells, {"off-line edits", "离线修改"}, std::move(overwritten), {}}, false);
    } else {
      // Kept as the step that put the processor's values over the edits, so undo brings them back.
      CellDiff kept;
      for (const CellChange& c : overwritten.changes()) kept.Note(c.cell, c.after, c.before);
      Push({StepKind::Cells, {"processor's settings", "处理器设置"}, std::move(kept), {}}, true);
    }
  });
  host_.HistoryChanged();
}

}  // namespace core
