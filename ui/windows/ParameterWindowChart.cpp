// The parameter window's response chart: the curves and markers of the shown equaliser, the
// band labels and bypass captions, and editing bands by dragging markers and with the wheel.
#include <QApplication>
#include <QEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/ResponseChart.h"
#include "ui/windows/ParameterWindow.h"

namespace ui {

namespace {

const QColor MarkerRed(255, 0, 0);
const QColor MarkerGreen(0, 128, 0);
const QString Blank = QStringLiteral(" ");

// Hands every wheel turn over the window, or over any control in it, to the window first:
// it decides what a notch steps before a control could scroll itself. A turn it leaves goes on
// to the widgets around, up to the scrolling area that holds the window.
class WheelEvents : public QObject {
 public:
  explicit WheelEvents(ParameterWindow& window) : window_(window) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::Wheel || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget != &window_ && !window_.isAncestorOf(widget)) return false;
    auto* wheel = static_cast<QWheelEvent*>(event);
    const QPoint delta = wheel->angleDelta();
    if (!window_.OnMouseWheel(widget, wheel->position(), delta.y() != 0 ? delta.y() : delta.x())) return false;
    wheel->accept();
    return true;
  }

 private:
  ParameterWindow& window_;
};

}  // namespace

// --- The chart and what it shows ---------------------------------------------------------------

void ParameterWindow::BuildChart() {
  chart = new ChartWidget(this);
  // Sized before the series are set up, so that the plot frame is right before any showing.
  chart->setGeometry(0, 305, ClientWidth, 260);
  chartSeries_ = SetUpResponseChart(*chart);
  FillMarkers(false);

  drag_ = std::make_unique<ChartDrag>(*this, params_, *chartSeries_.bandMarkers);
  connect(chart, &ChartWidget::SeriesClicked, this, [this](ChartSeries* series, int index, Qt::MouseButton button) {
    drag_->OnPointPressed(index);
    if (series == chartSeries_.bandMarkers) drag_->OnMarkerPressed(button);
  });
  connect(chart, &ChartWidget::MouseMoved, this, [this](Qt::MouseButtons, QPointF pos) { drag_->OnMouseMove(pos); });
  connect(chart, &ChartWidget::MouseReleased, this,
          [this](Qt::MouseButton button, QPointF) { drag_->OnMouseUp(button); });

  wheelFilter_ = std::make_unique<WheelEvents>(*this);
  qApp->installEventFilter(wheelFilter_.get());
}

void ParameterWindow::OnFirstShow() {
  if (firstShown_) return;
  firstShown_ = true;
  DrawChartGrid(*chart);
  StepperHeld = false;
  drag_->ClearPendingSend();
}

void ParameterWindow::ShowBandLabel(std::uint16_t address) {
  if (params_.Refreshing) {
    // A refresh moves the sliders of every band it shows; the label stays with the band the
    // user chose, written again from the new values when the refresh draws.
    equaliser_->LabelGainText().clear();
    equaliser_->LabelQText().clear();
    return;
  }
  ui::ShowBandLabel(*chart, params_, address, equaliser_->LabelGainText(), equaliser_->LabelQText());
  labelledFreq_ = address;
  if (address != core::HighPassAddress(0) && address != core::HighPassAddress(1)) labelledBand_ = address;
}

void ParameterWindow::ShowBandLabelAgain() {
  QString none, noneQ;
  if (labelledBand_) ui::ShowBandLabel(*chart, params_, labelledBand_, none, noneQ);
  if (labelledFreq_ && labelledFreq_ != labelledBand_) ui::ShowBandLabel(*chart, params_, labelledFreq_, none, noneQ);
}

void ParameterWindow::ClearBandLabels() {
  ui::ClearBandLabels(*chart);
  labelledBand_ = labelledFreq_ = 0;
}

void ParameterWindow::ShowBypassCaption() {
  if (ShownEq == 2) {
    ui::ShowBypassCaption(*chart, 1, bindings_.Flag(eqBypassButton) == 1 ? EffectBlockNames[0] + " BYPASS" : Blank);
    ui::ShowBypassCaption(*chart, 2, bindings_.Flag(eqBypassButtonB) == 1 ? EffectBlockNames[1] + " BYPASS" : Blank);
  } else {
    ui::ShowBypassCaption(*chart, 0, bindings_.Flag(eqBypassButton) == 1 ? QStringLiteral("EQ BYPASS") : Blank);
  }
}

void ParameterWindow::FillMarkers(bool effect) {
  ChartSeries& markers = *chartSeries_.bandMarkers;
  // The 16 points are kept and only relabelled: a page change then lays out no label text
  // that is already there.
  const bool fresh = markers.Count() != eq::MaxEqBands + 1;
  if (fresh) markers.Clear();
  for (int i = 0; i <= eq::MaxEqBands; ++i) {
    QString label = i == eq::MaxEqBands ? QStringLiteral("HPF") : QString::number(i + 1);
    if (effect && i < 10) label = QString(i < 5 ? "A%1" : "B%1").arg(i % 5 + 1);
    const QColor colour = effect && i >= 5 && i < eq::MaxEqBands ? MarkerGreen : MarkerRed;
    if (fresh) {
      markers.Add(0, 0, colour, label);
    } else {
      markers.SetPoint(i, 0, 0);
      markers.SetPointColor(i, colour);
      markers.SetLabel(i, label);
    }
  }
}

void ParameterWindow::RebuildMarkers() { FillMarkers(ShownEq == 2); }

void ParameterWindow::DrawEqCurves(int eq) {
  drag_->CurvesDrawn();
  const auto e = static_cast<std::size_t>(std::clamp(eq, 0, core::EqCount - 1));
  eq::EqCurveState state;
  for (std::size_t i = 0; i < state.bandActive.size(); ++i) state.bandActive[i] = equaliser_->Active(static_cast<int>(e), static_cast<int>(i));
  // 1 while in, 0 while bypassed (flag 1).
  state.factorA = std::abs(static_cast<float>(bindings_.Flag(eqBypassButton)) - 1.0f);
  state.factorB = std::abs(static_cast<float>(bindings_.Flag(eqBypassButtonB)) - 1.0f);
  const int mode = params_.CurrentMode[static_cast<std::size_t>(core::EqGroup[e])];
  const eq::EqCurves& curves = curveCalculator_.Compute(params_.image(), static_cast<int>(e), mode, state);

  ChartSeries& first = *chartSeries_.firstCurve;
  ChartSeries& second = *chartSeries_.secondCurve;
  first.Clear();
  second.Clear();
  for (int x = 1; x <= eq::CurvePoints; ++x) first.Add(x, curves.first[static_cast<std::size_t>(x - 1)]);
  if (curves.hasSecond)
    for (int x = 1; x <= eq::CurvePoints; ++x) second.Add(x, curves.second[static_cast<std::size_t>(x - 1)]);

  ChartSeries& markers = *chartSeries_.bandMarkers;
  const int count = std::min(markers.Count(), eq::MarkerCount);
  for (int i = 0; i < count; ++i) {
    const eq::MarkerPoint& m = curves.markers[static_cast<std::size_t>(i)];
    markers.SetPoint(i, m.x, m.y);
  }
}

// --- The wheel ---------------------------------------------------------------------------------

bool ParameterWindow::OnMouseWheel(QWidget* over, QPointF pos, int wheelDelta) {
  const int step = wheelDelta > 0 ? 1 : wheelDelta < 0 ? -1 : 0;
  if (auto* slider = qobject_cast<TrackBar*>(over)) {
    // The slider's own change handling applies the value.
    if (step) slider->setValue(slider->value() + step);
    return true;
  }
  Stepper* stepper = qobject_cast<Stepper*>(over);
  if (!stepper && over && over->property("stepperDisplay").toBool())
    for (Stepper* s : findChildren<Stepper*>())
      if (s->Associate == over) stepper = s;
  if (stepper) {
    if (step) stepper->ArrowClick(step > 0 ? StepDirection::Up : StepDirection::Down);
    return true;
  }
  if (auto* edit = qobject_cast<HintEdit*>(over); edit && equaliser_->FindBand(edit).eq >= 0) {
    equaliser_->WheelOnValueEdit(edit, step);
    return true;
  }
  if (over == chart) return WheelOnChart(pos, step);
  return false;  // the panel scrolls
}

bool ParameterWindow::WheelOnChart(QPointF pos, int step) {
  const ChartWidget::Hit hit = chart->PointAt(pos);
  const auto e = static_cast<std::size_t>(ShownEq);
  if (hit.series == chartSeries_.bandMarkers) {
    // A band's marker: its Q, as after a drag of it; the high-pass marker: its cut-off.
    if (hit.index >= 0 && hit.index < core::EqBandCount[e]) {
      equaliser_->WheelOnValueEdit(equaliser_->ColumnOf(ShownEq, hit.index).qEdit, step);
      return true;
    }
    if (hit.index == eq::HighPassMarker && ShownEq < 2) {
      if (step) Control<Stepper>(HighPassStepper[e])->ArrowClick(step > 0 ? StepDirection::Up : StepDirection::Down);
      return true;
    }
  }
  // Elsewhere on the chart the value edit last chosen, or the band gain slider last clicked.
  if (WheelTarget == 1) {
    if (step) equaliser_->StepCurrentEdit(step > 0 ? core::StepDirection::Up : core::StepDirection::Down);
    return true;
  }
  if (WheelTarget == 2 && WheelSlider && equaliser_->FindBand(WheelSlider).eq == ShownEq) {
    if (step) WheelSlider->setValue(WheelSlider->value() + step);
    return true;
  }
  return false;
}

}  // namespace ui
