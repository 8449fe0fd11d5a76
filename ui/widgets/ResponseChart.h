// The equaliser chart's fixed parts: its seven series and their looks, the frequency grid and
// scale labels, the bypass captions and the two-line label at the band being edited.
#pragma once

#include <QString>
#include <cstdint>

#include "ui/widgets/ChartWidget.h"

namespace core {
class Params;
}

namespace ui {

// Fixed positions of the chart, in gain units.
inline constexpr double GridTop = 18;
inline constexpr double GridBottom = -24;
inline constexpr double LabelRow = -27;

// The series of the equaliser response chart the user drags bands on, in drawing order.
struct ResponseChartSeries {
  ChartSeries* gridLines;       // vertical grid lines
  ChartSeries* scaleLabels;     // frequency scale labels
  ChartSeries* secondCurve;     // second effect block's response
  ChartSeries* firstCurve;      // summed response, or the first effect block's
  ChartSeries* bandMarkers;     // the 16 markers: bands and "HPF"
  ChartSeries* bandLabels;      // the two band labels
  ChartSeries* bypassCaptions;  // the three bypass captions
};

// Gives the chart its axes and look and creates the seven series, empty.
ResponseChartSeries SetUpResponseChart(ChartWidget& chart);

// Adds the grid, the scale labels and the label and caption placeholders. It appends points,
// so a second call would double them: it does nothing and returns false when the grid is
// already there.
bool DrawChartGrid(ChartWidget& chart);
// One pair of vertical grid lines at f1 < f2 (Hz); kind 1 to 3 picks which parts are lime.
void AddGridPair(ChartWidget& chart, int kind, double f1, double f2);

// kind 0: music and microphone caption, 1: first effect block, 2: second effect block.
void ShowBypassCaption(ChartWidget& chart, int kind, const QString& text);

// Places and writes the two band labels for a band value or high-pass address of the current
// mode. A non-empty lastGainText / lastQText is used instead of the stored value, then emptied.
void ShowBandLabel(ChartWidget& chart, const core::Params& params, std::uint16_t address,
                   QString& lastGainText, QString& lastQText);
void ClearBandLabels(ChartWidget& chart);

}  // namespace ui
