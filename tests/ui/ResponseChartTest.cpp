// The equaliser chart's fixed parts on a real chart widget: the frequency grid, the scale
// labels below the frame, the bypass captions and the band labels.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <map>
#include <set>

#include "../core/FakeSerialPort.h"
#include "core/Link.h"
#include "core/Params.h"
#include "eq/EqResponse.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/ResponseChart.h"

namespace {

using ui::ChartSeries;
using ui::ChartWidget;

const QColor Green(0, 128, 0);
const QColor Lime(0, 255, 0);

class ResponseChartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(1032, 260);
    series = ui::SetUpResponseChart(chart);
    ASSERT_TRUE(ui::DrawChartGrid(chart));
  }

  QImage Render() {
    QImage image(chart.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    chart.Paint(painter);
    return image;
  }

  // Music band b of the current mode: stored gain, Q and frequency.
  void SetMusicBand(int band, int gain, int q, int hz) {
    const int mode = params.CurrentMode[1];
    image[core::CellIndex(1, mode, 3 * band)] = gain;
    image[core::CellIndex(1, mode, 3 * band + 1)] = q;
    image[core::CellIndex(1, mode, 3 * band + 2)] = hz;
  }
  void ShowLabel(std::uint16_t address) { ui::ShowBandLabel(chart, params, address, lastGain, lastQ); }

  ChartWidget chart;
  ui::ResponseChartSeries series{};
  core::ParamImage image;
  testing_support::FakeSerialPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  QString lastGain, lastQ;
};

TEST_F(ResponseChartTest, SeriesAreCreatedInDrawingOrder) {
  QStringList names;
  for (int i = 0; i < chart.SeriesCount(); ++i) names << chart.SeriesAt(i).Name();
  EXPECT_EQ(names, (QStringList{"Series7", "Series8", "MusicSeries12", "MusicSeries1", "MusicSeries2", "Series2",
                                "Series1"}));
  EXPECT_EQ(chart.objectName(), "Chart2");
  EXPECT_EQ(series.bandMarkers, chart.Series("MusicSeries2"));
}

TEST_F(ResponseChartTest, GridHasTwentyEightVerticalLinesWithLimeOnesAtTheDecades) {
  // Each vertical segment of the path is a grid line, drawn in the colour of its end point.
  const ChartSeries& grid = *series.gridLines;
  std::map<int, QColor> verticals;
  for (int i = 1; i < grid.Count(); ++i) {
    if (grid.X(i) == grid.X(i - 1) && grid.Y(i) != grid.Y(i - 1)) {
      EXPECT_TRUE(verticals.emplace(static_cast<int>(grid.X(i)), grid.PointColor(i)).second) << grid.X(i);
      EXPECT_EQ(std::set<double>({grid.Y(i), grid.Y(i - 1)}), std::set<double>({ui::GridTop, ui::GridBottom}));
    }
  }
  const std::set<int> expectedX{23,  36,  45,  53,  59,  64,  68,  72,  75,  98,  111, 121, 128, 134,
                                139, 143, 147, 151, 173, 187, 196, 203, 209, 214, 219, 223, 226, 249};
  std::set<int> xs;
  for (const auto& [x, colour] : verticals) {
    xs.insert(x);
    EXPECT_EQ(colour, (x == 75 || x == 151 || x == 226) ? Lime : Green) << x;
  }
  EXPECT_EQ(xs, expectedX);

  // On screen: sample between two horizontal grid lines so only the vertical line is there.
  const QImage picture = Render();
  const int row = qRound(chart.YPixel(-21));
  for (const auto& [x, colour] : verticals)
    EXPECT_EQ(picture.pixelColor(qRound(chart.XPixel(x)), row), colour) << x;
  // Between the lines the plot is black, and the horizontal gain grid is dark green.
  EXPECT_EQ(picture.pixelColor(qRound(chart.XPixel(160)), row), QColor(Qt::black));
  EXPECT_EQ(picture.pixelColor(qRound(chart.XPixel(240)), qRound(chart.YPixel(0))), QColor(0, 125, 0));
  // Along the bottom a pair is joined in lime, along the top the pairs are joined in green.
  EXPECT_EQ(picture.pixelColor(qRound(chart.XPixel(29)), qRound(chart.YPixel(ui::GridBottom))), Lime);
  EXPECT_EQ(picture.pixelColor(qRound(chart.XPixel(40)), qRound(chart.YPixel(ui::GridTop))), Green);
}

TEST_F(ResponseChartTest, GridIsAddedOnlyOnce) {
  const int gridPoints = series.gridLines->Count();
  EXPECT_FALSE(ui::DrawChartGrid(chart));
  EXPECT_EQ(series.gridLines->Count(), gridPoints);
  EXPECT_EQ(series.scaleLabels->Count(), 10);
  EXPECT_EQ(series.bandLabels->Count(), 2);
  EXPECT_EQ(series.bypassCaptions->Count(), 3);
}

TEST_F(ResponseChartTest, FrequencyLabelsSitBelowTheFrameAndStayVisible) {
  const QStringList texts{"20Hz", "50Hz", "100Hz", "200Hz", "500Hz", "1KHz", "2KHz", "5KHz", "10KHz", "20KHz"};
  const double hz[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
  ClearBandLabels(chart);  // the band-label placeholders share the 20KHz spot until then
  const QImage picture = Render();
  const QRectF widget(0, 0, chart.width(), chart.height());
  ASSERT_EQ(series.scaleLabels->Count(), texts.size());
  for (int i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(series.scaleLabels->Label(i), texts[i]);
    EXPECT_DOUBLE_EQ(series.scaleLabels->X(i), eq::FreqToX(hz[i]));
    const QRectF rect = chart.LabelRect(*series.scaleLabels, i);
    EXPECT_GT(rect.top(), chart.PlotRect().bottom()) << texts[i].toStdString();
    EXPECT_TRUE(widget.contains(rect)) << texts[i].toStdString();
    // Silver text pixels inside the label's box.
    int lit = 0;
    for (int y = qCeil(rect.top()); y < qFloor(rect.bottom()); ++y)
      for (int x = qCeil(rect.left()); x < qFloor(rect.right()); ++x)
        if (qGray(picture.pixel(x, y)) > 90) ++lit;
    EXPECT_GT(lit, 8) << texts[i].toStdString();
  }
}

TEST_F(ResponseChartTest, BandLabelStandsAboveAPositiveBandAndBelowANegativeOne) {
  struct Case {
    int storedGain;
    double freqY, secondY;
    const char* second;
  };
  const Case cases[] = {
      {155, 6.9, 9.4, "G:3.5dB Q:1.0"},      // +3.5 dB
      {120, 3.4, 5.9, "G:0.0dB Q:1.0"},      // 0 dB counts as positive
      {85, -6.9, -9.3, "G:-3.5dB Q:1.0"},    // below: 3.4 and 5.8 under the band
      {0, -15.4, -17.8, "G:-12.0dB Q:1.0"},
  };
  const double x = eq::FreqToX(1000);
  EXPECT_NEAR(x, 150.63, 0.005);
  for (const Case& c : cases) {
    SetMusicBand(7, c.storedGain, 10, 1000);
    ShowLabel(0x0115);  // band 7's gain cell
    const ChartSeries& labels = *series.bandLabels;
    EXPECT_EQ(labels.Label(0), "Fre:1000.0Hz");
    EXPECT_EQ(labels.Label(1), c.second);
    EXPECT_DOUBLE_EQ(labels.X(0), x);
    EXPECT_DOUBLE_EQ(labels.X(1), x);
    EXPECT_NEAR(labels.Y(0), c.freqY, 1e-6) << c.storedGain;
    EXPECT_NEAR(labels.Y(1), c.secondY, 1e-6) << c.storedGain;

    // On screen both texts clear the marker: wholly above it, or wholly below it.
    const double marker = chart.YPixel(c.storedGain / 10.0 - 12);
    const QRectF freqRect = chart.LabelRect(labels, 0), secondRect = chart.LabelRect(labels, 1);
    if (c.storedGain >= 120) {
      EXPECT_LT(freqRect.bottom(), marker - 3.5);
      EXPECT_LT(secondRect.center().y(), freqRect.center().y());
    } else {
      EXPECT_GT(freqRect.top(), marker + 3.5);
      EXPECT_GT(secondRect.center().y(), freqRect.center().y());
    }
  }
}

TEST_F(ResponseChartTest, BandLabelReadsTheBandOfAnyOfItsCellsInTheCurrentMode) {
  params.CurrentMode[1] = 3;
  SetMusicBand(2, 140, 25, 250);
  for (std::uint16_t address : {0x0106, 0x0107, 0x0108}) {
    ShowLabel(address);
    EXPECT_EQ(series.bandLabels->Label(0), "Fre:250.0Hz") << address;
    EXPECT_EQ(series.bandLabels->Label(1), "G:2.0dB Q:2.5") << address;
  }
  // Microphone band 14, the last one.
  params.CurrentMode[2] = 5;
  image[core::CellIndex(2, 5, 42)] = 240;
  image[core::CellIndex(2, 5, 43)] = 5;
  image[core::CellIndex(2, 5, 44)] = 20000;
  ShowLabel(0x022A);
  EXPECT_EQ(series.bandLabels->Label(1), "G:12.0dB Q:0.5");
  EXPECT_DOUBLE_EQ(series.bandLabels->X(0), eq::FreqToX(20000));
}

TEST_F(ResponseChartTest, TextsJustWrittenByTheEditsAreUsedOnceThenTheStoredValues) {
  SetMusicBand(0, 155, 10, 1000);
  lastGain = "3.5dB";
  lastQ = "1.0";
  SetMusicBand(0, 160, 12, 1000);  // stored values differ from the texts
  ShowLabel(0x0100);
  EXPECT_EQ(series.bandLabels->Label(1), "G:3.5dB Q:1.0");
  EXPECT_TRUE(lastGain.isEmpty());
  EXPECT_TRUE(lastQ.isEmpty());
  ShowLabel(0x0100);
  EXPECT_EQ(series.bandLabels->Label(1), "G:4.0dB Q:1.2");
}

TEST_F(ResponseChartTest, HighPassMovesOnlyTheFrequencyLabel) {
  SetMusicBand(7, 155, 10, 1000);
  ShowLabel(0x0115);
  const double secondX = series.bandLabels->X(1), secondY = series.bandLabels->Y(1);
  const QString second = series.bandLabels->Label(1);

  struct Case {
    std::uint16_t address;
    int group, offset, hz;
  };
  for (const Case& c : {Case{0x011E, 1, 30, 120}, Case{0x022D, 2, 45, 200}}) {
    image[core::CellIndex(c.group, 0, c.offset)] = c.hz;
    ShowLabel(c.address);
    EXPECT_DOUBLE_EQ(series.bandLabels->X(0), eq::FreqToX(c.hz));
    EXPECT_DOUBLE_EQ(series.bandLabels->Y(0), 3.4);
    EXPECT_EQ(series.bandLabels->Label(0), QString("Fre:%1.0Hz").arg(c.hz));
    EXPECT_EQ(series.bandLabels->Label(1), second);
    EXPECT_EQ(series.bandLabels->X(1), secondX);
    EXPECT_EQ(series.bandLabels->Y(1), secondY);
  }
}

TEST_F(ResponseChartTest, AddressesOutsideAnEqualiserBlockLeaveTheLabelsAlone) {
  SetMusicBand(7, 155, 10, 1000);
  ShowLabel(0x0115);
  const QString first = series.bandLabels->Label(0), second = series.bandLabels->Label(1);
  const double y0 = series.bandLabels->Y(0);
  for (std::uint16_t address : {0x0010, 0x0415, 0xFF15, 0x0145, 0x01FF}) {
    ShowLabel(address);
    EXPECT_EQ(series.bandLabels->Label(0), first) << address;
    EXPECT_EQ(series.bandLabels->Label(1), second) << address;
    EXPECT_EQ(series.bandLabels->Y(0), y0) << address;
  }
  // A mode number past the group's last mode reads no cell beyond the image.
  params.CurrentMode[3] = 200;
  ShowLabel(0x0300);
  EXPECT_EQ(series.bandLabels->Label(0), first);
}

TEST_F(ResponseChartTest, ClearBandLabelsBlanksBothAndKeepsTheirPlaces) {
  SetMusicBand(7, 155, 10, 1000);
  ShowLabel(0x0115);
  const double y1 = series.bandLabels->Y(1);
  ui::ClearBandLabels(chart);
  EXPECT_EQ(series.bandLabels->Label(0), " ");
  EXPECT_EQ(series.bandLabels->Label(1), " ");
  EXPECT_EQ(series.bandLabels->Y(1), y1);
  EXPECT_TRUE(chart.LabelRect(*series.bandLabels, 0).isEmpty());
}

TEST_F(ResponseChartTest, BypassCaptionsTakeTheirPlacesAndBlankTheOthers) {
  const ChartSeries& captions = *series.bypassCaptions;
  EXPECT_EQ(captions.Label(0), "EQ BYPASS");
  EXPECT_EQ(captions.Label(1), "ECHO BYPASS");
  EXPECT_EQ(captions.Label(2), "RVB BYPASS");

  // The effect page: both block captions, the music caption blank.
  ui::ShowBypassCaption(chart, 1, "ECHO-A BYPASS");
  ui::ShowBypassCaption(chart, 2, "REV BYPASS");
  EXPECT_EQ(captions.Label(0), " ");
  EXPECT_EQ(captions.Label(1), "ECHO-A BYPASS");
  EXPECT_DOUBLE_EQ(captions.X(1), eq::FreqToX(75));
  EXPECT_DOUBLE_EQ(captions.Y(1), 8);
  EXPECT_EQ(captions.Label(2), "REV BYPASS");
  EXPECT_DOUBLE_EQ(captions.X(2), eq::FreqToX(4510));
  // The first block's caption stands at the left, the second's at the right of the chart.
  EXPECT_LT(chart.LabelRect(captions, 1).right(), chart.LabelRect(captions, 2).left());

  // Back to the music page: the block captions go blank, EQ BYPASS near 510 Hz.
  ui::ShowBypassCaption(chart, 0, "EQ BYPASS");
  EXPECT_EQ(captions.Label(0), "EQ BYPASS");
  EXPECT_DOUBLE_EQ(captions.X(0), eq::FreqToX(510));
  EXPECT_DOUBLE_EQ(captions.Y(0), -5);
  EXPECT_EQ(captions.Label(1), " ");
  EXPECT_EQ(captions.Label(2), " ");
  ui::ShowBypassCaption(chart, 0, " ");
  EXPECT_TRUE(chart.LabelRect(captions, 0).isEmpty());
}

TEST_F(ResponseChartTest, MarkersAreRedCirclesLabelledAboveWithACrossHair) {
  ChartSeries& markers = *series.bandMarkers;
  markers.Add(100, 6, QColor(), "3");
  EXPECT_EQ(markers.Pointer(), ui::PointerStyle::Circle);
  EXPECT_TRUE(markers.CrossCursor());
  EXPECT_NEAR(chart.LabelRect(markers, 0).bottom(), chart.YPixel(6) - 8, 0.01);
  const QImage picture = Render();
  EXPECT_EQ(picture.pixelColor(qRound(chart.XPixel(100)), qRound(chart.YPixel(6))), QColor(255, 0, 0));
  // The hit area is the marker: a press on it reports bandMarkers and the index.
  const ChartWidget::Hit hit = chart.PointAt(QPointF(chart.XPixel(100) + 2, chart.YPixel(6) - 2));
  EXPECT_EQ(hit.series, &markers);
  EXPECT_EQ(hit.index, 0);
}

}  // namespace
