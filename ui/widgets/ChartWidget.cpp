// The chart widget: axis geometry, painting of the series in their order, point picking,
// and vertical panning of the left axis with the right mouse button.
#include "ChartWidget.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <optional>

namespace ui {

namespace {
// Draws the chart and turns mouse input into picks and pans. A change to a series comes back
// through SeriesChanged, which marks label positions stale and schedules a repaint, while a change
// of left range, increment, margins or size ends in UpdateGeometry, which recomputes the plot
// rectangle that every pixel conversion uses. Texts, pens and brushes are prepared when data
// changes, so painting mostly copies and fills. Label placement is lazy: PlaceLabels must have run
// before any label shift is read. The first series may be painted once into a kept background
// picture and then copied.
constexpr int TickLength = 4;     // outer ticks of the left axis
constexpr int LabelGap = 2;       // between an axis label and its tick
constexpr double MinHitRadius = 2.0;

bool IsBlank(const QString& text) { return text.trimmed().isEmpty(); }

// "#,##0." followed by the unit: whole numbers with thousands separators.
QString FormatAxisValue(double value, const char* unit) {
  // Rounds to a whole number and groups the digits without their sign: with the sign in the
  // string, "-123" would become "-,123". Inserting from the right leaves the positions still to
  // come valid. For -1234.4 the digits "1234" get a comma at 1, giving "-1,234dB"; -0.4 rounds to
  // 0 and shows no minus.
  const long long whole = std::llround(value);
  QString digits = QString::number(whole < 0 ? -whole : whole);
  for (int i = digits.size() - 3; i > 0; i -= 3) digits.insert(i, QLatin1Char(','));
  return (whole < 0 ? QStringLiteral("-") : QString()) + digits + QLatin1String(unit);
}
}  // namespace

// ---- ChartSeries ----

ChartSeries::ChartSeries(ChartWidget& chart, QString name, SeriesKind kind)
    : chart_(chart), name_(std::move(name)), kind_(kind), labelPen_(labelColor_) {
  RebuildPaints();
}

void ChartSeries::SetColor(const QColor& color) {
  // The paints must be rebuilt before the repaint, since the one-pixel pen of fast lines is made
  // from this colour. Points without their own colour follow at once, because RgbOf reads color_
  // for them.
  color_ = color.rgba();
  RebuildPaints();
  Changed();
}

void ChartSeries::SetLineWidth(int pixels) {
  // Every kept pen carries the width, so all of them are made again. Widths below 1 become 1.
  lineWidth_ = std::max(1, pixels);
  RebuildPaints();
  Changed();
}

void ChartSeries::SetPointer(PointerStyle style, int size) {
  pointer_ = style;
  pointerSize_ = std::max(0, size);
  Changed();
}

void ChartSeries::SetLabelStyle(const QFont& font, const QColor& color, int offset) {
  labelFont_ = font;
  labelColor_ = color;
  labelPen_ = QPen(color);
  labelOffset_ = offset;
  // Each layout was prepared with the old font, so its size and glyphs would no longer match what
  // DrawLabels paints.
  for (Text& text : texts_) LayOut(text);
  Changed();
}

void ChartSeries::Reserve(int count) {
  points_.reserve(static_cast<std::size_t>(count));
  if (HasLabels()) texts_.reserve(static_cast<std::size_t>(count));
}

int ChartSeries::Add(double x, double y, const QColor& color, const QString& label) {
  const bool own = color.isValid();
  // An invalid colour means the point follows the series colour. The rgb stored for it is only a
  // filler that RgbOf ignores while ownColor is false.
  points_.push_back(Point{x, y, own ? color.rgba() : color_, own});
  // Prepares the pen and brush now, so that painting finds them ready.
  if (own) PaintFor(color.rgba());
  if (HasLabels()) {
    // For point series texts_ runs parallel to points_, one entry per point under the same index.
    // Label code indexes it without a further check, so the two must grow and be cleared together.
    texts_.push_back(Text{label, QStaticText(), false});
    LayOut(texts_.back());
  }
  Changed();
  return Count() - 1;
}

void ChartSeries::Clear() {
  points_.clear();
  texts_.clear();
  Changed();
}

void ChartSeries::SetPoint(int index, double x, double y) {
  if (index < 0 || index >= Count()) return;
  Point& p = points_[static_cast<std::size_t>(index)];
  p.x = x;
  p.y = y;
  Changed();
}

void ChartSeries::SetPointColor(int index, const QColor& color) {
  if (index < 0 || index >= Count() || !color.isValid()) return;
  Point& p = points_[static_cast<std::size_t>(index)];
  // Setting the colour a point already owns costs no repaint. A point that merely inherits the
  // same colour still goes on, because from here it must stop following the series colour.
  if (p.ownColor && p.rgb == color.rgba()) return;
  p.rgb = color.rgba();
  p.ownColor = true;
  PaintFor(p.rgb);
  Changed();
}

void ChartSeries::SetLabel(int index, const QString& label) {
  if (!HasLabels() || index < 0 || index >= Count()) return;
  Text& text = texts_[static_cast<std::size_t>(index)];
  if (text.label == label) return;
  text.label = label;
  LayOut(text);
  Changed();
}

QColor ChartSeries::PointColor(int index) const {
  // The index is not checked here, unlike in Label, so the caller must pass one from 0 to Count()
  // - 1.
  return QColor::fromRgba(RgbOf(points_[static_cast<std::size_t>(index)]));
}

QString ChartSeries::Label(int index) const {
  if (!HasLabels() || index < 0 || index >= Count()) return QString();
  return texts_[static_cast<std::size_t>(index)].label;
}

void ChartSeries::SetLabelAvoid(LabelAvoid avoid) {
  avoid_ = avoid;
  Changed();
}

// The chart decides what a change makes stale. Mutators call this last, after points, texts and
// paints agree again.
void ChartSeries::Changed() { chart_.SeriesChanged(*this); }

void ChartSeries::LayOut(Text& text) const {
  // A blank label keeps whatever layout it had before, so the visible flag must be tested before
  // the layout is measured or drawn.
  text.visible = !IsBlank(text.label);
  if (!text.visible) return;
  text.layout.setText(text.label);
  text.layout.setTextFormat(Qt::PlainText);
  text.layout.setPerformanceHint(QStaticText::AggressiveCaching);
  // Preparing with the label font fixes the size that OwnLabelRect reads. The painter must use the
  // same font, or the text is laid out again while drawing.
  text.layout.prepare(QTransform(), labelFont_);
}

const ChartSeries::Paint& ChartSeries::PaintFor(QRgb rgb) const {
  // A linear search by colour; a colour not met before is added. The returned reference points
  // into paints_, so it holds only until the next call that adds a colour: use it at once and do
  // not keep it.
  for (const Paint& paint : paints_)
    if (paint.rgb == rgb) return paint;
  QPen pen(QColor::fromRgba(rgb), lineWidth_);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::RoundJoin);
  paints_.push_back(Paint{rgb, pen, QBrush(QColor::fromRgba(rgb))});
  return paints_.back();
}

void ChartSeries::RebuildPaints() {
  // The colours are copied out first because paints_ is emptied before it is refilled. The series
  // colour goes in front, where PaintFor finds it on its first comparison.
  std::vector<QRgb> colours{color_};
  for (const Paint& paint : paints_)
    if (paint.rgb != color_) colours.push_back(paint.rgb);
  paints_.clear();
  for (QRgb rgb : colours) PaintFor(rgb);
  // Stays one pixel wide whatever the line width, since DrawSeries builds thickness from several
  // passes.
  thinPen_ = QPen(QColor::fromRgba(color_), 1);
}

// ---- ChartWidget ----

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
  // Qt no longer clears the widget before painting, so PaintBackground has to cover the whole
  // area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  // Without tracking, moves arrive only while a button is held, and the cross cursor could not
  // follow plain hovering.
  setMouseTracking(true);
  axisFont_.setPixelSize(12);
  axisLabelPen_ = QPen(QColor(192, 192, 192));
  framePen_ = QPen(QColor(0, 255, 0), 1);
  gridPen_ = QPen(QColor(0, 125, 0), 1);
  // The equaliser chart's look is the default: 5..256 across, -24..18 dB up, 6 dB steps.
  marginLeft_ = 1;
  marginRight_ = 2;
  marginTop_ = 5;
  marginBottom_ = 8;
  SetBottomRange(5, 256);
  leftStep_ = 6;
  // Comes after the font, margins and increment because it lays out the axis and computes the plot
  // rectangle from them. With steps of 6, -24..18 gives eight labels.
  SetLeftRange(-24, 18);
  polyline_.reserve(512);
}

ChartWidget::~ChartWidget() = default;

ChartSeries& ChartWidget::AddSeries(const QString& name, SeriesKind kind) {
  // Series are held by pointer, so references handed out earlier stay valid when the vector grows.
  // The order of adding is the drawing order and also decides which series count as static.
  series_.push_back(std::make_unique<ChartSeries>(*this, name, kind));
  update();
  return *series_.back();
}

ChartSeries* ChartWidget::Series(const QString& name) const {
  for (const auto& series : series_)
    if (series->Name() == name) return series.get();
  return nullptr;
}

void ChartWidget::SetBottomRange(double min, double max) {
  bottomMin_ = min;
  bottomMax_ = max;
  update();
}

void ChartWidget::SetLeftRange(double min, double max) {
  leftMin_ = min;
  leftMax_ = max;
  RebuildAxis();
}

void ChartWidget::SetLeftIncrement(double step) {
  // The increment divides in RebuildAxis and advances its loop, so zero or a negative step is
  // ignored.
  if (step <= 0) return;
  leftStep_ = step;
  RebuildAxis();
}

void ChartWidget::SetMargins(double leftPct, double rightPct, double topPct, double bottomPct) {
  marginLeft_ = leftPct;
  marginRight_ = rightPct;
  marginTop_ = topPct;
  marginBottom_ = bottomPct;
  UpdateGeometry();
}

double ChartWidget::XPixel(double x) const {
  // Linear mapping from the axis range to the plot width. The two ends of the range must differ,
  // or this divides by zero.
  return plot_.left() + (x - bottomMin_) * plot_.width() / (bottomMax_ - bottomMin_);
}

double ChartWidget::YPixel(double y) const {
  // Pixels grow downwards while values grow upwards, hence the subtraction from the bottom. With
  // the plot from 5 to 105 and a range of -24..18, the value -3 lands at 105 - 21 * 100 / 42 = 55.
  return plot_.bottom() - (y - leftMin_) * plot_.height() / (leftMax_ - leftMin_);
}

double ChartWidget::XValue(double px) const {
  // Inverse of XPixel. UpdateGeometry keeps the plot at least one pixel wide and high, so neither
  // inverse divides by zero.
  return bottomMin_ + (px - plot_.left()) * (bottomMax_ - bottomMin_) / plot_.width();
}

double ChartWidget::YValue(double py) const {
  return leftMin_ + (plot_.bottom() - py) * (leftMax_ - leftMin_) / plot_.height();
}

std::vector<std::pair<double, QString>> ChartWidget::LeftAxisLabels() const {
  std::vector<std::pair<double, QString>> labels;
  for (const AxisLabel& label : axisLabels_) labels.emplace_back(label.value, label.string);
  return labels;
}

void ChartWidget::RebuildAxis() {
  // Labels and grid lines sit on the multiples of the increment inside the range; the texts
  // are laid out here so that painting, even while panning, only draws them.
  const double first = std::ceil(leftMin_ / leftStep_ - 1e-9) * leftStep_;
  std::size_t count = 0;
  for (double v = first; v <= leftMax_ + 1e-9; v += leftStep_) ++count;
  // A small pan often moves no multiple in or out, and the laid-out texts are then kept. With
  // steps of 6, going from -20..20 to -19..21 leaves the seven labels -18 to 18.
  const bool same = count == axisLabels_.size() && count > 0 &&
                    std::abs(axisLabels_.front().value - first) < 1e-9;
  if (!same) {
    axisLabels_.clear();
    axisLabelWidth_ = 0;
    for (std::size_t i = 0; i < count; ++i) {
      // Computed from the index rather than by repeated adding, so rounding errors do not build up
      // along the axis.
      const double v = first + static_cast<double>(i) * leftStep_;
      AxisLabel label{v, FormatAxisValue(v, "dB"), QStaticText()};
      label.text.setText(label.string);
      label.text.setTextFormat(Qt::PlainText);
      label.text.prepare(QTransform(), axisFont_);
      // The widest label decides how much room UpdateGeometry leaves at the left.
      axisLabelWidth_ = std::max(axisLabelWidth_, label.text.size().width());
      axisLabels_.push_back(std::move(label));
    }
  }
  // Needed even when the labels were kept, because their pixel positions moved with the range.
  UpdateGeometry();
}

void ChartWidget::UpdateGeometry() {
  // Label shifts and the kept picture both depend on pixel positions, so both are dropped before
  // the plot changes.
  labelsPlaced_ = false;
  background_ = QPixmap();
  const double w = width(), h = height();
  // The left edge makes room for the margin, the widest label, the gap and the tick. At a width of
  // 400 with 1% and a 38.2 pixel label that is 4 + 39 + 2 + 4 = 49. Edges are whole pixels, so the
  // frame can be filled as rectangles.
  const double left = std::round(w * marginLeft_ / 100.0 + std::ceil(axisLabelWidth_) + LabelGap + TickLength);
  const double right = std::round(w - w * marginRight_ / 100.0);
  const double top = std::round(h * marginTop_ / 100.0);
  const double bottom = std::round(h - h * marginBottom_ / 100.0);
  // A widget too small for its margins still gets a plot of at least one pixel each way, which
  // keeps the conversions finite.
  plot_ = QRectF(QPointF(left, top), QPointF(std::max(left + 1, right), std::max(top + 1, bottom)));
  update();
}

QRectF ChartWidget::OwnLabelRect(const ChartSeries& series, int index) const {
  const ChartSeries::Text& text = series.texts_[static_cast<std::size_t>(index)];
  if (!text.visible) return QRectF();
  const QSizeF size = text.layout.size();
  const double px = XPixel(series.X(index)), py = YPixel(series.Y(index));
  // The place before any shift. For a point at (100, 80), a 30 by 14 label and an offset of 6, it
  // spans 85 to 115 across and 60 to 74 down.
  return QRectF(px - size.width() / 2, py - series.labelOffset_ - size.height(), size.width(), size.height());
}

QRectF ChartWidget::LabelRect(const ChartSeries& series, int index) const {
  if (!series.HasLabels() || index < 0 || index >= series.Count()) return QRectF();
  // The shift below is valid only once placement has run since the last change.
  PlaceLabels();
  const QRectF own = OwnLabelRect(series, index);
  return own.isEmpty() ? own : own.translated(0, series.texts_[static_cast<std::size_t>(index)].shift);
}

void ChartWidget::PlaceLabels() const {
  // Runs at most once between changes; whatever moves points, labels or the plot must reset the
  // flag. All series are placed together because a label may have to give way to another series.
  if (labelsPlaced_) return;
  labelsPlaced_ = true;
  // What a label must not cover: every round marker, and the labels placed before it.
  std::vector<QRectF> taken;
  // Markers of all series are collected before the first label is placed, so labels also avoid
  // markers of series drawn later, and the marker of their own point.
  for (const auto& series : series_) {
    if (series->pointer_ != PointerStyle::Circle) continue;
    const double half = series->pointerSize_ / 2.0;
    for (const auto& p : series->points_) {
      const double px = XPixel(p.x), py = YPixel(p.y);
      if (px < -half || px > width() + half) continue;  // parked outside the chart
      taken.emplace_back(px - half, py - half, 2 * half, 2 * half);
    }
  }
  auto clashWith = [&taken](const QRectF& r) -> const QRectF* {
    // The label is tested with one pixel of air around it, while a move leaves two, so a label
    // does not clash again with the rectangle it just left.
    for (const QRectF& t : taken)
      if (r.adjusted(-1, -1, 1, 1).intersects(t)) return &t;
    return nullptr;
  };
  // Moves r away from whatever it meets, up or down, until it is clear or leaves the chart.
  auto clear = [&](QRectF r, bool up) -> std::optional<QRectF> {
    for (int tries = 0; tries < 64; ++tries) {
      const QRectF* clash = clashWith(r);
      if (!clash) return r;
      // Each move goes further the same way. A label from 60 to 74 that meets a marker from 70 to
      // 80 moves up to 54 to 68, a shift of -6. The loop then looks again, since the new place may
      // be taken too.
      r.moveTop(up ? clash->top() - 2 - r.height() : clash->bottom() + 2);
      if (r.top() < 0 || r.bottom() > height()) return std::nullopt;
    }
    return std::nullopt;
  };
  for (const auto& series : series_) {
    if (!series->HasLabels()) continue;
    for (int i = 0; i < series->Count(); ++i) {
      ChartSeries::Text& text = series->texts_[static_cast<std::size_t>(i)];
      text.shift = 0;
      const QRectF own = OwnLabelRect(*series, i);
      if (own.isEmpty()) continue;
      QRectF placed = own;
      // Labels that do not avoid others stay put, but are still recorded below as obstacles for
      // later ones. If neither direction has room, the label keeps its own place and may overlap.
      if (series->avoid_ != LabelAvoid::None) {
        const bool up = series->avoid_ == LabelAvoid::Up;
        std::optional<QRectF> found = clear(own, up);
        if (!found) found = clear(own, !up);  // no room that way: the other
        if (found) placed = *found;
        text.shift = placed.top() - own.top();
      }
      taken.push_back(placed);
    }
  }
}

ChartWidget::Hit ChartWidget::PointAt(QPointF pos) const {
  // Searches against the drawing order, so the series drawn on top wins.
  for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
    const ChartSeries& series = **it;
    if (series.pointer_ == PointerStyle::None) continue;
    // The hit area is a square around the point, one pixel larger than the symbol on each side:
    // size 7 gives 4.5. The minimum of 2 keeps tiny dots clickable.
    const double radius = std::max(series.pointerSize_ / 2.0 + 1.0, MinHitRadius);
    // The highest index is drawn last, so it wins where markers overlap.
    for (int i = series.Count() - 1; i >= 0; --i) {
      if (std::abs(XPixel(series.X(i)) - pos.x()) <= radius && std::abs(YPixel(series.Y(i)) - pos.y()) <= radius)
        return Hit{it->get(), i};
    }
  }
  return Hit{nullptr, -1};
}

void ChartWidget::SetStaticSeriesCount(int count) {
  // May exceed the number of series; each use limits it to those that exist.
  staticSeries_ = std::max(0, count);
  background_ = QPixmap();
  update();
}

void ChartWidget::SeriesChanged(const ChartSeries& series) {
  // Any series can push another's labels aside, so placement is redone for all. The background is
  // dropped only when the changed series is painted into it.
  labelsPlaced_ = false;
  for (int i = 0; i < std::min(staticSeries_, SeriesCount()); ++i)
    if (series_[static_cast<std::size_t>(i)].get() == &series) background_ = QPixmap();
  update();
}

void ChartWidget::Paint(QPainter& painter) {
  const int fixed = std::min(staticSeries_, SeriesCount());
  // A picture at the device's pixel ratio copies one to one; anything else is painted as is.
  const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
  // Under scaling or rotation the picture would be resampled, so everything is then painted
  // directly.
  const bool copy = fixed > 0 && painter.transform().type() <= QTransform::TxTranslate;
  if (copy) {
    if (background_.isNull() || background_.devicePixelRatioF() != ratio ||
        background_.deviceIndependentSize().toSize() != size()) {
      // Sized in device pixels: a 400 by 200 chart at ratio 1.5 needs 600 by 300. With the ratio
      // set on the pixmap, the drawing code keeps using widget coordinates.
      background_ = QPixmap((QSizeF(size()) * ratio).toSize());
      background_.setDevicePixelRatio(ratio);
      QPainter picture(&background_);
      PaintBackground(picture);
      for (int i = 0; i < fixed; ++i) {
        const ChartSeries& series = *series_[static_cast<std::size_t>(i)];
        // The clip reaches one pixel further right and down because the frame's last column and
        // row begin at those plot edges.
        if (series.kind_ != SeriesKind::Points) picture.setClipRect(plot_.adjusted(0, 0, 1, 1));
        DrawSeries(picture, series);
        picture.setClipping(false);
        DrawLabels(picture, series);
      }
    }
    painter.drawPixmap(0, 0, background_);
  } else {
    PaintBackground(painter);
  }
  // Lines stay inside the plot frame, as a chart component clips its series; point marks and
  // their labels may stand outside it.
  for (int i = copy ? fixed : 0; i < SeriesCount(); ++i) {
    const ChartSeries& series = *series_[static_cast<std::size_t>(i)];
    const bool line = series.kind_ != SeriesKind::Points;
    if (line) painter.setClipRect(plot_.adjusted(0, 0, 1, 1));
    DrawSeries(painter, series);
    if (line) painter.setClipping(false);
    DrawLabels(painter, series);
  }
}

void ChartWidget::PaintBackground(QPainter& painter) {
  painter.fillRect(QRect(0, 0, width(), height()), Qt::black);
  painter.setRenderHint(QPainter::Antialiasing, false);

  // Left axis: grid lines, ticks and labels, then the frame over them. Axis-parallel lines
  // one pixel wide are filled as rectangles, the raster engine's cheapest operation.
  const int left = static_cast<int>(plot_.left()), right = static_cast<int>(plot_.right());
  const int top = static_cast<int>(plot_.top()), bottom = static_cast<int>(plot_.bottom());
  // Grid lines come before the frame, so a line at either end of the range is covered by it. The +
  // 1 in the widths includes the right edge pixel.
  for (const AxisLabel& label : axisLabels_) {
    const int y = static_cast<int>(std::lround(YPixel(label.value)));
    painter.fillRect(QRect(left, y, right - left + 1, 1), gridPen_.color());
    painter.fillRect(QRect(left - TickLength, y, TickLength, 1), framePen_.color());
  }
  const QColor frame = framePen_.color();
  painter.fillRect(QRect(left, top, right - left + 1, 1), frame);
  painter.fillRect(QRect(left, bottom, right - left + 1, 1), frame);
  painter.fillRect(QRect(left, top, 1, bottom - top + 1), frame);
  painter.fillRect(QRect(right, top, 1, bottom - top + 1), frame);
  painter.setFont(axisFont_);
  painter.setPen(axisLabelPen_);
  for (const AxisLabel& label : axisLabels_) {
    const QSizeF size = label.text.size();
    const double y = std::round(YPixel(label.value));
    painter.drawStaticText(QPointF(left - TickLength - LabelGap - size.width(), std::round(y - size.height() / 2)),
                           label.text);
  }
}

void ChartWidget::DrawSeries(QPainter& painter, const ChartSeries& series) {
  const int n = series.Count();
  if (n == 0) return;
  switch (series.kind_) {
    case SeriesKind::Line: {
      // Grid-like paths on whole pixels, each segment in the colour of its end point.
      const bool thin = series.lineWidth_ == 1;
      painter.setRenderHint(QPainter::Antialiasing, !thin);
      QPoint from(static_cast<int>(std::lround(XPixel(series.points_[0].x))),
                  static_cast<int>(std::lround(YPixel(series.points_[0].y))));
      for (int i = 1; i < n; ++i) {
        const auto& p = series.points_[static_cast<std::size_t>(i)];
        const QPoint to(static_cast<int>(std::lround(XPixel(p.x))), static_cast<int>(std::lround(YPixel(p.y))));
        const QRgb rgb = series.RgbOf(p);
        if (thin && (from.x() == to.x() || from.y() == to.y())) {
          // Both end pixels are included: (10, 20) to (10, 50) fills one by 31 pixels. Taking the
          // minimum makes it work in either direction.
          painter.fillRect(QRect(std::min(from.x(), to.x()), std::min(from.y(), to.y()),
                                 std::abs(to.x() - from.x()) + 1, std::abs(to.y() - from.y()) + 1),
                           QColor::fromRgba(rgb));
        } else {
          painter.setPen(series.PaintFor(rgb).pen);
          painter.drawLine(from, to);
        }
        from = to;
      }
      break;
    }
    case SeriesKind::FastLine: {
      // A wide antialiased stroke costs several times a thin one; the same look comes from
      // thin antialiased passes one pixel apart.
      painter.setRenderHint(QPainter::Antialiasing, true);
      polyline_.clear();
      // Centres the passes on the true line: width 3 starts at -1 and draws at -1, 0 and 1; width
      // 2 draws at -0.5 and 0.5. Point colours play no part in the line itself.
      const double first = -(series.lineWidth_ - 1) / 2.0;
      for (const auto& p : series.points_) polyline_.emplace_back(XPixel(p.x), YPixel(p.y) + first);
      painter.setPen(series.thinPen_);
      for (int pass = 0; pass < series.lineWidth_; ++pass) {
        if (pass > 0)
          for (QPointF& point : polyline_) point.ry() += 1.0;
        painter.drawPolyline(polyline_.data(), static_cast<int>(polyline_.size()));
      }
      break;
    }
    case SeriesKind::Points:
      break;
  }

  // Symbols are drawn for every kind of series, over its line. For the line kinds they fall under
  // the clip that Paint has set.
  if (series.pointer_ == PointerStyle::None || series.pointerSize_ <= 0) return;
  painter.setPen(Qt::NoPen);
  const double size = series.pointerSize_;
  painter.setRenderHint(QPainter::Antialiasing, series.pointer_ == PointerStyle::Circle);
  for (const auto& p : series.points_) {
    const double px = XPixel(p.x), py = YPixel(p.y);
    if (series.pointer_ == PointerStyle::Circle) {
      painter.setBrush(series.PaintFor(series.RgbOf(p)).brush);
      painter.drawEllipse(QRectF(px - size / 2, py - size / 2, size, size));
    } else {
      // Dots are squares snapped to whole pixels, which keeps their edges sharp without smoothing.
      painter.fillRect(QRectF(std::round(px - size / 2), std::round(py - size / 2), size, size),
                       QColor::fromRgba(series.RgbOf(p)));
    }
  }
  // The pen is left at none, so later drawing code must set its own, as the line cases and
  // DrawLabels do.
  painter.setBrush(Qt::NoBrush);
}

void ChartWidget::DrawLabels(QPainter& painter, const ChartSeries& series) {
  if (!series.HasLabels()) return;
  painter.setFont(series.labelFont_);
  painter.setPen(series.labelPen_);
  // Brings the shifts up to date before they are read; it returns at once when nothing has
  // changed.
  PlaceLabels();
  for (int i = 0; i < series.Count(); ++i) {
    const ChartSeries::Text& text = series.texts_[static_cast<std::size_t>(i)];
    if (!text.visible) continue;
    const QPointF at = OwnLabelRect(series, i).topLeft() + QPointF(0, text.shift);
    painter.drawStaticText(QPointF(std::round(at.x()), std::round(at.y())), text.layout);
  }
}

void ChartWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter);
}

void ChartWidget::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  UpdateGeometry();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (event->button() == Qt::RightButton) {
    // Keeps the range as it was at the press, since every later move is measured from it.
    panning_ = true;
    panStartY_ = pos.y();
    panStartMin_ = leftMin_;
    panStartMax_ = leftMax_;
  }
  const Hit hit = PointAt(pos);
  if (hit.series) emit SeriesClicked(hit.series, hit.index, event->button());
  emit MousePressed(event->button(), pos);
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
  const QPointF pos = event->position();
  if (panning_) {
    // The value grabbed at the press stays under the mouse pointer.
    const double shift = (pos.y() - panStartY_) * (panStartMax_ - panStartMin_) / plot_.height();
    // A purely sideways move changes nothing, so it neither rebuilds the axis nor reports a pan.
    if (leftMin_ != panStartMin_ + shift) {
      SetLeftRange(panStartMin_ + shift, panStartMax_ + shift);
      emit Panned(leftMin_, leftMax_);
    }
  }
  // Comes after the pan, so that points are looked up where the new range puts them.
  const Hit hit = PointAt(pos);
  const bool cross = hit.series && hit.series->crossCursor_;
  // The cursor is touched only when the state flips, not on every move.
  if (cross != crossShown_) {
    crossShown_ = cross;
    if (cross)
      setCursor(Qt::CrossCursor);
    else
      unsetCursor();
  }
  emit MouseMoved(event->buttons(), pos);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
  // Panning has ended by the time listeners hear of the release.
  if (event->button() == Qt::RightButton) panning_ = false;
  emit MouseReleased(event->button(), event->position());
}

}  // namespace ui
