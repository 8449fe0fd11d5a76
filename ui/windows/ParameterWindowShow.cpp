// Stored values into the parameter window: ShowParam by the catalogue's kind of an address,
// the bypass boxes, and the hand-over to the chart for redrawing.
#include "ui/windows/ParameterWindow.h"

namespace ui {

void ParameterWindow::ShowParam(std::uint16_t address, std::int32_t value) {
  const Binding& b = bindings_.At(address);
  if (!b.def) return;  // an address no control shows
  switch (b.def->kind) {
    case core::Kind::OnOffPair: {
      const bool on = (value & 0xFF) != 0;
      qobject_cast<ColorButton*>(b.control)->SetColor(on ? ColorButton::Gray() : ColorButton::Lime());
      qobject_cast<ColorButton*>(b.partner)->SetColor(on ? ColorButton::Lime() : ColorButton::Gray());
      break;
    }
    case core::Kind::Input:
      // Selecting a button that was not selected runs its click handler.
      if (value >= 0 && value < static_cast<int>(inputButtons_.size()))
        inputButtons_[static_cast<std::size_t>(value)]->setChecked(true);
      break;
    case core::Kind::KeySlider:
    case core::Kind::VolumeSlider:
    case core::Kind::BalanceSlider:
    case core::Kind::ValueSlider:
    case core::Kind::EqGain:
      // The slider clamps and reports only a real change of position.
      qobject_cast<TrackBar*>(b.control)->setValue(value);
      break;
    case core::Kind::Stepper: {
      auto* stepper = qobject_cast<Stepper*>(b.control);
      stepper->SetPosition(static_cast<std::int16_t>(value & 0xFFFF));
      OnStepperStep(stepper, StepDirection::None);  // rewrites its text even when unchanged
      break;
    }
    case core::Kind::ModeSelector:
    case core::Kind::PowerModeSelector: {
      auto* selector = qobject_cast<Stepper*>(b.control);
      selector->SetPosition(static_cast<std::int16_t>(value & 0xFFFF));
      OnModeSelectorStep(selector);
      break;
    }
    case core::Kind::Phase:
      SetPhase(qobject_cast<ColorButton*>(b.control), value != 0);
      break;
    case core::Kind::EqQ:
      qobject_cast<HintEdit*>(b.control)->setText(QString::fromStdString(core::EqQText(value)));
      break;
    case core::Kind::EqFreq:
      qobject_cast<HintEdit*>(b.control)->setText(QString::fromStdString(core::EqFreqText(value)));
      break;
    case core::Kind::BandBypass:
    case core::Kind::EqBypass:
      break;  // shown from the image by ShowBypassBoxes
  }
  marks_.Update(address);
}

void ParameterWindow::ShowBypassBoxes() { equaliser_->ShowBypassBoxes(); }

void ParameterWindow::UpdateEqCurves() {
  if (params_.Refreshing) return;  // a refresh draws once, at its end
  equaliser_->ReadBypassState();    // band and equaliser bypass as the boxes and flags say
  DrawEqCurves(ShownEq);
  ShowBandLabelAgain();
  if (OnEqCurvesUpdate) OnEqCurvesUpdate(ShownEq);
}

}  // namespace ui
