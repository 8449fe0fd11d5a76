// The chart widget on its own: axis geometry and conversions, per-segment colours, labels
// outside the frame, point picking and vertical panning with the right button.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalSpy>
#include <cmath>

#include "ui/widgets/ChartWidget.h"

namespace {

using ui::ChartSeries;
using ui::ChartWidget;
using ui::PointerStyle;
using ui::SeriesKind;

const QColor Green(0, 128, 0);
const QColor Lime(0, 255, 0);

QImage Render(ChartWidget& chart) {
  QImage image(chart.size(), QImage::Format_RGB32);
  QPainter painter(&image);
  chart.Paint(painter);
  return image;
}

// Mouse events with an explicit button state, as a real mouse delivers them during a drag.
void SendMouse(QWidget& w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, pos, w.mapToGlobal(pos), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&w, &event);
}

class ChartWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    chart.resize(1032, 260);
    chart.show();
  }
  ChartWidget chart;
};

TEST_F(ChartWidgetTest, PlotFrameFollowsTheMarginsAndLeavesRoomForTheAxisLabels) {
  const QRectF plot = chart.PlotRect();
  EXPECT_NEAR(plot.top(), 0.05 * 260, 1.0);
  EXPECT_NEAR(260 - plot.bottom(), 0.08 * 260, 1.0);
  EXPECT_NEAR(1032 - plot.right(), 0.02 * 1032, 1.0);
  EXPECT_GT(plot.left(), 0.01 * 1032 + 20);  // the widest label, "-24dB", sits left of the frame

  // The frame is exactly the axis ranges.
  EXPECT_DOUBLE_EQ(chart.XPixel(5), plot.left());
  EXPECT_DOUBLE_EQ(chart.XPixel(256), plot.right());
  EXPECT_DOUBLE_EQ(chart.YPixel(18), plot.top());
  EXPECT_DOUBLE_EQ(chart.YPixel(-24), plot.bottom());

  // Resizing moves the frame with the margins.
  chart.resize(516, 130);
  EXPECT_NEAR(130 - chart.PlotRect().bottom(), 0.08 * 130, 1.0);
  EXPECT_NEAR(516 - chart.PlotRect().right(), 0.02 * 516, 1.0);
}

TEST_F(ChartWidgetTest, ScreenAndAxisValuesConvertBothWays) {
  for (double x : {5.0, 22.67, 150.63, 248.62, 256.0, -50.0})
    EXPECT_NEAR(chart.XValue(chart.XPixel(x)), x, 1e-9) << x;
  for (double y : {-24.0, -12.0, 0.0, 3.5, 18.0, -27.0})
    EXPECT_NEAR(chart.YValue(chart.YPixel(y)), y, 1e-9) << y;
  // Up is positive gain, right is higher x.
  EXPECT_LT(chart.YPixel(12), chart.YPixel(0));
  EXPECT_GT(chart.XPixel(200), chart.XPixel(100));
  // Halfway between the frame edges is halfway along both ranges.
  const QRectF plot = chart.PlotRect();
  EXPECT_NEAR(chart.XValue(plot.center().x()), (5 + 256) / 2.0, 1e-9);
  EXPECT_NEAR(chart.YValue(plot.center().y()), -3.0, 1e-9);
}

TEST_F(ChartWidgetTest, LeftAxisLabelsEverySixDecibels) {
  const auto labels = chart.LeftAxisLabels();
  ASSERT_EQ(labels.size(), 8u);
  QStringList texts;
  for (const auto& [value, text] : labels) texts << text;
  EXPECT_EQ(texts, (QStringList{"-24dB", "-18dB", "-12dB", "-6dB", "0dB", "6dB", "12dB", "18dB"}));
  EXPECT_EQ(labels.front().first, -24);
  EXPECT_EQ(labels.back().first, 18);
}

TEST_F(ChartWidgetTest, RightButtonDragPansTheGainRangeOnly) {
  QSignalSpy panned(&chart, &ChartWidget::Panned);
  const QRectF plot = chart.PlotRect();
  const QPointF start = plot.center();
  const double grabbed = chart.YValue(start.y());
  const double pixelsPer3dB = plot.height() * 3 / 42;

  SendMouse(chart, QEvent::MouseButtonPress, start, Qt::RightButton, Qt::RightButton);
  SendMouse(chart, QEvent::MouseMove, start + QPointF(40, pixelsPer3dB), Qt::NoButton, Qt::RightButton);
  // The range moved by 3 dB and kept its size; the grabbed value is under the pointer again.
  EXPECT_NEAR(chart.LeftMin(), -21, 1e-9);
  EXPECT_NEAR(chart.LeftMax(), 21, 1e-9);
  EXPECT_NEAR(chart.YValue(start.y() + pixelsPer3dB), grabbed, 1e-9);
  EXPECT_EQ(chart.BottomMin(), 5);
  EXPECT_EQ(chart.BottomMax(), 256);
  // Grid labels follow the multiples of 6 inside the new range.
  EXPECT_EQ(chart.LeftAxisLabels().front().second, "-18dB");
  EXPECT_EQ(chart.LeftAxisLabels().back().second, "18dB");
  EXPECT_FALSE(panned.isEmpty());
  SendMouse(chart, QEvent::MouseButtonRelease, start + QPointF(40, pixelsPer3dB), Qt::RightButton, Qt::NoButton);

  // After the release, and with the left button, moving pans nothing.
  SendMouse(chart, QEvent::MouseMove, start, Qt::NoButton, Qt::NoButton);
  SendMouse(chart, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseMove, start + QPointF(0, 50), Qt::NoButton, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonRelease, start + QPointF(0, 50), Qt::LeftButton, Qt::NoButton);
  EXPECT_NEAR(chart.LeftMin(), -21, 1e-9);
}

TEST_F(ChartWidgetTest, PressOnAPointReportsTheTopmostSeriesAndIndex) {
  ChartSeries& below = chart.AddSeries("below", SeriesKind::Points);
  below.SetPointer(PointerStyle::Circle, 7);
  below.Add(100, 0);
  below.Add(150, 6);
  ChartSeries& markers = chart.AddSeries("markers", SeriesKind::Line);
  markers.SetPointer(PointerStyle::Circle, 7);
  markers.Add(50, 0);
  markers.Add(100, 0);  // same place as below[0], drawn over it
  markers.Add(100, 0);  // and a second marker on top of that one
  ChartSeries& texts = chart.AddSeries("texts", SeriesKind::Points);  // labels without symbols
  texts.Add(150, 6, QColor(), "caption");

  QSignalSpy clicked(&chart, &ChartWidget::SeriesClicked);
  QSignalSpy pressed(&chart, &ChartWidget::MousePressed);
  struct Case {
    QPointF pos;
    ChartSeries* series;
    int index;
  };
  const Case cases[] = {
      {QPointF(chart.XPixel(50), chart.YPixel(0)), &markers, 0},
      {QPointF(chart.XPixel(50) + 3, chart.YPixel(0) - 3), &markers, 0},  // on the edge of the circle
      {QPointF(chart.XPixel(100), chart.YPixel(0)), &markers, 2},         // topmost of three
      {QPointF(chart.XPixel(150), chart.YPixel(6)), &below, 1},           // the caption over it is no point
      {QPointF(chart.XPixel(50) + 9, chart.YPixel(0)), nullptr, -1},      // beside the marker
  };
  for (const Case& c : cases) {
    clicked.clear();
    pressed.clear();
    SendMouse(chart, QEvent::MouseButtonPress, c.pos, Qt::LeftButton, Qt::LeftButton);
    SendMouse(chart, QEvent::MouseButtonRelease, c.pos, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(pressed.size(), 1);
    if (!c.series) {
      EXPECT_TRUE(clicked.isEmpty()) << c.pos.x();
      continue;
    }
    ASSERT_EQ(clicked.size(), 1) << c.pos.x();
    EXPECT_EQ(clicked[0][0].value<ChartSeries*>(), c.series) << c.pos.x();
    EXPECT_EQ(clicked[0][1].toInt(), c.index) << c.pos.x();
  }
}

TEST_F(ChartWidgetTest, MousePositionsArriveInWidgetPixels) {
  QSignalSpy moved(&chart, &ChartWidget::MouseMoved);
  QSignalSpy released(&chart, &ChartWidget::MouseReleased);
  const QPointF at(chart.XPixel(151), chart.YPixel(3.5));
  SendMouse(chart, QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
  SendMouse(chart, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
  ASSERT_EQ(moved.size(), 1);
  const QPointF got = moved[0][1].toPointF();
  EXPECT_NEAR(chart.XValue(got.x()), 151, 1e-9);
  EXPECT_NEAR(chart.YValue(got.y()), 3.5, 1e-9);
  EXPECT_EQ(moved[0][0].value<Qt::MouseButtons>(), Qt::LeftButton);
  ASSERT_EQ(released.size(), 1);
  EXPECT_EQ(released[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
}

TEST_F(ChartWidgetTest, CrossHairOnlyOverPointsOfASeriesThatAsksForIt) {
  ChartSeries& markers = chart.AddSeries("markers", SeriesKind::Points);
  markers.SetPointer(PointerStyle::Circle, 7);
  markers.SetCrossCursor(true);
  markers.Add(100, 0);
  SendMouse(chart, QEvent::MouseMove, QPointF(chart.XPixel(100), chart.YPixel(0)), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(chart.cursor().shape(), Qt::CrossCursor);
  SendMouse(chart, QEvent::MouseMove, QPointF(chart.XPixel(200), chart.YPixel(0)), Qt::NoButton, Qt::NoButton);
  EXPECT_EQ(chart.cursor().shape(), Qt::ArrowCursor);
}

TEST_F(ChartWidgetTest, EachLineSegmentTakesTheColourOfItsEndPoint) {
  ChartSeries& path = chart.AddSeries("path", SeriesKind::Line);
  path.SetColor(Qt::red);
  path.Add(40, 15, Green);
  path.Add(40, -21, Lime);     // vertical segment ending lime
  path.Add(120, -21, Green);   // horizontal segment ending green
  path.Add(120, 15);           // no colour of its own: the series colour
  const QImage image = Render(chart);
  const int x40 = qRound(chart.XPixel(40)), x120 = qRound(chart.XPixel(120));
  const int yMid = qRound(chart.YPixel(-3)), yBottom = qRound(chart.YPixel(-21));
  EXPECT_EQ(image.pixelColor(x40, yMid), Lime);
  EXPECT_EQ(image.pixelColor((x40 + x120) / 2, yBottom), Green);
  EXPECT_EQ(image.pixelColor(x120, yMid), QColor(Qt::red));
  EXPECT_EQ(path.PointColor(3), QColor(Qt::red));
  EXPECT_EQ(path.PointColor(1), Lime);
}

TEST_F(ChartWidgetTest, LabelsOutsideTheFrameAreDrawnAndCentredOverTheirPoint) {
  ChartSeries& labels = chart.AddSeries("labels", SeriesKind::Points);
  QFont font;
  font.setPixelSize(11);
  labels.SetLabelStyle(font, QColor(192, 192, 192), 0);
  labels.Add(100, -27, QColor(), "100Hz");
  labels.Add(150, -27, QColor(), " ");  // a single blank draws nothing

  const QRectF rect = chart.LabelRect(labels, 0);
  ASSERT_FALSE(rect.isEmpty());
  EXPECT_NEAR(rect.center().x(), chart.XPixel(100), 0.01);
  EXPECT_NEAR(rect.bottom(), chart.YPixel(-27), 0.01);
  EXPECT_GT(rect.top(), chart.PlotRect().bottom());
  EXPECT_LE(rect.bottom(), chart.height());
  EXPECT_TRUE(chart.LabelRect(labels, 1).isEmpty());

  // Text pixels really appear below the frame, inside the label's box.
  const QImage image = Render(chart);
  int lit = 0;
  for (int y = qCeil(rect.top()); y < qFloor(rect.bottom()); ++y)
    for (int x = qCeil(rect.left()); x < qFloor(rect.right()); ++x)
      if (qGray(image.pixel(x, y)) > 100) ++lit;
  EXPECT_GT(lit, 10);

  // A marker label sits its offset above the point.
  labels.SetLabelStyle(font, Qt::white, 8);
  EXPECT_NEAR(chart.LabelRect(labels, 0).bottom(), chart.YPixel(-27) - 8, 0.01);
}

TEST_F(ChartWidgetTest, ClearingAndRefillingASeriesReplacesItsPoints) {
  ChartSeries& curve = chart.AddSeries("curve", SeriesKind::FastLine);
  curve.SetColor(QColor(45, 255, 255));
  curve.SetLineWidth(2);
  for (int x = 1; x <= 256; ++x) curve.Add(x, -20);
  curve.Clear();
  for (int x = 1; x <= 256; ++x) curve.Add(x, 10);
  EXPECT_EQ(curve.Count(), 256);
  const QImage image = Render(chart);
  const int x = qRound(chart.XPixel(128));
  // Antialiased: the curve's pixels are light cyan in part of their coverage.
  auto curveNear = [&](double gain) {
    for (int dy = -2; dy <= 2; ++dy) {
      const QColor c = image.pixelColor(x, qRound(chart.YPixel(gain)) + dy);
      if (c.green() > 150 && c.blue() > 150 && c.red() < 60) return true;
    }
    return false;
  };
  EXPECT_FALSE(curveNear(-20));  // the first filling is gone
  EXPECT_TRUE(curveNear(10));
}

}  // namespace
