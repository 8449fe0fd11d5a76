#include "ui/windows/EqualiserPanel.h"

#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>

#include "ui/windows/BandValues.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {

// Kinds of value edit, kept in the binding table.
constexpr int GainKind = static_cast<int>(core::EqValue::Gain);
constexpr int FreqKind = static_cast<int>(core::EqValue::Freq);
constexpr int QKind = static_cast<int>(core::EqValue::Q);

constexpr int ResetPauseMs = 20;

// The clicks, keys and focus losses of the value edits, handed to the panel's handlers.
class ValueEditEvents : public QObject {
 public:
  explicit ValueEditEvents(EqualiserPanel& panel) : window_(panel) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (mouse->button() == Qt::LeftButton && edit && edit->rect().contains(mouse->position().toPoint())) {
          window_.OnValueEditClicked(watched);
          // The click that brings the focus selects the whole text, so that typing replaces it.
          if (edit->property("focusedByClick").toBool()) edit->selectAll();
          edit->setProperty("focusedByClick", false);
        }
        break;
      }
      case QEvent::FocusIn: {
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit) break;
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
          edit->setProperty("focusedByClick", true);
        else
          QTimer::singleShot(0, edit, [edit] {
            if (edit->hasFocus()) edit->selectAll();
          });
        break;
      }
      case QEvent::ShortcutOverride: {
        // Undo and redo are the program's, also while an edit has the focus.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo) ||
            (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_Y))
          return true;
        break;
      }
      case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        QChar c;
        if (key->key() == Qt::Key_Backspace)
          c = QChar('\b');
        else if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
          c = QChar('\r');
        else if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Delete ||
                 key->text().isEmpty() || (key->modifiers() & Qt::ControlModifier))
          break;  // focus moves, caret keys and Ctrl+A, C, V, X add no character
        else
          c = key->text().front();
        window_.OnValueEditKey(watched, c);
        if (c.isNull()) return true;  // discarded: the edit never sees it
        break;
      }
      case QEvent::FocusOut: {
        // A context menu or another window taking the focus for a moment is no leaving.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason) window_.OnValueEditLeft();
        break;
      }
      default:
        break;
    }
    return false;
  }

 private:
  EqualiserPanel& window_;
};

}  // namespace

EqualiserPanel::EqualiserPanel(ParameterWindow& window, core::Params& params, ControlBindings& bindings,
                               RangeMarks& marks)
    : window_(window), params_(params), bindings_(bindings), marks_(marks) {}

EqualiserPanel::~EqualiserPanel() = default;

void EqualiserPanel::AddColumn(int eq, int slot, const Column& column) {
  columns_[static_cast<std::size_t>(eq)][static_cast<std::size_t>(slot)] = column;
}

const EqualiserPanel::Column& EqualiserPanel::ColumnOf(int eq, int slot) const {
  return columns_[static_cast<std::size_t>(eq)][static_cast<std::size_t>(slot)];
}

bool EqualiserPanel::Active(int eq, int slot) const {
  return bandActive_[static_cast<std::size_t>(eq)][static_cast<std::size_t>(slot)] == 1;
}

void EqualiserPanel::SetUp() {
  valueEditEvents_ = std::make_unique<ValueEditEvents>(*this);
  QObject* edits = valueEditEvents_.get();
  QObject* window = &window_;
  for (int eq = 0; eq < core::EqCount; ++eq) {
    const auto e = static_cast<std::size_t>(eq);
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(core::EqBandCount[e]); ++slot) {
      const Column& c = columns_[e][slot];
      for (HintEdit* edit : {c.gainEdit, c.freqEdit, c.qEdit}) {
        edit->installEventFilter(edits);
        QObject::connect(edit, &QLineEdit::textEdited, window, [this, edit] { marks_.ClearRefused(edit); });
      }
      TrackBar* slider = c.gainSlider;
      QObject::connect(slider, &QSlider::valueChanged, window, [this, slider] { OnBandGainSliderChanged(slider); });
      HintCheckBox* box = c.bypassBox;
      QObject::connect(box, &QAbstractButton::toggled, window, [this, box] { OnBandBypassToggled(box); });
    }
  }
  for (ColorButton* button : {window_.eqBypassButton, window_.eqBypassButtonB})
    QObject::connect(button, &QAbstractButton::clicked, window, [this, button] { ToggleEqBypass(button); });
  QObject::connect(window_.eqResetButton, &QAbstractButton::clicked, window, [this] { ResetEqualiser(); });
}

// --- Value entry ---------------------------------------------------------------------------

QString KeepNumericChars(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar c : text)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) kept.append(c);
  return kept;
}

EqualiserPanel::BandSlot EqualiserPanel::FindBand(const QObject* control) const {
  if (!control) return {};
  for (std::size_t e = 0; e < columns_.size(); ++e)
    for (std::size_t s = 0; s < static_cast<std::size_t>(core::EqBandCount[e]); ++s) {
      const Column& c = columns_[e][s];
      if (c.gainSlider == control || c.gainEdit == control || c.freqEdit == control || c.qEdit == control)
        return {static_cast<int>(e), static_cast<int>(s)};
    }
  return {};
}

void EqualiserPanel::GainTextToSlider(HintEdit* edit, TrackBar* slider) {
  if (!edit || !slider) return;
  const std::optional<double> v = RangeMarks::ReadCleanNumber(edit->text(), GainKind);
  if (!v) return;
  slider->setValue(core::GainSliderPosition(*v));  // the slider clamps; a move runs its handler
}

void EqualiserPanel::GainSliderToText(HintEdit* edit, TrackBar* slider) {
  if (!edit || !slider) return;
  window_.CurrentEqEdit = edit;
  edit->setText(QString::fromStdString(core::Level(slider->value())));  // "+" from 0.0 dB up
  if (const std::optional<double> v = RangeMarks::ReadCleanNumber(edit->text(), GainKind))
    ApplyEqValue(edit, core::StepDirection::None, *v);
}

void EqualiserPanel::SyncGainSlider(HintEdit* edit) {
  const BandSlot band = FindBand(edit);
  if (band.eq < 0) return;
  const Column& c = ColumnOf(band.eq, band.slot);
  if (c.gainEdit == edit) GainTextToSlider(edit, c.gainSlider);
}

bool EqualiserPanel::ApplyEqValue(HintEdit* edit, core::StepDirection step, double v) {
  if (!edit || !std::isfinite(v)) return false;
  const int kind = bindings_.EditKind(edit);
  if (kind != GainKind && kind != FreqKind && kind != QKind) return false;
  // An edit without an address (the stand-in for no edit, or before binding) stores nothing.
  const int address = bindings_.AddressOf(edit);
  if (address <= 0) return false;

  const core::EqEntry entry = core::TypedEqValue(static_cast<core::EqValue>(kind), v, step);
  edit->setText(QString::fromStdString(entry.text));
  marks_.ClearRefused(edit);
  if (kind == GainKind) {
    SyncGainSlider(edit);  // a moved slider applies the same value first, nested
    labelGainText_ = edit->text();
  } else if (kind == QKind) {
    labelQText_ = edit->text();
  }

  window_.Edits().SetParam(static_cast<std::uint16_t>(address), entry.stored);
  window_.UpdateEqCurves();
  window_.ShowBandLabel(static_cast<std::uint16_t>(address));
  return true;
}

bool EqualiserPanel::ApplyEqText(HintEdit* edit, core::StepDirection step) {
  if (!edit) return false;
  // What the user typed, or nothing: "-0.5dB6" is refused, not read as -0.56.
  const std::optional<double> v = RangeMarks::ReadCleanNumber(edit->text(), bindings_.EditKind(edit));
  return v && std::isfinite(*v) && ApplyEqValue(edit, step, *v);
}

void EqualiserPanel::OnBandGainSliderChanged(QObject* sender) {
  const BandSlot band = FindBand(sender);
  if (band.eq < 0) return;
  const Column& c = ColumnOf(band.eq, band.slot);
  if (c.gainSlider == sender) GainSliderToText(c.gainEdit, c.gainSlider);
}

void EqualiserPanel::OnValueEditClicked(QObject* sender) {
  auto* edit = qobject_cast<HintEdit*>(sender);
  if (!edit) return;
  // A click into the edit being typed in keeps the text to put back if the typing is refused.
  const bool typing = window_.CurrentEqEdit == edit;
  window_.WheelTarget = 1;
  window_.CurrentEqEdit = edit;
  if (!typing || RangeMarks::ReadCleanNumber(edit->text(), bindings_.EditKind(edit))) savedText_ = edit->text();
  // Re-sends the unchanged value, redraws and shows the band's label.
  if (!ApplyEqText(edit, core::StepDirection::None)) {
    const QString typed = edit->text();
    edit->setText(savedText_);
    if (typed != savedText_) marks_.MarkRefused(edit, typed);
  }
}

void EqualiserPanel::OnValueEditKey(QObject* sender, QChar& key) {
  auto* edit = qobject_cast<HintEdit*>(sender);
  if (!edit) return;
  // Typing into an edit that was not clicked: its text before the key is the one to put back.
  if (window_.CurrentEqEdit != edit) savedText_ = edit->text();
  window_.CurrentEqEdit = edit;
  const bool passes = key == '\b' || key == '\r' || key == '-' || key == '.' || (key >= '0' && key <= '9');
  if (!passes) {
    key = QChar();
    return;
  }
  if (key == '\r') OnValueEditLeft();
}

void EqualiserPanel::OnValueEditLeft() {
  HintEdit* edit = window_.CurrentEqEdit;
  if (!edit || edit == window_.placeholderEdit) return;  // nothing current, as after an Enter
  if (edit->text().isEmpty()) {
    edit->setText(savedText_);
    return;
  }
  if (!ApplyEqText(edit, core::StepDirection::None)) {
    const QString typed = edit->text();
    edit->setText(savedText_);
    marks_.MarkRefused(edit, typed);
  }
  window_.CurrentEqEdit = window_.placeholderEdit;
}

// --- Bypass ----------------------------------------------------------------------------------

void EqualiserPanel::ShowBypassBoxes() {
  for (int eq = 0; eq < core::EqCount; ++eq)
    for (const core::EqBand& band : core::EqBands(eq))
      ColumnOf(eq, band.band - 1).bypassBox->setChecked(params_.Value(band.bypass) != 0);
}

void EqualiserPanel::ReadBypassState() {
  for (std::size_t e = 0; e < columns_.size(); ++e)
    for (std::size_t s = 0; s < static_cast<std::size_t>(core::EqBandCount[e]); ++s) {
      HintCheckBox* box = columns_[e][s].bypassBox;
      const bool ticked = box->isChecked();
      bandActive_[e][s] = ticked ? 0 : 1;
      bindings_.SetFlag(box, ticked ? 1 : 0);
    }
  const auto flagOf = [this](std::uint16_t address) { return params_.Value(address) == 1 ? 1 : 0; };
  ColorButton* first = window_.eqBypassButton;
  ColorButton* second = window_.eqBypassButtonB;
  if (window_.ShownEq == 2) {
    second->show();
    bindings_.SetShownFlag(first, flagOf(core::EqBypassAddress(2, false)));
    bindings_.SetShownFlag(second, flagOf(core::EqBypassAddress(2, true)));
    first->setText(window_.EffectBlockNames[0] + " Bypass");
    second->setText(window_.EffectBlockNames[1] + " Bypass");
  } else {
    second->hide();
    bindings_.SetShownFlag(first, flagOf(core::EqBypassAddress(window_.ShownEq)));
    first->setText("EQ Bypass");
  }
  window_.ShowBypassCaption();
}

void EqualiserPanel::OnBandBypassToggled(QObject* sender) {
  auto* box = qobject_cast<HintCheckBox*>(sender);
  if (!box) return;
  // The flag is set from the tick here as well: during a refresh the curve update returns at
  // once, and the flag just shown must be stored back, not the box's previous state.
  bindings_.SetFlag(box, box->isChecked() ? 1 : 0);
  window_.UpdateEqCurves();
  if (bindings_.AddressOf(box) > 0) window_.Edits().SetParam(bindings_.AddressOf(box), bindings_.Flag(box));
}

void EqualiserPanel::ToggleEqBypass(QObject* sender) {
  auto* button = qobject_cast<ColorButton*>(sender);
  if (!button) return;
  bindings_.SetShownFlag(button, bindings_.Flag(button) == 0 ? 1 : 0);
  const int shownEq = window_.ShownEq;
  const std::uint16_t address =
      shownEq == 2 ? core::EqBypassAddress(2, button == window_.eqBypassButtonB) : core::EqBypassAddress(shownEq);
  window_.Edits().SetParam(address, bindings_.Flag(button));
  window_.UpdateEqCurves();
}

// --- The wheel -------------------------------------------------------------------------------

void EqualiserPanel::WheelOnValueEdit(HintEdit* edit, int step) {
  if (edit != window_.CurrentEqEdit) {
    // Typing in another edit is taken first, as leaving it would take it.
    HintEdit* current = window_.CurrentEqEdit;
    if (current && current != window_.placeholderEdit && current->hasFocus()) OnValueEditLeft();
    window_.CurrentEqEdit = edit;
    savedText_ = edit->text();
  }
  window_.WheelTarget = 1;
  if (step) StepCurrentEdit(step > 0 ? core::StepDirection::Up : core::StepDirection::Down);
}

void EqualiserPanel::StepCurrentEdit(core::StepDirection step) {
  HintEdit* edit = window_.CurrentEqEdit;
  if (!edit || edit == window_.placeholderEdit) return;
  if (!ApplyEqText(edit, step)) {
    const QString typed = edit->text();
    edit->setText(savedText_);
    marks_.MarkRefused(edit, typed);
  }
}

// --- Reset ------------------------------------------------------------------------------------

void EqualiserPanel::ResetEqualiser() {
  const auto e = static_cast<std::size_t>(window_.ShownEq);
  // Gains to 0.0 dB in band order; a slider that moves sends its band and redraws.
  for (std::size_t s = 0; s < static_cast<std::size_t>(core::EqBandCount[e]); ++s) {
    columns_[e][s].gainSlider->setValue(core::GainDefault);
    if (window_.Pause) window_.Pause(ResetPauseMs);
  }
  // The high-pass goes off; the stepper's update sends it even when it was off already.
  if (auto* stepper = window_.Control<Stepper>(HighPassStepper[e])) {
    stepper->SetPosition(stepper->Min());
    window_.OnStepperStep(stepper, StepDirection::None);
  }
}

}  // namespace ui
