// The edit history's steps, their names, undo and redo on the processor, the A/B slots and the
// question about off-line edits after a download.
#include "ui/windows/EditHistory.h"

#include <QTimer>
#include <QUndoCommand>

#include "core/Catalogue.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {

// "System Reset" ON is an order to the processor, not a setting: redoing it would reset the
// processor again, so it never becomes part of a step.
constexpr int SystemResetCell = 0x0008;

class NamedStep : public QUndoCommand {
 public:
  explicit NamedStep(const StepName& name) : chinese(name.chinese) { setText(name.english); }
  QString chinese;
};

// A step of cells; `done` when its change is already in the image, so that pushing it applies
// nothing a second time.
class CellStep : public NamedStep {
 public:
  CellStep(EditHistory& history, core::CellDiff diff, const StepName& name, bool done)
      : NamedStep(name), history_(history), diff_(std::move(diff)), skipRedo_(done) {}
  void redo() override {
    if (skipRedo_) {
      skipRedo_ = false;
      return;
    }
    history_.Apply(diff_, core::DiffSide::After);
  }
  void undo() override { history_.Apply(diff_, core::DiffSide::Before); }

 private:
  EditHistory& history_;
  core::CellDiff diff_;
  bool skipRedo_;
};

// Switching the live slot is its own inverse.
class SwitchStep : public NamedStep {
 public:
  SwitchStep(EditHistory& history, core::AbSlots& ab, core::ParamImage& image, const StepName& name)
      : NamedStep(name), history_(history), slots_(ab), image_(image) {}
  void redo() override { Switch(); }
  void undo() override { Switch(); }

 private:
  void Switch() { history_.ShowAndSend(slots_.Switch(image_), core::DiffSide::After); }
  EditHistory& history_;
  core::AbSlots& slots_;
  core::ParamImage& image_;
};

// Copying the live settings into the other slot changes no cell; undo gives the old copy back.
class CopyStep : public NamedStep {
 public:
  CopyStep(core::AbSlots& ab, const core::ParamImage& image, const StepName& name)
      : NamedStep(name), slots_(ab), image_(image) {}
  void redo() override { saved_ = slots_.CopyLive(image_); }
  void undo() override { slots_.Restore(saved_); }

 private:
  core::AbSlots& slots_;
  const core::ParamImage& image_;
  core::AbSlots::Saved saved_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

EditHistory::EditHistory(core::Params& params, QObject* parent) : QObject(parent), params_(params) {
  params_.OnStore = [this](int cell, std::int32_t before, std::int32_t after) { OnStore(cell, before, after); };
  connect(&stack_, &QUndoStack::indexChanged, this, &EditHistory::Changed);
}

EditHistory::~EditHistory() { params_.OnStore = nullptr; }

void EditHistory::WatchWindow(ParameterWindow& window) {
  for (TrackBar* slider : window.findChildren<TrackBar*>()) {
    connect(slider, &QSlider::sliderPressed, this, &EditHistory::BeginGesture);
    connect(slider, &QSlider::sliderReleased, this, &EditHistory::EndGesture);
  }
  for (Stepper* stepper : window.findChildren<Stepper*>()) {
    connect(stepper, &Stepper::mouseDown, this, &EditHistory::BeginGesture);
    connect(stepper, &Stepper::mouseUp, this, &EditHistory::EndGesture);
  }
  // Connected after the window's own handlers, so the release ends the step after the drag's
  // last sends.
  connect(window.chart, &ChartWidget::SeriesClicked, this, [this](ChartSeries*, int, Qt::MouseButton button) {
    if (button == Qt::LeftButton) BeginGesture();
  });
  connect(window.chart, &ChartWidget::MouseReleased, this, [this](Qt::MouseButton button, QPointF) {
    if (button == Qt::LeftButton) EndGesture();
  });
  connect(window.eqResetButton, &QAbstractButton::clicked, this, [this] {
    NameStep({QStringLiteral("EQ Reset"), QStringLiteral("EQ 复位")});
    CloseStep();
  });
}

void EditHistory::BeginGesture() {
  CloseStep();  // a typed value applied by the focus moving to this control is a step of its own
  gesture_ = true;
}

void EditHistory::EndGesture() {
  if (!gesture_) return;
  gesture_ = false;
  CloseStep();
}

void EditHistory::NameStep(const StepName& name) {
  if (open_) pendingName_ = name;
}

void EditHistory::OnStore(int cell, std::int32_t before, std::int32_t after) {
  if (applying_ || cell == SystemResetCell) return;
  pending_.Note(cell, before, after);
  if (!open_) {
    open_ = true;
    if (!gesture_)
      QTimer::singleShot(0, this, [this] {
        if (!gesture_) CloseStep();
      });
    emit Changed();  // Undo is possible from the first change on
  }
}

void EditHistory::CloseStep() {
  if (!open_) return;
  open_ = false;
  core::CellDiff diff = std::move(pending_);
  pending_ = {};
  StepName name = std::move(pendingName_);
  pendingName_ = {};
  diff.Compact();
  if (diff.empty()) return;
  if (!Online()) NoteOffline(diff, core::DiffSide::After);
  if (name.english.isEmpty()) name = NameOf(diff);
  stack_.push(new CellStep(*this, std::move(diff), name, true));
}

void EditHistory::PushDone(const StepName& name, core::CellDiff diff) {
  CloseStep();
  diff.Compact();
  if (diff.empty()) return;
  if (!Online()) NoteOffline(diff, core::DiffSide::After);
  stack_.push(new CellStep(*this, std::move(diff), name, true));
}

bool EditHistory::Online() const { return params_.link().LinkState == core::LinkOnline; }

void EditHistory::NoteOffline(const core::CellDiff& diff, core::DiffSide side) {
  for (const core::CellChange& c : diff.changes())
    offlineEdits_[c.cell] = side == core::DiffSide::After ? c.after : c.before;
}

bool EditHistory::CanUndo() const { return (open_ || stack_.canUndo()) && !(Busy && Busy()); }
bool EditHistory::CanRedo() const { return stack_.canRedo() && !open_ && !(Busy && Busy()); }

void EditHistory::Undo() {
  if (Busy && Busy()) return;
  gesture_ = false;
  CloseStep();
  stack_.undo();
}

void EditHistory::Redo() {
  if (Busy && Busy()) return;
  gesture_ = false;
  CloseStep();
  stack_.redo();
}

void EditHistory::Apply(const core::CellDiff& diff, core::DiffSide side) {
  diff.WriteInto(params_.image(), side);
  ShowAndSend(diff, side);
}

void EditHistory::ShowAndSend(const core::CellDiff& diff, core::DiffSide side) {
  applying_ = true;
  // The refresh also follows a changed mode cell, so the plan below sees the modes as they are
  // now; it stores and sends nothing itself.
  params_.RefreshView(0);
  if (Online()) {
    const core::RestorePlan plan = core::PlanRestore(diff, side, params_.CurrentMode);
    for (const auto& [address, value] : plan.frames) params_.SendParam(address, value);
    if (!plan.blocks.empty() && SendBlocks) SendBlocks(plan.blocks);
  } else {
    NoteOffline(diff, side);
  }
  applying_ = false;
  emit Changed();
}

StepName EditHistory::NameOf(const core::CellDiff& diff) const {
  // The parameters' names, the user's own edit first; several of one band share its name.
  std::vector<std::string> names;
  QString chinese;
  for (const core::CellChange& c : diff.changes()) {
    if (!core::IsBlockCell(c.cell)) continue;
    const core::CellPlace at = core::PlaceOf(c.cell);
    const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(at.group * 256 + at.offset));
    if (!def || def->name.empty()) continue;
    if (names.empty() && !def->caption.empty()) chinese = Q(def->caption).trimmed();
    names.push_back(def->name);
  }
  if (names.empty()) return {QStringLiteral("change"), QStringLiteral("修改")};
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
  const QString english = Q(common);
  return {english, names.size() == 1 && !chinese.isEmpty() ? chinese : english};
}

QString EditHistory::Prefixed(bool undo) const {
  const bool english = English && English();
  const QString verb = undo ? (english ? QStringLiteral("Undo") : QStringLiteral("撤销"))
                            : (english ? QStringLiteral("Redo") : QStringLiteral("重做"));
  const int index = undo ? stack_.index() - 1 : stack_.index();
  const auto* step = dynamic_cast<const NamedStep*>(stack_.command(index));
  if (open_ && undo) return verb;  // a step being gathered has no name yet
  if (!step) return verb;
  return verb + QLatin1Char(' ') + (english ? step->text() : step->chinese);
}

QString EditHistory::UndoText() const { return Prefixed(true); }
QString EditHistory::RedoText() const { return Prefixed(false); }

bool EditHistory::CanSwitch() const { return slots_.Started() && !(Busy && Busy()); }

void EditHistory::CopyLiveToOther() {
  if (Busy && Busy()) return;
  CloseStep();
  const QString from = SlotName(slots_.Live());
  const QString to = SlotName(slots_.Live() ^ 1);
  stack_.push(
      new CopyStep(slots_, params_.image(),
                   {QStringLiteral("Copy %1 to %2").arg(from, to), QStringLiteral("复制 %1 到 %2").arg(from, to)}));
  emit Changed();
}

void EditHistory::SwitchSlots() {
  if (!CanSwitch()) return;
  CloseStep();
  const QString to = SlotName(slots_.Live() ^ 1);
  stack_.push(new SwitchStep(*this, slots_, params_.image(),
                             {QStringLiteral("A/B switch to %1").arg(to), QStringLiteral("A/B 切换到 %1").arg(to)}));
}

void EditHistory::OnDownloadFinished() {
  gesture_ = false;
  CloseStep();
  // Cells the user left different from what the processor has just sent.
  core::CellDiff overwritten;
  for (const auto& [cell, edited] : offlineEdits_) {
    const std::int32_t now = params_.image()[cell];
    if (now != edited) overwritten.Note(cell, now, edited);
  }
  offlineEdits_.clear();
  stack_.clear();
  if (!overwritten.empty()) {
    const bool send = AskSendOfflineEdits && AskSendOfflineEdits(static_cast<int>(overwritten.size()));
    if (send) {
      stack_.push(new CellStep(*this, std::move(overwritten),
                               {QStringLiteral("off-line edits"), QStringLiteral("离线修改")}, false));
    } else {
      // Kept as the step that put the processor's values over the edits, so undo brings them back.
      core::CellDiff kept;
      for (const core::CellChange& c : overwritten.changes()) kept.Note(c.cell, c.after, c.before);
      stack_.push(new CellStep(*this, std::move(kept),
                               {QStringLiteral("processor's settings"), QStringLiteral("处理器设置")}, true));
    }
  }
  emit Changed();
}

}  // namespace ui
