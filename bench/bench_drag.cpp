// Cost of one band-drag step on the parameter window: the mouse move, the band stored and sent,
// the curves recomputed and the chart repainted into a 1032 x 260 image; and the repaint alone.
#include <benchmark/benchmark.h>

// Built only where the Qt side is (its include paths come with the window library).
#if __has_include(<QApplication>)
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>

#include "CountingPort.h"
#include "Figures.h"
#include "QtApplication.h"
#include "core/Link.h"
#include "core/Params.h"
#include "core/SerialPort.h"
#include "core/Timer.h"
#include "eq/EqResponse.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/ParameterWindow.h"

namespace {

using bench::EnsureApplication;
using CountingPort = bench::CountingPort;

// The window on-line and shown, as it is while the user drags.
struct DragWindow {
  DragWindow() {
    window.SetHooks({.pause = [](int) {}});
    window.BindControlAddresses();
    params.RefreshView(0);
    link.LinkState = core::LinkOnline;
    window.show();
    QApplication::processEvents();
  }

  ui::ChartWidget& chart() { return *window.Chart(); }
  void Mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, pos, chart().mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&chart(), &event);
  }
  // Presses the left button on marker `index` of the music equaliser.
  void PressMarker(int index) {
    ui::ChartSeries* markers = chart().Series("MusicSeries2");
    Mouse(QEvent::MouseButtonPress, QPointF(chart().XPixel(markers->X(index)), chart().YPixel(markers->Y(index))),
          Qt::LeftButton, Qt::LeftButton);
  }
  QPointF Pixel(double hz, double dB) { return {chart().XPixel(eq::FreqToX(hz)), chart().YPixel(dB)}; }
  void Paint(QImage& image) {
    QPainter painter(&image);
    chart().Paint(painter);
  }

  core::ParamImage image;
  CountingPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  ui::ParameterWindow window{params};
};

// Music band 7 pressed and dragged back and forth; every step changes its frequency and its
// whole-decibel gain, the costliest kind of step (the slider's handling stores, sends, redraws
// and labels the band).
void BM_DragStep(benchmark::State& state) {
  EnsureApplication();
  DragWindow w;
  QImage canvas(ui::ParameterWindow::ClientWidth, 260, QImage::Format_ARGB32_Premultiplied);
  w.PressMarker(6);
  if (!w.window.Drag().Armed()) state.SkipWithError("the marker was not picked");
  const QPointF targets[2] = {w.Pixel(900, 3), w.Pixel(1200, -5)};
  int k = 0;
  const long writesBefore = w.port.writes;
  for (auto _ : state) {
    w.Mouse(QEvent::MouseMove, targets[k], Qt::NoButton, Qt::LeftButton);
    k ^= 1;
    w.Paint(canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  if (w.port.writes == writesBefore) state.SkipWithError("the drag sent nothing");
  w.Mouse(QEvent::MouseButtonRelease, targets[k], Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

// The repaint of the dragged chart alone.
void BM_DragPaint(benchmark::State& state) {
  EnsureApplication();
  DragWindow w;
  QImage canvas(ui::ParameterWindow::ClientWidth, 260, QImage::Format_ARGB32_Premultiplied);
  w.PressMarker(6);
  w.Mouse(QEvent::MouseMove, w.Pixel(900, 3), Qt::NoButton, Qt::LeftButton);
  for (auto _ : state) {
    w.Paint(canvas);
    benchmark::DoNotOptimize(canvas.constBits());
  }
  w.Mouse(QEvent::MouseButtonRelease, w.Pixel(900, 3), Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragPaint)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
  bench::AddFigure("offscreen_drag_step_ms", [] { return bench::Recorded("BM_DragStep") / 1e6; });
  bench::AddFigure("offscreen_drag_paint_ms", [] { return bench::Recorded("BM_DragPaint") / 1e6; });
  return true;
}();

}  // namespace

#endif  // __has_include(<QApplication>)
