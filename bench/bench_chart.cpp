// Cost of one repaint of the equaliser chart at its design size: grid, scale, a 256-point
// curve, 16 labelled markers, the band labels and a bypass caption, into a 1032 x 260 image.
#include <benchmark/benchmark.h>

// Built only where the Qt side is (its include paths come with the window library).
#if __has_include(<QApplication>)
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <memory>

#include "Figures.h"
#include "QtApplication.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/ResponseChart.h"

namespace {

using bench::EnsureApplication;

struct ChartFixture {
  ChartFixture() {
    chart.resize(1032, 260);
    series = ui::SetUpResponseChart(chart);
    ui::DrawChartGrid(chart);
    for (int x = 1; x <= 256; ++x)
      series.firstCurve->Add(x, 9 * std::sin(x / 20.0) * std::exp(-((x - 150) * (x - 150)) / 8000.0));
    for (int i = 0; i < 15; ++i)
      series.bandMarkers->Add(23 + 15 * i, (i % 5) * 2 - 4, QColor(255, 0, 0), QString::number(i + 1));
    series.bandMarkers->Add(23, 0, QColor(255, 0, 0), "HPF");
    series.bandLabels->SetPoint(0, 150.63, 6.9);
    series.bandLabels->SetLabel(0, "Fre:1000.0Hz");
    series.bandLabels->SetPoint(1, 150.63, 9.4);
    series.bandLabels->SetLabel(1, "G:3.5dB Q:1.0");
    ui::ShowBypassCaption(chart, 0, "EQ BYPASS");
  }
  ui::ChartWidget chart;
  ui::ResponseChartSeries series{};
};

// What a drag step asks of the chart: a moved marker, a refilled curve, a full repaint.
void BM_ChartPaint(benchmark::State& state) {
  EnsureApplication();
  ChartFixture f;
  QImage image(1032, 260, QImage::Format_ARGB32_Premultiplied);
  double shift = 0;
  for (auto _ : state) {
    shift = shift > 10 ? 0 : shift + 0.5;
    f.series.bandMarkers->SetPoint(6, 140 + shift, 3.5);
    f.series.firstCurve->Clear();
    for (int x = 1; x <= 256; ++x) f.series.firstCurve->Add(x, 6 * std::sin((x + shift) / 20.0));
    QPainter painter(&image);
    f.chart.Paint(painter);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ChartPaint)->Unit(benchmark::kMicrosecond);

// The same through the widget's own paint event, as a repaint on screen goes.
void BM_ChartRender(benchmark::State& state) {
  EnsureApplication();
  ChartFixture f;
  QImage image(1032, 260, QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) {
    f.chart.render(&image);
    benchmark::DoNotOptimize(image.constBits());
  }
}
BENCHMARK(BM_ChartRender)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
  bench::AddFigure("offscreen_chart_paint_ms", [] { return bench::Recorded("BM_ChartPaint") / 1e6; });
  return true;
}();

}  // namespace

#endif  // __has_include(<QApplication>)
