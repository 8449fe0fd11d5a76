#include "ui/windows/ChartDrag.h"

#include <algorithm>

#include "eq/EqResponse.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/BandValues.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {
constexpr int HighPassMin = 20;
constexpr int HighPassMax = 200;
}  // namespace

std::int32_t DragGainValue(double y) { return (eq::RoundToInt(std::clamp(y, -12.0, 12.0)) + 12) * 10; }

std::int32_t DragFreqValue(double x, int lo, int hi) {
  // Limited before rounding: the bounds are whole, so the result is the same, and a position
  // far outside the chart cannot overflow.
  return eq::RoundToInt(std::clamp(eq::XToFreq(x), double(lo), double(hi)));
}

void ChartDrag::OnPointPressed(int index) { pickedPoint_ = index; }

void ChartDrag::OnMarkerPressed(Qt::MouseButton button) {
  // The right button pans the chart; only the left one drags a marker.
  if (button == Qt::LeftButton) armed_ = true;
}

void ChartDrag::OnMouseMove(QPointF pos) {
  if (!armed_) return;
  curvesStale_ = true;
  const double x = window_.chart->XValue(pos.x());
  const double y = window_.chart->YValue(pos.y());
  const int shownEq = window_.ShownEq;
  const int group = shownEq + 1;

  if (pickedPoint_ == eq::HighPassMarker) {
    markers_.SetPoint(eq::HighPassMarker, x, y);
    if (shownEq == 2) return;  // the effect has no high-pass; its marker is parked anyway
    const std::int32_t f = DragFreqValue(markers_.X(eq::HighPassMarker), HighPassMin, HighPassMax);
    const std::uint16_t address = core::HighPassAddress(shownEq);
    window_.ShowParam(address, f);  // the stepper shows, stores, sends and redraws
    window_.Edits().SetParam(address, f);
    window_.ShowBandLabel(address);
    // Puts the marker back on the 0 dB line, unless the stepper's update already did.
    if (curvesStale_) window_.UpdateEqCurves();
    pendingBandSend_ = false;
    return;
  }

  if (pickedPoint_ < 0 || pickedPoint_ >= core::EqBandCount[static_cast<std::size_t>(shownEq)]) return;
  selectedBand_ = pickedPoint_;
  const int base = group * 256 + 3 * selectedBand_;

  pendingFreq_ = {static_cast<std::uint16_t>(base + 2), DragFreqValue(x, core::FreqMin, core::FreqMax)};
  window_.ShowParam(pendingFreq_.address, pendingFreq_.value);
  window_.Edits().SetParam(pendingFreq_.address, pendingFreq_.value);
  window_.ShowBandLabel(pendingFreq_.address);

  // A gain slider that really moves stores, sends, redraws and labels the band itself.
  pendingGain_ = {static_cast<std::uint16_t>(base), DragGainValue(y)};
  window_.ShowParam(pendingGain_.address, pendingGain_.value);
  if (curvesStale_) window_.UpdateEqCurves();  // only the frequency changed
  pendingBandSend_ = true;
}

void ChartDrag::OnMouseUp(Qt::MouseButton button) {
  if (button != Qt::LeftButton) return;  // the end of a pan
  armed_ = false;
  if (!pendingBandSend_) return;
  pendingBandSend_ = false;
  window_.Edits().SetParam(pendingFreq_.address, pendingFreq_.value);
  // The gain follows after the processor's pause; the window stays live meanwhile, and the
  // values and the Q edit are the ones of this release.
  const PendingValue gain = pendingGain_;
  const auto e = static_cast<std::size_t>(window_.ShownEq);
  HintEdit* qEdit = selectedBand_ >= 0 && selectedBand_ < core::EqBandCount[e]
                        ? window_.Equaliser().ColumnOf(static_cast<int>(e), selectedBand_).qEdit
                        : nullptr;
  auto rest = [this, gain, qEdit] {
    window_.Edits().SetParam(gain.address, gain.value);
    if (qEdit) window_.Equaliser().OnValueEditClicked(qEdit);  // the wheel then steps the dragged band's Q
  };
  if (window_.Wait) window_.Wait(EndPauseMs, std::move(rest));
  else rest();
}

}  // namespace ui
