// The equaliser chart's series and looks, its fixed grid and scale, the bypass captions and
// the band labels.
#include "ResponseChart.h"

#include <QFont>
#include <QStringList>

#include "core/ParamImage.h"
#include "core/Params.h"
#include "eq/EqResponse.h"

namespace ui {

namespace {

const QColor Green(0, 128, 0);
const QColor Lime(0, 255, 0);
const QColor Olive(128, 128, 0);
const QColor Yellow(255, 255, 0);
const QColor Silver(192, 192, 192);
// Takes a text off the chart while its point stays in the series, so that the point indexes used
// below remain valid.
const QString Blank = QStringLiteral(" ");

// The scale labels and their frequencies.
struct ScaleLabel {
  double hz;
  const char* text;
};
constexpr ScaleLabel ScaleLabels[] = {
    {20, "20Hz"},    {50, "50Hz"},   {100, "100Hz"}, {200, "200Hz"}, {500, "500Hz"},
    {1000, "1KHz"},  {2000, "2KHz"}, {5000, "5KHz"}, {10000, "10KHz"}, {20000, "20KHz"},
};

// The grid path: pairs of frequencies and which of their parts are lime.
struct GridPair {
  // 1: only the foot of the line at f2 is lime; 2: the foot of the line at f1 as well; 3: the
  // whole line at f2.
  int kind;
  double f1, f2;
};
constexpr GridPair GridPairs[] = {
    {1, 20, 30},     {1, 40, 50},     {1, 60, 70},     {1, 80, 90},   {2, 100, 200},
    {1, 300, 400},   {1, 500, 600},   {1, 700, 800},   {3, 900, 1000}, {1, 2000, 3000},
    {1, 4000, 5000}, {1, 6000, 7000}, {1, 8000, 9000}, {2, 10000, 20000},
};

// Group in the high byte, offset in the low one: group 1 offset 30, and group 2 offset 45. These
// cells hold a lone frequency, not part of a band's three cells, so ShowBandLabel must pick them
// out before it divides the offset by 3.
constexpr std::uint16_t MusicHighPass = 0x011E;
constexpr std::uint16_t MicHighPass = 0x022D;

// Rounded, so that grid lines stand at whole axis positions; labels and captions use the unrounded
// value.
double GridX(double hz) { return eq::RoundToInt(eq::FreqToX(hz)); }

// The families are tried in order. The size is in pixels, so it does not follow the screen's DPI
// as a point size would.
QFont Face(const QStringList& families, int pixels, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}
// Stand-ins where the named faces are missing; the sizes and weights are what matter.
QFont ArialFace(int pixels, bool bold) {
  return Face({"Arial", "Liberation Sans", "Helvetica", "DejaVu Sans"}, pixels, bold);
}
QFont ChineseSystemFace(int pixels) {
  return Face({"SimSun", "Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "DejaVu Sans"}, pixels, false);
}
QFont CaptionFace(int pixels) {
  return Face({"Myriad Pro Cond", "Liberation Sans Narrow", "DejaVu Sans Condensed", "Arial"}, pixels, true);
}

QString OneDecimal(double value) { return QString::number(value, 'f', 1); }

// A cell of the group's current mode block, or nothing when the address leads outside it.
bool ModeCell(const core::Params& params, int group, int offset, std::int32_t& value) {
  // The group must be checked before it indexes the two mode tables below. On false, `value` is
  // left as it was.
  if (group < 1 || group >= core::GroupCount || offset < 0 || offset >= core::ModeBlockSize) return false;
  const int mode = params.CurrentMode[static_cast<std::size_t>(group)];
  if (mode > core::HighestMode[static_cast<std::size_t>(group)]) return false;
  value = params.image().Cell(group, mode, offset);
  return true;
}

}  // namespace

// Creates the series empty; DrawChartGrid fills the fixed ones. The functions below find their
// series again by the names given here, so a name changed here must be changed there too.
ResponseChartSeries SetUpResponseChart(ChartWidget& chart) {
  chart.setObjectName("Chart2");
  chart.SetMargins(1, 2, 5, 8);
  chart.SetBottomRange(5, 256);
  chart.SetLeftIncrement(6);
  chart.SetLeftRange(GridBottom, GridTop);

  ResponseChartSeries s{};
  s.gridLines = &chart.AddSeries("Series7", SeriesKind::Line);
  s.gridLines->SetColor(Green);
  s.gridLines->SetLineWidth(1);

  s.scaleLabels = &chart.AddSeries("Series8", SeriesKind::Points);
  s.scaleLabels->SetColor(Qt::black);
  s.scaleLabels->SetPointer(PointerStyle::Dot, 1);
  s.scaleLabels->SetLabelStyle(ArialFace(11, false), Silver, 0);

  s.secondCurve = &chart.AddSeries("MusicSeries12", SeriesKind::FastLine);
  // A light blue: pure blue stands only 2.4 : 1 on the black ground, its smoothed edges less.
  s.secondCurve->SetColor(QColor(100, 160, 255));
  s.secondCurve->SetLineWidth(2);
  s.secondCurve->Reserve(256);

  s.firstCurve = &chart.AddSeries("MusicSeries1", SeriesKind::FastLine);
  s.firstCurve->SetColor(QColor(45, 255, 255));
  s.firstCurve->SetLineWidth(2);
  s.firstCurve->Reserve(256);

  s.bandMarkers = &chart.AddSeries("MusicSeries2", SeriesKind::Points);
  s.bandMarkers->SetColor(QColor(255, 0, 0));
  s.bandMarkers->SetPointer(PointerStyle::Circle, 7);
  s.bandMarkers->SetLabelStyle(ChineseSystemFace(13), Qt::white, 8);
  s.bandMarkers->SetCrossCursor(true);
  s.bandMarkers->SetLabelAvoid(LabelAvoid::Up);  // close bands stack their numbers
  s.bandMarkers->Reserve(16);

  s.bandLabels = &chart.AddSeries("Series2", SeriesKind::Points);
  s.bandLabels->SetColor(Yellow);
  s.bandLabels->SetLabelStyle(ArialFace(12, true), Qt::white, 0);

  s.bypassCaptions = &chart.AddSeries("Series1", SeriesKind::Points);
  s.bypassCaptions->SetColor(Olive);
  s.bypassCaptions->SetLabelStyle(CaptionFace(48), Silver, 0);
  s.bypassCaptions->SetLabelAvoid(LabelAvoid::Down);  // below the markers where it can
  // Counts from the first series added, so Series7 and Series8 must stay ahead of the others.
  chart.SetStaticSeriesCount(2);                      // the grid and the scale never move
  return s;
}

// Adds four points: down at f1, along the bottom, up at f2. Each pair ends at the top, where the
// next one begins, so a single line series draws the whole grid as one unbroken path.
void AddGridPair(ChartWidget& chart, int kind, double f1, double f2) {
  ChartSeries* grid = chart.Series("Series7");
  if (!grid) return;
  const double x1 = GridX(f1), x2 = GridX(f2);
  grid->Add(x1, GridTop, Green);
  grid->Add(x1, GridBottom, kind == 2 ? Lime : Green);
  grid->Add(x2, GridBottom, Lime);
  grid->Add(x2, GridTop, kind == 3 ? Lime : Green);
}

// Fills the grid, scale, labels and captions once. A grid that already has points makes it return
// false, so a repeated call doubles nothing.
bool DrawChartGrid(ChartWidget& chart) {
  ChartSeries* grid = chart.Series("Series7");
  ChartSeries* scale = chart.Series("Series8");
  ChartSeries* labels = chart.Series("Series2");
  ChartSeries* captions = chart.Series("Series1");
  if (!grid || !scale || !labels || !captions) return false;
  if (grid->Count() > 0) return false;

  grid->Add(10, GridTop, Green);
  for (const GridPair& pair : GridPairs) AddGridPair(chart, pair.kind, pair.f1, pair.f2);

  for (const ScaleLabel& label : ScaleLabels) scale->Add(eq::FreqToX(label.hz), LabelRow, Olive, label.text);

  // The order matters: ShowBandLabel writes the frequency to point 0 and gain with Q to point 1.
  labels->Add(eq::FreqToX(20000), LabelRow, Yellow, "Fre");
  labels->Add(eq::FreqToX(20000), LabelRow, Yellow, "Gain");

  // The index of each caption is the `kind` that ShowBypassCaption takes.
  captions->Add(eq::FreqToX(500), -5, Olive, "EQ BYPASS");
  captions->Add(eq::FreqToX(50), 8, Olive, "ECHO BYPASS");
  captions->Add(eq::FreqToX(7000), 8, Olive, "RVB BYPASS");
  return true;
}

// Kind 0 blanks both other captions, while 1 and 2 blank only caption 0, so those two can show
// together. Another kind changes nothing.
void ShowBypassCaption(ChartWidget& chart, int kind, const QString& text) {
  ChartSeries* captions = chart.Series("Series1");
  if (!captions || captions->Count() < 3) return;
  switch (kind) {
    case 0:
      captions->SetPoint(0, eq::FreqToX(510), -5);
      captions->SetLabel(0, text);
      captions->SetLabel(1, Blank);
      captions->SetLabel(2, Blank);
      break;
    case 1:
      captions->SetPoint(1, eq::FreqToX(75), 8);
      captions->SetLabel(1, text);
      captions->SetLabel(0, Blank);
      break;
    case 2:
      captions->SetPoint(2, eq::FreqToX(4510), 8);
      captions->SetLabel(2, text);
      captions->SetLabel(0, Blank);
      break;
    default:
      break;
  }
}

// Any of a band's three addresses shows the whole band. A text passed in lastGainText or lastQText
// replaces the computed one for this call and is then emptied, so the next call computes its own.
void ShowBandLabel(ChartWidget& chart, const core::Params& params, std::uint16_t address,
                   QString& lastGainText, QString& lastQText) {
  ChartSeries* labels = chart.Series("Series2");
  if (!labels || labels->Count() < 2) return;
  const int group = address >> 8;
  const int offset = address & 0xFF;

  if (address == MusicHighPass || address == MicHighPass) {
    std::int32_t hz = 0;
    if (!ModeCell(params, group, offset, hz)) return;
    // There is no gain to follow here; 3.4 is the height a band at 0 dB gets.
    labels->SetPoint(0, eq::FreqToX(hz), 3.4);
    labels->SetLabel(0, "Fre:" + OneDecimal(hz) + "Hz");
    return;
  }

  // A band's cells are gain, Q and frequency in that order: offset 7 gives band 2, cells 6, 7 and
  // 8.
  const int band = offset / 3;
  std::int32_t storedGain = 0, storedQ = 0, hz = 0;
  // All three are read before anything changes, so a failed read leaves the labels and the passed
  // texts alone.
  if (!ModeCell(params, group, 3 * band, storedGain) || !ModeCell(params, group, 3 * band + 1, storedQ) ||
      !ModeCell(params, group, 3 * band + 2, hz))
    return;
  // Stored in tenths of a dB from -12: 0 is -12 dB, 120 is 0 dB and 150 is +3 dB.
  const float gain = static_cast<float>(storedGain) / 10.0f - 12.0f;

  QString gainText = OneDecimal(gain) + "dB";
  if (!lastGainText.isEmpty()) {
    gainText = lastGainText;
    lastGainText.clear();
  }
  QString qText = OneDecimal(static_cast<float>(storedQ) / 10.0f);
  if (!lastQText.isEmpty()) {
    qText = lastQText;
    lastQText.clear();
  }

  const double x = eq::FreqToX(hz);
  const bool above = gain >= 0;
  // Labels go on the side away from the zero line, the frequency nearer the point: a gain of 3
  // puts them at 6.4 and 8.9, a gain of -3 at -6.4 and -8.8. Zero counts as above.
  labels->SetPoint(0, x, gain + (above ? 3.4 : -3.4));
  labels->SetLabel(0, "Fre:" + OneDecimal(hz) + "Hz");
  labels->SetPoint(1, x, gain + (above ? 5.9 : -5.8));
  labels->SetLabel(1, "G:" + gainText + " Q:" + qText);
}

// Only the texts go; the two points must stay, since ShowBandLabel does nothing with fewer.
void ClearBandLabels(ChartWidget& chart) {
  ChartSeries* labels = chart.Series("Series2");
  if (!labels || labels->Count() < 2) return;
  labels->SetLabel(0, Blank);
  labels->SetLabel(1, Blank);
}

}  // namespace ui
