// A small fixed-axis chart drawn with QPainter: line series coloured per segment, fast
// single-colour lines, point series with labelled points, point picking and vertical panning.
#pragma once

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPen>
#include <QPixmap>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>
#include <vector>

class QPainter;

namespace ui {

class ChartWidget;

enum class SeriesKind {
  Line,      // each segment takes the colour of the point it ends at
  FastLine,  // one colour for the whole line, drawn as a single polyline
  Points,    // symbols and labels only
};

enum class PointerStyle { None, Dot, Circle };

// Where a label goes when its place is taken by a round marker or by a label placed before it
// (series in drawing order, points in index order): stacked above, or moved below, as far as needed.
enum class LabelAvoid { None, Up, Down };

// One series of a chart. Every change schedules a repaint of its chart.
class ChartSeries {
 public:
  ChartSeries(ChartWidget& chart, QString name, SeriesKind kind);

  const QString& Name() const { return name_; }
  SeriesKind Kind() const { return kind_; }

  // Look. A point added without a colour is drawn in the series colour.
  void SetColor(const QColor& color);
  QColor Color() const { return QColor::fromRgba(color_); }
  void SetLineWidth(int pixels);
  int LineWidth() const { return lineWidth_; }
  void SetPointer(PointerStyle style, int size);
  PointerStyle Pointer() const { return pointer_; }
  int PointerSize() const { return pointerSize_; }
  // Labels are centred horizontally over their point, their bottom `offset` pixels above it.
  void SetLabelStyle(const QFont& font, const QColor& color, int offset);
  const QFont& LabelFont() const { return labelFont_; }
  QColor LabelColor() const { return labelColor_; }
  int LabelOffset() const { return labelOffset_; }
  void SetLabelAvoid(LabelAvoid avoid);
  LabelAvoid Avoid() const { return avoid_; }
  // A cross-hair mouse pointer while the mouse is over one of the series' points.
  void SetCrossCursor(bool on) { crossCursor_ = on; }
  bool CrossCursor() const { return crossCursor_; }

  // Points. Clear keeps the storage, so refilling a series allocates nothing.
  int Add(double x, double y, const QColor& color = QColor(), const QString& label = QString());
  void Clear();
  int Count() const { return static_cast<int>(points_.size()); }
  void Reserve(int count);
  void SetPoint(int index, double x, double y);
  void SetPointColor(int index, const QColor& color);
  void SetLabel(int index, const QString& label);

  double X(int index) const { return points_[static_cast<std::size_t>(index)].x; }
  double Y(int index) const { return points_[static_cast<std::size_t>(index)].y; }
  QColor PointColor(int index) const;
  QString Label(int index) const;

 private:
  friend class ChartWidget;

  struct Point {
    double x;
    double y;
    QRgb rgb;
    bool ownColor;
  };
  // Laid-out label text; kept only for point series, the only ones that draw labels.
  struct Text {
    QString label;
    QStaticText layout;
    bool visible = false;  // empty or blank labels draw nothing
    double shift = 0;      // pixels down from its own place, to stay clear of the others
  };

  void Changed();
  void LayOut(Text& text) const;
  QRgb RgbOf(const Point& point) const { return point.ownColor ? point.rgb : color_; }
  bool HasLabels() const { return kind_ == SeriesKind::Points; }

  ChartWidget& chart_;
  QString name_;
  SeriesKind kind_;
  QRgb color_ = qRgb(255, 0, 0);
  int lineWidth_ = 1;
  PointerStyle pointer_ = PointerStyle::None;
  int pointerSize_ = 0;
  QFont labelFont_;
  QColor labelColor_ = Qt::white;
  int labelOffset_ = 0;
  bool crossCursor_ = false;
  LabelAvoid avoid_ = LabelAvoid::None;
  std::vector<Point> points_;
  std::vector<Text> texts_;
  // Pens and brushes per colour in use, so that painting builds none of them.
  struct Paint {
    QRgb rgb;
    QPen pen;
    QBrush brush;
  };
  const Paint& PaintFor(QRgb rgb) const;
  void RebuildPaints();
  mutable std::vector<Paint> paints_;
  QPen labelPen_;
  QPen thinPen_;  // fast lines are drawn in one-pixel passes
};

// Fixed ranges on both axes (the bottom axis is never drawn), margins in percent of the size,
// series drawn in the order they were added and nothing clipped to the plot frame.
class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChartWidget(QWidget* parent = nullptr);
  ~ChartWidget() override;

  ChartSeries& AddSeries(const QString& name, SeriesKind kind);
  ChartSeries* Series(const QString& name) const;  // nullptr when there is none of that name
  int SeriesCount() const { return static_cast<int>(series_.size()); }
  ChartSeries& SeriesAt(int index) const { return *series_[static_cast<std::size_t>(index)]; }

  void SetBottomRange(double min, double max);
  // Also what panning moves; the grid and labels follow at multiples of the increment.
  void SetLeftRange(double min, double max);
  void SetLeftIncrement(double step);
  double BottomMin() const { return bottomMin_; }
  double BottomMax() const { return bottomMax_; }
  double LeftMin() const { return leftMin_; }
  double LeftMax() const { return leftMax_; }
  // Margins in percent of the chart's width (left, right) and height (top, bottom).
  void SetMargins(double leftPct, double rightPct, double topPct, double bottomPct);

  // The plot frame in widget pixels, and conversions between pixels and axis values.
  QRectF PlotRect() const { return plot_; }
  double XPixel(double x) const;
  double YPixel(double y) const;
  double XValue(double px) const;
  double YValue(double py) const;

  QColor AxisLabelColor() const { return axisLabelPen_.color(); }
  // The left axis labels of the current range, bottom to top, for example "-24dB".
  std::vector<std::pair<double, QString>> LeftAxisLabels() const;

  // Where a point's label is drawn (empty when it draws nothing).
  QRectF LabelRect(const ChartSeries& series, int index) const;
  // The topmost point with a symbol under a widget position, or {nullptr, -1}.
  struct Hit {
    ChartSeries* series;
    int index;
  };
  Hit PointAt(QPointF pos) const;

  // Paints the whole chart at the widget's current size; also used to render into images.
  void Paint(QPainter& painter);
  // The first `count` series change seldom (a grid, a scale): the window paints them with the
  // axes into a kept picture and copies it, until one of them, the size or the range changes.
  void SetStaticSeriesCount(int count);

 signals:
  // A press on a point with a symbol; emitted before MousePressed.
  void SeriesClicked(ui::ChartSeries* series, int index, Qt::MouseButton button);
  void MousePressed(Qt::MouseButton button, QPointF pos);
  void MouseMoved(Qt::MouseButtons buttons, QPointF pos);
  void MouseReleased(Qt::MouseButton button, QPointF pos);
  // The left axis was panned to a new range.
  void Panned(double leftMin, double leftMax);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  friend class ChartSeries;

  struct AxisLabel {
    double value;
    QString string;
    QStaticText text;
  };

  void RebuildAxis();
  void UpdateGeometry();
  // Places the labels of the series that avoid others; run before painting or measuring.
  void PlaceLabels() const;
  QRectF OwnLabelRect(const ChartSeries& series, int index) const;
  void DrawSeries(QPainter& painter, const ChartSeries& series);
  void PaintBackground(QPainter& painter);  // the black ground, the axes and the static series
  void SeriesChanged(const ChartSeries& series);
  void DrawLabels(QPainter& painter, const ChartSeries& series);

  std::vector<std::unique_ptr<ChartSeries>> series_;

  double bottomMin_ = 0, bottomMax_ = 1;
  double leftMin_ = 0, leftMax_ = 1;
  double leftStep_ = 1;
  double marginLeft_ = 0, marginRight_ = 0, marginTop_ = 0, marginBottom_ = 0;

  QRectF plot_;
  QFont axisFont_;
  QPen axisLabelPen_;
  QPen framePen_;
  QPen gridPen_;
  std::vector<AxisLabel> axisLabels_;
  double axisLabelWidth_ = 0;

  // Scratch for painting, kept so that a repaint allocates nothing once warmed up.
  std::vector<QPointF> polyline_;

  mutable bool labelsPlaced_ = false;
  int staticSeries_ = 0;
  QPixmap background_;  // null while it must be painted afresh

  bool panning_ = false;
  double panStartY_ = 0, panStartMin_ = 0, panStartMax_ = 0;
  bool crossShown_ = false;
};

}  // namespace ui
