// The equaliser bands of the parameter window: typed, slid and stepped band values, the band
// and whole-equaliser bypass switches, "EQ Reset" and the choice of the equaliser shown.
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

// The clicks, keys and focus losses of the value edits, handed to the window's handlers.
class ValueEditEvents : public QObject {
 public:
  explicit ValueEditEvents(ParameterWindow& window) : window_(window) {}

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
  ParameterWindow& window_;
};

}  // namespace

void ParameterWindow::SetUpEqualiser() {
  valueEditEvents_ = std::make_unique<ValueEditEvents>(*this);
  QObject* edits = valueEditEvents_.get();
  for (int eq = 0; eq < core::EqCount; ++eq) {
    const auto e = static_cast<std::size_t>(eq);
    for (std::size_t slot = 0; slot < static_cast<std::size_t>(core::EqBandCount[e]); ++slot) {
      for (HintEdit* edit : {BandGainEdits[e][slot], BandFreqEdits[e][slot], BandQEdits[e][slot]}) {
        edit->installEventFilter(edits);
        connect(edit, &QLineEdit::textEdited, this, [this, edit] { marks_.ClearRefused(edit); });
      }
      TrackBar* slider = BandGainSliders[e][slot];
      connect(slider, &QSlider::valueChanged, this, [this, slider] { OnBandGainSliderChanged(slider); });
      HintCheckBox* box = BandBypassBoxes[e][slot];
      connect(box, &QAbstractButton::toggled, this, [this, box] { OnBandBypassToggled(box); });
    }
  }
  for (ColorButton* button : {eqBypassButton, eqBypassButtonB})
    connect(button, &QAbstractButton::clicked, this, [this, button] { ToggleEqBypass(button); });
  connect(eqResetButton, &QAbstractButton::clicked, this, [this] { ResetEqualiser(); });
}

// --- Value entry ---------------------------------------------------------------------------

QString KeepNumericChars(const QString& text) {
  QString kept;
  kept.reserve(text.size());
  for (const QChar c : text)
    if (c == '-' || c == '.' || (c >= '0' && c <= '9')) kept.append(c);
  return kept;
}

ParameterWindow::BandSlot ParameterWindow::FindBand(const QObject* control) const {
  if (!control) return {};
  for (std::size_t e = 0; e < BandGainSliders.size(); ++e)
    for (std::size_t s = 0; s < static_cast<std::size_t>(core::EqBandCount[e]); ++s) {
      if (BandGainSliders[e][s] == control || BandGainEdits[e][s] == control || BandFreqEdits[e][s] == control ||
          BandQEdits[e][s] == control)
        return {static_cast<int>(e), static_cast<int>(s)};
    }
  return {};
}

void ParameterWindow::GainTextToSlider(HintEdit* edit, TrackBar* slider) {
  if (!edit || !slider) return;
  const std::optional<double> v = RangeMarks::ReadCleanNumber(edit->text(), GainKind);
  if (!v) return;
  slider->setValue(core::GainSliderPosition(*v));  // the slider clamps; a move runs its handler
}

void ParameterWindow::GainSliderToText(HintEdit* edit, TrackBar* slider) {
  if (!edit || !slider) return;
  CurrentEqEdit = edit;
  edit->setText(QString::fromStdString(core::Level(slider->value())));  // "+" from 0.0 dB up
  if (const std::optional<double> v = RangeMarks::ReadCleanNumber(edit->text(), GainKind))
    ApplyEqValue(edit, core::StepDirection::None, *v);
}

void ParameterWindow::SyncGainSlider(HintEdit* edit) {
  const BandSlot band = FindBand(edit);
  if (band.eq < 0) return;
  const auto e = static_cast<std::size_t>(band.eq);
  const auto s = static_cast<std::size_t>(band.slot);
  if (BandGainEdits[e][s] == edit) GainTextToSlider(edit, BandGainSliders[e][s]);
}

bool ParameterWindow::ApplyEqValue(HintEdit* edit, core::StepDirection step, double v) {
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
    LastGainText = edit->text();
  } else if (kind == QKind) {
    LastQText = edit->text();
  }

  params_.SendParam(static_cast<std::uint16_t>(address), entry.stored);
  UpdateEqCurves();
  ShowBandLabel(static_cast<std::uint16_t>(address));
  return true;
}

bool ParameterWindow::ApplyEqText(HintEdit* edit, core::StepDirection step) {
  if (!edit) return false;
  // What the user typed, or nothing: "-0.5dB6" is refused, not read as -0.56.
  const std::optional<double> v = RangeMarks::ReadCleanNumber(edit->text(), bindings_.EditKind(edit));
  return v && std::isfinite(*v) && ApplyEqValue(edit, step, *v);
}

void ParameterWindow::OnBandGainSliderChanged(QObject* sender) {
  const BandSlot band = FindBand(sender);
  if (band.eq < 0) return;
  const auto e = static_cast<std::size_t>(band.eq);
  const auto s = static_cast<std::size_t>(band.slot);
  if (BandGainSliders[e][s] == sender) GainSliderToText(BandGainEdits[e][s], BandGainSliders[e][s]);
}

void ParameterWindow::OnValueEditClicked(QObject* sender) {
  auto* edit = qobject_cast<HintEdit*>(sender);
  if (!edit) return;
  // A click into the edit being typed in keeps the text to put back if the typing is refused.
  const bool typing = CurrentEqEdit == edit;
  WheelTarget = 1;
  CurrentEqEdit = edit;
  if (!typing || RangeMarks::ReadCleanNumber(edit->text(), bindings_.EditKind(edit))) SavedEqText = edit->text();
  // Re-sends the unchanged value, redraws and shows the band's label.
  if (!ApplyEqText(edit, core::StepDirection::None)) {
    const QString typed = edit->text();
    edit->setText(SavedEqText);
    if (typed != SavedEqText) marks_.MarkRefused(edit, typed);
  }
}

void ParameterWindow::OnValueEditKey(QObject* sender, QChar& key) {
  auto* edit = qobject_cast<HintEdit*>(sender);
  if (!edit) return;
  // Typing into an edit that was not clicked: its text before the key is the one to put back.
  if (CurrentEqEdit != edit) SavedEqText = edit->text();
  CurrentEqEdit = edit;
  const bool passes = key == '\b' || key == '\r' || key == '-' || key == '.' || (key >= '0' && key <= '9');
  if (!passes) {
    key = QChar();
    return;
  }
  if (key == '\r') OnValueEditLeft();
}

void ParameterWindow::OnValueEditLeft() {
  HintEdit* edit = CurrentEqEdit;
  if (!edit || edit == placeholderEdit) return;  // nothing current, as after an Enter
  if (edit->text().isEmpty()) {
    edit->setText(SavedEqText);
    return;
  }
  if (!ApplyEqText(edit, core::StepDirection::None)) {
    const QString typed = edit->text();
    edit->setText(SavedEqText);
    marks_.MarkRefused(edit, typed);
  }
  CurrentEqEdit = placeholderEdit;
}

// --- Bypass ----------------------------------------------------------------------------------

void ParameterWindow::ReadBypassState() {
  for (std::size_t e = 0; e < BandBypassBoxes.size(); ++e)
    for (std::size_t s = 0; s < static_cast<std::size_t>(core::EqBandCount[e]); ++s) {
      HintCheckBox* box = BandBypassBoxes[e][s];
      const bool ticked = box->isChecked();
      BandActive[e][s] = ticked ? 0 : 1;
      bindings_.SetFlag(box, ticked ? 1 : 0);
    }
  const auto flagOf = [this](std::uint16_t address) { return params_.Value(address) == 1 ? 1 : 0; };
  if (ShownEq == 2) {
    eqBypassButtonB->show();
    SetButtonFlag(eqBypassButton, flagOf(core::EqBypassAddress(2, false)));
    SetButtonFlag(eqBypassButtonB, flagOf(core::EqBypassAddress(2, true)));
    eqBypassButton->setText(EffectBlockNames[0] + " Bypass");
    eqBypassButtonB->setText(EffectBlockNames[1] + " Bypass");
  } else {
    eqBypassButtonB->hide();
    SetButtonFlag(eqBypassButton, flagOf(core::EqBypassAddress(ShownEq)));
    eqBypassButton->setText("EQ Bypass");
  }
  ShowBypassCaption();
}

void ParameterWindow::OnBandBypassToggled(QObject* sender) {
  auto* box = qobject_cast<HintCheckBox*>(sender);
  if (!box) return;
  // The flag is set from the tick here as well: during a refresh the curve update returns at
  // once, and the flag just shown must be stored back, not the box's previous state.
  bindings_.SetFlag(box, box->isChecked() ? 1 : 0);
  UpdateEqCurves();
  if (bindings_.AddressOf(box) > 0) params_.SendParam(bindings_.AddressOf(box), bindings_.Flag(box));
}

void ParameterWindow::ToggleEqBypass(QObject* sender) {
  auto* button = qobject_cast<ColorButton*>(sender);
  if (!button) return;
  SetButtonFlag(button, bindings_.Flag(button) == 0 ? 1 : 0);
  const std::uint16_t address =
      ShownEq == 2 ? core::EqBypassAddress(2, button == eqBypassButtonB) : core::EqBypassAddress(ShownEq);
  params_.SendParam(address, bindings_.Flag(button));
  UpdateEqCurves();
}

// --- Reset and the shown equaliser -----------------------------------------------------------

void ParameterWindow::ResetEqualiser() {
  const auto e = static_cast<std::size_t>(ShownEq);
  // Gains to 0.0 dB in band order; a slider that moves sends its band and redraws.
  for (std::size_t s = 0; s < static_cast<std::size_t>(core::EqBandCount[e]); ++s) {
    BandGainSliders[e][s]->setValue(core::GainDefault);
    if (Pause) Pause(ResetPauseMs);
  }
  // The high-pass goes off; the stepper's update sends it even when it was off already.
  if (auto* stepper = Control<Stepper>(HighPassStepper[e])) {
    stepper->SetPosition(stepper->Min());
    OnStepperStep(stepper, StepDirection::None);
  }
}

void ParameterWindow::OnChannelPageChanged() {
  const int page = channelTabs->currentIndex();
  ShownEq = page >= 0 && page < 3 ? page : 0;
  WheelTarget = 0;
  RebuildMarkers();
  // What the system panel covers is hidden too, so that neither Tab nor a screen reader finds
  // controls nobody can see.
  const bool system = page == 3;
  for (QWidget* covered : {static_cast<QWidget*>(chart), static_cast<QWidget*>(functionPages),
                           static_cast<QWidget*>(eqResetButton), static_cast<QWidget*>(eqBypassButton)})
    covered->setVisible(!system);
  if (system) {
    eqBypassButtonB->hide();
    SystemPage->show();
    SystemPage->raise();
    return;
  }
  SystemPage->hide();
  ClearBandLabels();
  UpdateEqCurves();
  functionPages->setCurrentIndex(ShownEq);
}

}  // namespace ui
