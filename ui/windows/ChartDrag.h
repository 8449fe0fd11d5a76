// Editing the shown equaliser by dragging its markers on the response chart: a band marker moves
// the band's frequency and gain, the high-pass marker the cut-off; each step is stored and sent
// as it goes, and the band's last values go out once more on release, the gain after the
// processor's pause.
#pragma once

#include <QPointF>
#include <cstdint>

#include "core/Params.h"

namespace ui {

class ChartSeries;
class ParameterWindow;

class ChartDrag {
 public:
  static constexpr int EndPauseMs = 20;

  // markers: the chart's band markers, the high-pass one last.
  ChartDrag(ParameterWindow& window, core::Params& params, ChartSeries& markers)
      : window_(window), params_(params), markers_(markers) {}
  ChartDrag(const ChartDrag&) = delete;
  ChartDrag& operator=(const ChartDrag&) = delete;

  // A chart point was pressed; a band marker pressed with the left button arms the drag.
  void OnPointPressed(int index);
  void OnMarkerPressed(Qt::MouseButton button);
  void OnMouseMove(QPointF pos);  // widget pixels of the chart
  void OnMouseUp(Qt::MouseButton button);
  // Nothing left to send on release.
  void ClearPendingSend() { pendingBandSend_ = false; }
  // The curves were computed afresh: a drag step need not redraw them.
  void CurvesDrawn() { curvesStale_ = false; }

  bool Armed() const { return armed_; }                   // a marker is pressed, the button not yet released
  int PickedPoint() const { return pickedPoint_; }        // chart point last pressed; 15 is the high-pass marker
  int SelectedBand() const { return selectedBand_; }      // band last dragged, from 0 in the shown equaliser
  bool PendingBandSend() const { return pendingBandSend_; }  // a band drag moved: its values go out on release

 private:
  struct PendingValue {
    std::uint16_t address = 0;
    std::int32_t value = 0;
  };

  ParameterWindow& window_;
  core::Params& params_;
  ChartSeries& markers_;
  bool armed_ = false;
  int pickedPoint_ = 0;
  int selectedBand_ = 0;
  bool pendingBandSend_ = false;
  PendingValue pendingFreq_, pendingGain_;
  bool curvesStale_ = false;  // set by a drag step, cleared by every curve computation
};

}  // namespace ui
