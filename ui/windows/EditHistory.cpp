// The edit history's steps, their names, undo and redo on the processor, the A/B slots, and
// the values that have not reached the processor with the question about them after a download.
#include "ui/windows/EditHistory.h"

#include <QRegularExpression>
#include <QTimer>
#include <QUndoCommand>
#include <algorithm>

#include "core/Bilingual.h"
#include "core/Catalogue.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {

using Texts = core::Bilingual<QString>;

// "System Reset" ON is an order to the processor, not a setting: redoing it would reset the
// processor again, so it never becomes part of a step.
constexpr int SystemResetCell = 0x0008;

class NamedStep : public QUndoCommand {
 public:
  explicit NamedStep(const StepName& name) : chinese(name.chinese) { setText(name.english); }
  StepName Name() const { return {text(), chinese}; }
  // Whether undoing or redoing it would go over some of `cells`.
  virtual bool Touches(const std::set<int>& cells) const = 0;
  // The same step, to be put on a rebuilt stack as it stands.
  virtual NamedStep* Copy() const = 0;
  QString chinese;
};

// A step of cells; `done` when its change is already in the image, so that pushing it applies
// nothing a second time.
class CellStep : public NamedStep {
 public:
  CellStep(EditHistory& history, core::CellDiff diff, const StepName& name, bool done)
      : NamedStep(name), history_(history), diff_(std::move(diff)), skipRedo_(done) {}
  void redo() override {
    if (history_.Rebuilding()) return;
    if (skipRedo_) {
      skipRedo_ = false;
      return;
    }
    history_.Apply(diff_, core::DiffSide::After);
  }
  void undo() override {
    if (!history_.Rebuilding()) history_.Apply(diff_, core::DiffSide::Before);
  }
  bool Touches(const std::set<int>& cells) const override {
    return std::any_of(diff_.changes().begin(), diff_.changes().end(),
                       [&](const core::CellChange& c) { return cells.count(c.cell) != 0; });
  }
  NamedStep* Copy() const override { return new CellStep(history_, diff_, Name(), false); }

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
  // Its cells are wherever the two slots differ: any change of the live one touches them.
  bool Touches(const std::set<int>& cells) const override { return !cells.empty(); }
  NamedStep* Copy() const override { return new SwitchStep(history_, slots_, image_, Name()); }

 private:
  void Switch() {
    if (!history_.Rebuilding())
      history_.ShowAndSend(slots_.Switch(image_), core::DiffSide::After, UnsentKind::CutSwitch);
  }
  EditHistory& history_;
  core::AbSlots& slots_;
  core::ParamImage& image_;
};

// Copying the live settings into the other slot changes no cell; undo gives the old copy back.
class CopyStep : public NamedStep {
 public:
  CopyStep(EditHistory& history, core::AbSlots& ab, const core::ParamImage& image, const StepName& name)
      : NamedStep(name), history_(history), slots_(ab), image_(image) {}
  void redo() override {
    if (!history_.Rebuilding()) saved_ = slots_.CopyLive(image_);
  }
  void undo() override {
    if (!history_.Rebuilding()) slots_.Restore(saved_);
  }
  bool Touches(const std::set<int>&) const override { return false; }
  NamedStep* Copy() const override {
    auto* copy = new CopyStep(history_, slots_, image_, Name());
    copy->saved_ = saved_;
    return copy;
  }

 private:
  EditHistory& history_;
  core::AbSlots& slots_;
  const core::ParamImage& image_;
  core::AbSlots::Saved saved_;
};

QString Q(const std::string& s) { return QString::fromStdString(s); }

// A parameter's English words in Chinese, for the names of steps. Names of controls that read
// the same in both languages ("Music-PEQ", "ECHO-A", "Q") stay as they are.
QString ChineseWords(QString text) {
  static const std::pair<const char*, const char*> Words[] = {
      {"music volume", "音乐音量"}, {"microphone volume", "话筒音量"}, {"effect volume", "效果音量"},
      {"effect EQ", "效果 EQ"},     {"EQ bypass", "均衡直通"},         {" bypass", " 直通"},
      {" gain", " 增益"},           {" frequency", " 频率"},           {"L/R out, ", "L/R 输出 "},
      {"CEN Out, ", "中置输出 "},   {"Bass", "低音"},                  {"Mid", "中音"},
      {"Treble", "高音"},           {" Phase", " 相位"},               {"change", "修改"},
  };
  for (const auto& [english, chinese] : Words) text.replace(QString::fromUtf8(english), QString::fromUtf8(chinese));
  static const QRegularExpression band(QStringLiteral("\\bband (\\d+)"));
  text.replace(band, QStringLiteral("第 \\1 段"));
  return text;
}

// One parameter's name in Chinese: its label's caption, with the block its English name adds
// ("ECHO-A Repeat" is "ECHO-A 重复次数").
QString ChineseName(const core::ParamDef& def) {
  const QString name = Q(def.name);
  const QString caption = Q(def.label.chinese).trimmed();
  if (caption.isEmpty()) return ChineseWords(name);
  const QString hint = Q(def.label.english).trimmed();
  if (!hint.isEmpty() && name != hint) {
    if (name.endsWith(hint)) return name.left(name.size() - hint.size()) + caption;
    if (name.startsWith(hint)) return caption + ChineseWords(name.mid(hint.size()));
  }
  return caption;
}

const core::ParamDef* DefOf(int cell) {
  if (!core::IsBlockCell(cell)) return nullptr;
  const core::CellPlace at = core::PlaceOf(cell);
  const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(at.group * 256 + at.offset));
  return def && !def->name.empty() ? def : nullptr;
}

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
  connect(window.Chart(), &ChartWidget::SeriesClicked, this, [this](ChartSeries*, int, Qt::MouseButton button) {
    if (button == Qt::LeftButton) BeginGesture();
  });
  connect(window.Chart(), &ChartWidget::MouseReleased, this, [this](Qt::MouseButton button, QPointF) {
    if (button == Qt::LeftButton) EndGesture();
  });
  connect(window.EqResetButton(), &QAbstractButton::clicked, this, [this] {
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
  // A handler ends in its own store, after the ones it caused (a limit pulling the volume down).
  lastStored_ = cell;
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
  // Also a step closed by the download's own end: it was made while the settings were read.
  if (closingDownload_ || !Online()) NoteUnsent(diff, core::DiffSide::After, KindNow());
  if (name.english.isEmpty()) name = NameOf(diff, lastStored_);
  stack_.push(new CellStep(*this, std::move(diff), name, true));
}

void EditHistory::PushDone(const StepName& name, core::CellDiff diff) {
  CloseStep();
  diff.Compact();
  if (diff.empty()) return;
  if (!Online()) NoteUnsent(diff, core::DiffSide::After, KindNow());
  stack_.push(new CellStep(*this, std::move(diff), name, true));
}

bool EditHistory::Online() const { return params_.SendsEdits(); }

UnsentKind EditHistory::KindNow() const {
  if (params_.EditsHeld && params_.link().LinkState == core::LinkOnline) return UnsentKind::AfterTimeout;
  return watching_ || closingDownload_ ? UnsentKind::DuringDownload : UnsentKind::Offline;
}

void EditHistory::NoteUnsent(const core::CellDiff& diff, core::DiffSide side, UnsentKind kind) {
  for (const core::CellChange& c : diff.changes())
    unsent_[c.cell] = {side == core::DiffSide::After ? c.after : c.before, kind, {}};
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

void EditHistory::Apply(const core::CellDiff& diff, core::DiffSide side, UnsentKind kind) {
  diff.WriteInto(params_.image(), side);
  ShowAndSend(diff, side, kind);
}

void EditHistory::ShowAndSend(const core::CellDiff& diff, core::DiffSide side, UnsentKind kind) {
  applying_ = true;
  // The refresh also follows a changed mode cell, so the plan below sees the modes as they are
  // now; it stores and sends nothing itself.
  params_.RefreshView(0);
  if (Online()) {
    const core::RestorePlan plan = core::PlanRestore(diff, side, params_.CurrentMode);
    for (const auto& [address, value] : plan.frames) params_.SendParam(address, value);
    if (!plan.blocks.empty()) StartUpload(kind, {}, plan.blocks);
  } else {
    NoteUnsent(diff, side, KindNow());
  }
  applying_ = false;
  emit Changed();
}

void EditHistory::StartUpload(UnsentKind kind, const QString& name, std::vector<int> blocks) {
  if (blocks.empty()) return;
  if (uploading_) UploadCut();  // a new upload stops the one under way
  uploading_ = true;
  upload_ = {blocks, kind, name};
  if (UploadBlocks) UploadBlocks(name.toStdString(), std::move(blocks));
}

void EditHistory::UploadCut() {
  uploading_ = false;
  // The blocks not yet accepted are somewhere between the old and the new values on the
  // processor; the whole upload is kept, and the next download asks about what differs.
  const core::ParamImage& image = params_.image();
  for (const int block : upload_.blocks)
    for (const int cell : core::BlockCells(block)) unsent_[cell] = {image[cell], upload_.kind, upload_.name};
  applying_ = true;
  params_.RefreshView(0);  // a preset's values are shown only at the end of its upload
  applying_ = false;
  emit Changed();
}

void EditHistory::OnLinkActivity(core::LinkActivity activity, int blocks) {
  using core::LinkActivity;
  if (uploading_ && activity != LinkActivity::Writing) {
    if (activity == LinkActivity::Online) {
      // Accepted to the last block: those values are on the processor now.
      uploading_ = false;
      for (const int block : upload_.blocks)
        for (const int cell : core::BlockCells(block)) unsent_.erase(cell);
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

void EditHistory::StartWatch() {
  watching_ = true;
  // Kept from the first of several tries until one of them has read the whole processor.
  if (!baselineTaken_) baseline_ = params_.image();
  baselineTaken_ = true;
  blocksRead_.clear();
  blocksSeen_ = 0;
}

void EditHistory::NoteBlocksRead(int blocks) {
  if (blocks < blocksSeen_) blocksRead_.clear();  // a new connection request starts afresh
  if (blocks > blocksSeen_) {
    // The block just stored came in the latest delivery: note its values before an edit hides
    // them. Its frame is the last whole block there with a right checksum (noise may surround it).
    const core::Link& link = params_.link();
    const std::size_t length = std::min<std::size_t>(link.LastDeliveryLength, link.Buffer.size());
    int number = -1;
    for (std::size_t i = 0; i + 5 < length; ++i) {
      const std::uint8_t* at = link.Buffer.data() + i;
      const std::size_t end = i + 5 + at[4];  // the checksum's place
      if (at[0] != core::FrameStart || at[1] != core::BlockFromDevice || end >= length) continue;
      if (core::Checksum(at, 5 + at[4]) != link.Buffer[end]) continue;
      if (const int found = core::UploadBlockNumber({at[3], at[2]}); found >= 0) number = found;
    }
    if (number >= 0) {
      for (const int cell : core::BlockCells(number)) processor_[cell] = params_.image()[cell];
      blocksRead_.insert(number);
    }
  }
  blocksSeen_ = blocks;
}

void EditHistory::DownloadFailed() {
  watching_ = false;
  // The blocks that did arrive are the processor's; the user's unsent values go back over
  // them, so that the window keeps showing what the user made, and the next download asks.
  core::ParamImage& image = params_.image();
  bool changed = blocksSeen_ > 0;
  for (const auto& [cell, unsent] : unsent_) {
    changed = changed || image[cell] != unsent.value;
    image[cell] = unsent.value;
  }
  if (!changed) return;  // nothing arrived: the window shows the image already
  applying_ = true;
  params_.RefreshView(0);
  applying_ = false;
  emit Changed();
}

void EditHistory::NoteSystemReset() {
  resetPending_ = true;
  beforeReset_ = params_.image();
}

void EditHistory::DropStepsTouching(const std::set<int>& cells) {
  const auto touches = [&](int i) {
    const auto* step = dynamic_cast<const NamedStep*>(stack_.command(i));
    return !step || step->Touches(cells);
  };
  bool any = false;
  for (int i = 0; i < stack_.count() && !any; ++i) any = touches(i);
  if (!any) return;
  // A stack's commands cannot be taken out one by one: it is built again from copies.
  std::vector<NamedStep*> kept;
  int index = 0;
  for (int i = 0; i < stack_.count(); ++i) {
    if (touches(i)) continue;
    kept.push_back(dynamic_cast<const NamedStep*>(stack_.command(i))->Copy());
    if (i < stack_.index()) ++index;
  }
  rebuilding_ = true;
  stack_.clear();
  for (NamedStep* step : kept) stack_.push(step);
  stack_.setIndex(index);
  rebuilding_ = false;
}

void EditHistory::OnDownloadFinished() {
  gesture_ = false;
  closingDownload_ = true;
  CloseStep();
  closingDownload_ = false;
  watching_ = false;
  core::ParamImage& image = params_.image();
  // The processor's values: the blocks as they arrived, whatever was edited meanwhile.
  core::ParamImage processor = image;
  for (const int number : blocksRead_)
    for (const int cell : core::BlockCells(number)) processor[cell] = processor_[cell];
  // Values that did not reach the processor and differ from what it holds now.
  core::CellDiff overwritten;
  std::vector<UnsentValue> asked;
  for (const auto& [cell, unsent] : unsent_)
    if (processor[cell] != unsent.value) {
      overwritten.Note(cell, processor[cell], unsent.value);
      asked.push_back(unsent);
    }
  unsent_.clear();
  // Steps whose cells the download changed no longer lead from one state to the other.
  core::CellDiff changed = core::CellDiff::Between(baselineTaken_ ? baseline_ : image, processor);
  std::set<int> touched;
  for (const core::CellChange& c : changed.changes()) touched.insert(c.cell);
  for (const core::CellChange& c : overwritten.changes()) touched.insert(c.cell);
  baselineTaken_ = false;
  DropStepsTouching(touched);

  const bool hidden = image != processor;  // an edit made during the download is in the image
  image = processor;
  if (hidden) {
    applying_ = true;
    params_.RefreshView(0);
    applying_ = false;
  }
  if (resetPending_) {
    resetPending_ = false;
    core::CellDiff reset = core::CellDiff::Between(beforeReset_, image);
    core::CellDiff kept;
    for (const core::CellChange& c : reset.changes())
      if (c.cell != SystemResetCell) kept.Note(c.cell, c.before, c.after);
    if (!kept.empty())
      stack_.push(new CellStep(*this, std::move(kept), {QStringLiteral("System Reset"), QStringLiteral("恢复缺省参数")},
                               true));
  }
  if (!overwritten.empty()) {
    const bool send = Ask && Ask(UnsentQuestion(asked));
    if (send) {
      stack_.push(new CellStep(*this, std::move(overwritten),
                               {QStringLiteral("unsent changes"), QStringLiteral("未发送的修改")}, false));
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

QString EditHistory::UnsentQuestion(const std::vector<UnsentValue>& values) const {
  const bool english = IsEnglish();
  // Counted by kind (and preset), in the order of the kinds.
  std::map<std::pair<int, QString>, int> counts;
  for (const UnsentValue& v : values) ++counts[{static_cast<int>(v.kind), v.name}];
  QStringList parts;
  for (const auto& [key, n] : counts) {
    const QString name = key.second;
    switch (static_cast<UnsentKind>(key.first)) {
      case UnsentKind::Offline: parts << Texts{"离线时修改 %1 个", "%1 changed off-line"}.In(english).arg(n); break;
      case UnsentKind::DuringDownload:
        parts << Texts{"读取处理器设置时修改 %1 个", "%1 changed while the processor's settings were being read"}
                     .In(english)
                     .arg(n);
        break;
      case UnsentKind::AfterTimeout:
        parts << Texts{"“Time out!”之后修改 %1 个", "%1 changed after \"Time out!\""}.In(english).arg(n);
        break;
      case UnsentKind::CutPreset:
        parts << Texts{"预设“%2”写入中断，%1 个", "%1 of the preset '%2', whose writing was cut"}.In(english).arg(
            QString::number(n), name);
        break;
      case UnsentKind::CutSwitch:
        parts << Texts{"A/B 切换写入中断，%1 个", "%1 of an A/B switch whose writing was cut"}.In(english).arg(n);
        break;
      case UnsentKind::CutRestore:
        parts << Texts{"撤销或重做写入中断，%1 个", "%1 of an undo or redo whose writing was cut"}.In(english).arg(n);
        break;
    }
  }
  const int total = static_cast<int>(values.size());
  const QString count = QString::number(total);
  if (english)
    return (total == 1 ? QStringLiteral("%1 value did not reach the processor: %2.\n")
                       : QStringLiteral("%1 values did not reach the processor: %2.\n"))
               .arg(count, parts.join(QStringLiteral("; "))) +
           QStringLiteral("Send them to the processor now? (No keeps the processor's settings; "
                          "either way Undo switches between the two.)");
  return QStringLiteral("%1 个值没有到达处理器：%2。\n现在把它们发送到处理器吗？"
                        "（选“否”保留处理器的设置；两种情况下都可以用“撤销”切换。）")
      .arg(count, parts.join(QStringLiteral("；")));
}

StepName EditHistory::NameOf(const core::CellDiff& diff, int userCell) const {
  // The parameters' names, the user's own edit first; several of one band share its name.
  std::vector<const core::ParamDef*> defs;
  if (const core::ParamDef* own = DefOf(userCell)) defs.push_back(own);
  for (const core::CellChange& c : diff.changes())
    if (const core::ParamDef* def = DefOf(c.cell); def && (defs.empty() || def != defs.front())) defs.push_back(def);
  if (defs.empty()) return {QStringLiteral("change"), QStringLiteral("修改")};
  std::string common = defs.front()->name;
  for (const core::ParamDef* def : defs) {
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
  if (common.empty() || common == defs.front()->name) return {Q(defs.front()->name), ChineseName(*defs.front())};
  return {Q(common), ChineseWords(Q(common))};
}

QString EditHistory::Prefixed(bool undo) const {
  const bool english = IsEnglish();
  const QString verb = undo ? Texts{"撤销", "Undo"}.In(english) : Texts{"重做", "Redo"}.In(english);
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
  stack_.push(new CopyStep(*this, slots_, params_.image(),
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

}  // namespace ui
