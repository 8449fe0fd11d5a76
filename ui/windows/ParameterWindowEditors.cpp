// The editor handlers of the parameter window: steppers and the held arrow, mode selectors,
// value, volume and balance sliders, input buttons, phase buttons and OFF/ON pairs.
#include "ui/windows/ParameterWindow.h"

#include <QTabWidget>

#include "ui/widgets/KeyScale.h"

namespace ui {

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }

void SetText(QWidget* display, const QString& text) {
  if (auto* edit = qobject_cast<QLineEdit*>(display))
    edit->setText(text);
  else if (auto* label = qobject_cast<QLabel*>(display))
    label->setText(text);
}

}  // namespace

void ParameterWindow::SetUpValueTexts() {
  for (const core::ParamDef& def : core::Catalogue()) {
    const Binding& b = bindings_.At(def.address);
    const core::ParamDef* d = &def;
    switch (def.kind) {
      case core::Kind::Stepper:
      case core::Kind::ModeSelector:
      case core::Kind::PowerModeSelector: {
        auto* stepper = qobject_cast<Stepper*>(b.control);
        auto* display = qobject_cast<HintEdit*>(stepper->Associate);
        stepper->TextOf = [d](int v) { return Q(core::FormatValue(*d, v)); };
        stepper->AttachDisplay();
        connect(stepper, &Stepper::entryRefused, this, [this, display](const QString& typed) {
          marks_.MarkRefused(display, typed);
        });
        connect(stepper, &Stepper::entryTaken, this, [this, display] { marks_.ClearRefused(display); });
        break;
      }
      case core::Kind::ValueSlider:
      case core::Kind::VolumeSlider:
        qobject_cast<TrackBar*>(b.control)->TextOf = [d](int v) { return Q(core::FormatValue(*d, v)); };
        break;
      case core::Kind::EqGain:
        qobject_cast<TrackBar*>(b.control)->TextOf = [](int v) { return Q(core::Level(v)); };
        break;
      case core::Kind::BalanceSlider:
        qobject_cast<TrackBar*>(b.control)->TextOf = [](int v) {
          const auto [left, right] = core::Balance(v);
          return QStringLiteral("L: %1 R: %2").arg(Q(left), Q(right));
        };
        break;
      case core::Kind::KeySlider:
        qobject_cast<TrackBar*>(b.control)->TextOf = [](int v) { return KeyScale::Marks().value(v); };
        break;
      default:
        break;
    }
  }
}

void ParameterWindow::OnStepperStep(QObject* sender, StepDirection direction) {
  auto* stepper = qobject_cast<Stepper*>(sender);
  if (!stepper) return;
  CurrentEqEdit = placeholderEdit;
  WheelTarget = 1;
  // A held arrow advances 5 more per repeat; the range still holds.
  if (direction != StepDirection::None && StepperHeld)
    stepper->SetPosition(stepper->Position() + (direction == StepDirection::Up ? 5 : -5));
  const Binding* b = bindings_.Of(stepper);
  if (!b) return;
  const int v = stepper->Position();
  SetText(stepper->Associate, Q(core::FormatValue(*b->def, v)));
  edits_.SetParam(b->def->address, v);
  // The high-pass cut-off is part of the drawn response.
  if (b->def->eq >= 0) UpdateEqCurves();
}

void ParameterWindow::OnStepperPressed(QObject*) { heldArrowTimer.start(); }

void ParameterWindow::OnStepperReleased(QObject*) {
  StepperHeld = false;
  heldArrowTimer.stop();
}

void ParameterWindow::OnStepperHeldStep(Stepper* stepper, StepDirection direction) {
  const bool held = StepperHeld;
  StepperHeld = true;
  stepper->ArrowClick(direction);
  StepperHeld = held;
}

void ParameterWindow::OnHeldArrowTimer() {
  StepperHeld = true;
  heldArrowTimer.stop();
}

void ParameterWindow::ApplyEffectBlockNames(int effectMode) {
  const core::EffectBlockNaming naming = core::EffectBlockNames(effectMode);
  // Caption and hint alike, so that the language switch leaves them as they are.
  effectEqBoxA->setTitle(naming.captionA);
  effectEqBoxA->setHint(naming.captionA);
  effectEqBoxB->setTitle(naming.captionB);
  effectEqBoxB->setHint(naming.captionB);
  EffectBlockNames = {naming.nameA, naming.nameB};
}

void ParameterWindow::OnModeSelectorStep(QObject* sender) {
  auto* selector = qobject_cast<Stepper*>(sender);
  const Binding* b = bindings_.Of(selector);
  if (!b) return;
  const core::ParamDef& def = *b->def;
  const int v = selector->Position();
  SetText(selector->Associate, Q(core::ModeName(def.modes, v)));
  if (def.kind == core::Kind::ModeSelector) {
    if (def.selects == core::EffectGroup) ApplyEffectBlockNames(v);
    // Shows the new block first; only then does the processor hear of the mode.
    edits_.SelectMode(def.selects, v);
  } else {
    edits_.SetParam(def.address, v);
  }
}

void ParameterWindow::OnValueSliderChanged(QObject* sender) {
  auto* slider = qobject_cast<TrackBar*>(sender);
  const Binding* b = bindings_.Of(slider);
  CurrentEqEdit = placeholderEdit;
  if (!b) return;
  const int p = slider->value();
  if (b->def->kind == core::Kind::ValueSlider) SetText(b->display, Q(core::FormatValue(*b->def, p)));
  edits_.SetParam(b->def->address, p);
}

void ParameterWindow::OnLevelSliderChanged(QObject* sender) {
  auto* slider = qobject_cast<TrackBar*>(sender);
  CurrentEqEdit = placeholderEdit;
  WheelTarget = 2;
  const Binding* b = bindings_.Of(slider);
  if (!b) return;
  const core::ParamDef& def = *b->def;
  if (def.kind == core::Kind::VolumeSlider) {
    if (!params_.Refreshing) {
      if (def.limit != 0) {
        // A volume or start volume never stands above its channel's limit. Setting the
        // position re-enters this handler with the corrected value.
        auto* limit = qobject_cast<TrackBar*>(bindings_.At(def.limit).control);
        if (slider->value() > limit->value()) slider->setValue(limit->value());
      } else {
        // A lowered limit pulls the start volume, then the volume, down with it.
        for (const std::uint16_t below : {static_cast<std::uint16_t>(def.address - 1),
                                          static_cast<std::uint16_t>(def.address - 2)}) {
          auto* other = qobject_cast<TrackBar*>(bindings_.At(below).control);
          if (other && bindings_.At(below).def->limit == def.address && other->value() > slider->value())
            other->setValue(slider->value());
        }
      }
    }
    SetText(b->display, QString::number(slider->value()));
  } else if (def.kind == core::Kind::BalanceSlider) {
    const auto [left, right] = core::Balance(slider->value());
    SetText(b->display, Q(left));
    SetText(b->display2, Q(right));
  }
  edits_.SetParam(def.address, slider->value());
}

void ParameterWindow::OnSliderClicked(QObject* sender) {
  WheelTarget = 2;
  if (auto* slider = qobject_cast<TrackBar*>(sender)) WheelSlider = slider;
}

void ParameterWindow::OnSliderLeft(QObject*) {
  WheelTarget = 1;
  CurrentEqEdit = placeholderEdit;
}

void ParameterWindow::OnInputSelected(QObject* sender) {
  for (std::size_t i = 0; i < inputButtons_.size(); ++i)
    if (inputButtons_[i] == sender) edits_.SetParam(bindings_.AddressOf(inputButtons_[i]), static_cast<int>(i));
}

void ParameterWindow::SetPhase(ColorButton* button, bool inverted) {
  button->SetColor(inverted ? ColorButton::Gray() : ColorButton::Lime());
  button->setText(inverted ? core::PhaseInvertedCaption : core::PhaseNormalCaption);
  bindings_.SetShownFlag(button, inverted ? 1 : 0);
}

void ParameterWindow::TogglePhase(QObject* sender) {
  auto* button = qobject_cast<ColorButton*>(sender);
  const Binding* b = bindings_.Of(button);
  if (!b) return;
  SetPhase(button, bindings_.Flag(button) != 1);
  edits_.SetParam(b->def->address, bindings_.Flag(button));
}

void ParameterWindow::OnOnOffClicked(QObject* sender) {
  auto* button = qobject_cast<ColorButton*>(sender);
  const Binding* b = bindings_.Of(button);
  if (!b) return;
  const int v = bindings_.StandsFor(button);
  const bool reset = button->objectName() == "RzButton19";
  if (reset && ConfirmSystemReset && !ConfirmSystemReset()) return;
  auto* partner = qobject_cast<ColorButton*>(button == b->control ? b->partner : b->control);
  button->SetColor(ColorButton::Lime());
  partner->SetColor(ColorButton::Gray());
  // "System Reset" ON makes the processor restart with its defaults. Through the session its
  // reconnect and read-back follow a second later on a timer, so the window goes on meanwhile;
  // without one the window waits that second itself and then reconnects.
  const bool waitHere = reset && !edits_.ThroughSession() && params_.SendsEdits();
  if (reset && OnSystemResetStarted) OnSystemResetStarted();
  edits_.SetParam(b->def->address, v);
  if (waitHere) {
    if (Pause) Pause(1000);
    if (OnSystemResetReconnect) OnSystemResetReconnect();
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
