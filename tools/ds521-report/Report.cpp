// The report's pages: a title, the equaliser chart of the mode, its bands as a table and its
// other parameters as name and value.
#include "Report.h"

#include <QDateTime>
#include <QFile>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>

#include <array>
#include <cmath>

#include "core/Bilingual.h"
#include "core/Catalogue.h"
#include "core/PresetDiff.h"
#include "eq/EqResponse.h"

namespace report {

namespace {

using Text = core::Bilingual<QString>;
// Lays out the settings in a ParamImage as a PDF, with one page for the system block and one for
// each mode of the other groups. WriteReport walks the modes and the catalogue, has the core turn
// values into text and hands the results to a Writer, which owns the painter and a vertical
// position that each block moves down. Curves come from the calculator and are drawn by
// DrawCurves, which maps chart x and decibels to the page. Page has to come before the blocks of a
// page because it resets the position, and End comes last because it finishes the document and
// tells whether that worked.
const Text ChartAxes{QStringLiteral("频率 / 增益"), QStringLiteral("Hz / dB")};
const Text PageHeader{QStringLiteral("数字音频效果控制器 · 报告"), QStringLiteral("Audio Effect Controller · report")};
const Text PageWord{QStringLiteral("页"), QStringLiteral("page")};
const Text DocumentTitle{QStringLiteral("数字音频效果控制器报告"), QStringLiteral("Audio Effect Controller report")};
const Text CannotWrite{QStringLiteral("无法写入 %1"), QStringLiteral("cannot write %1")};
// The header row of the band table. Its order must match the cells that WriteReport adds for each
// band, and its length sets the column width.
const core::Bilingual<QStringList> BandColumns{{"段", "频率", "增益", "Q", "直通"},
                                               {"band", "frequency", "gain", "Q", "bypass"}};
const Text BypassSuffix{QStringLiteral(" 直通"), QStringLiteral(" bypass")};
const Text OtherParameters{QStringLiteral("其他参数"), QStringLiteral("Other parameters")};

QString Q(const std::string& s) { return QString::fromStdString(s); }

constexpr float ChartTopDb = 24.0f;
constexpr float ChartBottomDb = -24.0f;
// Points 1 to 4 of a curve are not drawn, and a marker left of this x counts as absent.
constexpr int ChartFirstX = 5;

// The chart of one equaliser: grid, the curve(s) and the band markers with their numbers.
void DrawCurves(QPainter& p, const QRectF& area, const eq::EqCurves& curves, bool english) {
  // x 5 falls on the left edge of the area and AxisSpan on the right edge.
  const auto px = [&](double x) { return area.left() + (x - ChartFirstX) / (eq::AxisSpan - ChartFirstX) * area.width(); };
  const auto py = [&](double db) {
    // Clamped so that a curve beyond 24 dB either way runs along the frame and does not leave it.
    db = std::clamp(db, static_cast<double>(ChartBottomDb), static_cast<double>(ChartTopDb));
    // The page's y grows downwards, so the distance is measured from the top value: 12 dB gives
    // (24 - 12) / 48, a quarter of the height.
    return area.top() + (ChartTopDb - db) / (ChartTopDb - ChartBottomDb) * area.height();
  };
  // Font, pens and brush are changed below; the matching restore gives the caller's settings back.
  p.save();
  p.setPen(QPen(QColor(200, 200, 200), 0));
  QFont small = p.font();
  small.setPointSizeF(6.5);
  p.setFont(small);
  for (const int hz : {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000}) {
    const double x = px(eq::FreqToX(hz));
    p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    p.setPen(Qt::darkGray);
    // The box is 60 wide and starts 30 left of the line, so the centred label sits under its line.
    p.drawText(QRectF(x - 30, area.bottom() + 2, 60, 14), Qt::AlignHCenter | Qt::AlignTop,
               hz >= 1000 ? QStringLiteral("%1k").arg(hz / 1000) : QString::number(hz));
    // The label changed the pen, so the grid colour is set again for the next line.
    p.setPen(QPen(QColor(200, 200, 200), 0));
  }
  for (int db = -24; db <= 24; db += 6) {
    const double y = py(db);
    p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    p.setPen(Qt::darkGray);
    p.drawText(QRectF(area.left() - 44, y - 7, 40, 14), Qt::AlignRight | Qt::AlignVCenter,
               QStringLiteral("%1dB").arg(db > 0 ? QStringLiteral("+%1").arg(db) : QString::number(db)));
    p.setPen(QPen(QColor(200, 200, 200), 0));
  }
  p.setPen(QPen(Qt::black, 0));
  p.drawRect(area);
  // Draws one curve as a single path, so the joints between its 2 point wide segments stay closed.
  // ys counts from 0 and x from 1, hence the x - 1.
  const auto curve = [&](const std::array<float, eq::CurvePoints>& ys, const QColor& colour) {
    QPainterPath path;
    for (int x = ChartFirstX; x <= eq::CurvePoints; ++x) {
      const QPointF at(px(x), py(ys[static_cast<std::size_t>(x - 1)]));
      if (x == ChartFirstX) path.moveTo(at);
      else path.lineTo(at);
    }
    p.setPen(QPen(colour, 2));
    p.drawPath(path);
  };
  curve(curves.first, QColor(0, 90, 200));
  if (curves.hasSecond) curve(curves.second, QColor(0, 150, 60));
  p.setPen(QPen(Qt::red, 0));
  for (int i = 0; i < eq::MaxEqBands; ++i) {
    const eq::MarkerPoint& m = curves.markers[static_cast<std::size_t>(i)];
    if (m.x < ChartFirstX) continue;  // parked: no band
    // py clamps markers too, so a band with a gain outside the chart keeps its dot on the frame.
    const QPointF at(px(m.x), py(m.y));
    p.setBrush(Qt::red);
    p.drawEllipse(at, 2.5, 2.5);
    // The number's box ends 4 above the centre and the dot reaches 2.5, so the two do not touch.
    p.drawText(QRectF(at.x() - 12, at.y() - 16, 24, 12), Qt::AlignCenter, QString::number(i + 1));
  }
  p.setPen(Qt::darkGray);
  p.drawText(QRectF(area.left(), area.top() + 2, area.width() - 4, 14), Qt::AlignRight,
             ChartAxes.In(english));
  p.restore();
}

// Places blocks from top to bottom in points, with y_ as the top of the next one. Only Page starts
// a new page; the other blocks draw at y_ and do not check whether they still fit. The PDF writer
// and the options are held by reference and must outlive the object.
class Writer {
 public:
  Writer(QPdfWriter& pdf, const ReportOptions& options) : pdf_(pdf), p_(&pdf), options_(options) {
    QFont font = p_.font();
    font.setPointSizeF(8);
    p_.setFont(font);
  }

  // The constructor's initialiser starts the painter on the PDF; if that failed, for example
  // because the file could not be opened, the painter is inactive.
  bool Ok() const { return p_.isActive(); }

  void Page(const QString& title) {
    // Starting the painter already provides the first page, so a new one is asked for from the
    // second call on. After the increment pages_ is the number printed below.
    if (pages_++ > 0) pdf_.newPage();
    y_ = 0;
    const double w = Width();
    QFont bold = p_.font();
    bold.setBold(true);
    bold.setPointSizeF(13);
    p_.save();
    p_.setFont(bold);
    p_.drawText(QRectF(0, 0, w, 26), Qt::AlignLeft | Qt::AlignVCenter, title);
    p_.restore();
    QString line = PageHeader.In(options_.english);
    if (!options_.venue.isEmpty()) line += QStringLiteral(" · ") + options_.venue;
    if (!options_.source.isEmpty()) line += QStringLiteral(" · ") + options_.source;
    line += QStringLiteral(" · ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The total is the constant 1 + 6 + 6 + 8 = 21, not a count, so it has to be changed along
    // with the number of Page calls in WriteReport.
    line += QStringLiteral(" · %1 %2/%3").arg(PageWord.In(options_.english))
                .arg(pages_).arg(ReportPages);
    p_.setPen(Qt::darkGray);
    p_.drawText(QRectF(0, 26, w, 14), Qt::AlignLeft | Qt::AlignVCenter, line);
    p_.setPen(Qt::black);
    // 26 for the title, 14 for the line under it and a gap of 8.
    y_ = 48;
  }

  void Chart(const eq::EqCurves& curves) {
    // The left 48 hold the decibel labels, which start 44 left of the frame; 56 is that plus 8 at
    // the right.
    const QRectF area(48, y_, Width() - 56, 190);
    DrawCurves(p_, area, curves, options_.english);
    // The frequency labels reach 16 below the frame, which leaves a gap of 8 before the next
    // block.
    y_ += 190 + 24;
  }

  // Rows of cells, the first row bold; columns of equal width.
  void Table(const std::vector<QStringList>& rows) {
    // The first row is read for the number of columns below, which needs at least one row.
    if (rows.empty()) return;
    const double w = Width();
    const double rowHeight = 12;
    const double column = w / static_cast<double>(rows.front().size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
      QFont f = p_.font();
      f.setBold(r == 0);
      p_.save();
      p_.setFont(f);
      for (int c = 0; c < rows[r].size(); ++c)
        p_.drawText(QRectF(c * column, y_, column - 4, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, rows[r][c]);
      p_.restore();
      y_ += rowHeight;
    }
    y_ += 8;
  }

  // Name and value pairs in two columns.
  void Pairs(const std::vector<std::pair<QString, QString>>& pairs) {
    const double w = Width() / 2;
    const double rowHeight = 12;
    // Rounded up, so with an odd count the left column takes the extra pair: 7 pairs become 4 and
    // 3. Pairs run down the left column first, then down the right.
    const std::size_t half = (pairs.size() + 1) / 2;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
      const double x = i < half ? 0 : w;
      const double y = y_ + static_cast<double>(i < half ? i : i - half) * rowHeight;
      p_.drawText(QRectF(x, y, w * 0.62, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, pairs[i].first);
      p_.drawText(QRectF(x + w * 0.62, y, w * 0.38 - 6, rowHeight), Qt::AlignLeft | Qt::AlignVCenter, pairs[i].second);
    }
    // The left column is never the shorter one, so its length sets where the next block starts.
    y_ += static_cast<double>(half) * rowHeight + 8;
  }

  void Heading(const QString& text) {
    QFont f = p_.font();
    f.setBold(true);
    p_.save();
    p_.setFont(f);
    p_.drawText(QRectF(0, y_, Width(), 14), Qt::AlignLeft | Qt::AlignVCenter, text);
    p_.restore();
    y_ += 16;
  }

  // Ends the painter explicitly, because the result would be lost if this were left to its
  // destructor. Nothing can be drawn afterwards.
  bool End() { return p_.end(); }

 private:
  // The viewport is in device pixels and this turns it into points; at the 72 dpi that WriteReport
  // sets, the divisor is 1.
  double Width() const { return p_.viewport().width() / (pdf_.resolution() / 72.0); }

  QPdfWriter& pdf_;
  QPainter p_;
  const ReportOptions& options_;
  int pages_ = 0;
  double y_ = 0;
};

QString Shown(const core::ParamDef& def, std::int32_t v) { return Q(core::ChangeValueText(def, v)); }

}  // namespace

// Can fail at two points, when the painter cannot start and when the document cannot be finished;
// the drawing in between reports nothing.
QString WriteReport(const core::ParamImage& image, const QString& file, const ReportOptions& options) {
  const bool en = options.english;
  QPdfWriter pdf(file);
  pdf.setPageSize(QPageSize(QPageSize::A4));
  pdf.setPageMargins(QMarginsF(16, 14, 16, 14), QPageLayout::Millimeter);
  pdf.setTitle(DocumentTitle.In(en));
  pdf.setCreator(QStringLiteral("Audio Effect Controller"));
  // Points as the painter's unit: the layout below is in points.
  pdf.setResolution(72);
  // The painter starts here, so page size, margins and resolution are set beforehand for the first
  // page and the painter's units to follow them.
  Writer w(pdf, options);
  if (!w.Ok()) return CannotWrite.In(en).arg(file);

  // The system block.
  w.Page(Q(core::PlaceName(core::SystemGroup, 0, en)));
  std::vector<std::pair<QString, QString>> system;
  for (const core::ParamDef& def : core::Catalogue())
    if (def.group() == core::SystemGroup)
      system.emplace_back(Q(core::ParamName(def, en)), Shown(def, image.Cell(0, 0, def.offset())));
  w.Pairs(system);

  eq::EqCurveCalculator calculator;
  for (int group = core::MusicGroup; group <= core::EffectGroup; ++group) {
    // Relies on music, microphone and effect being groups 1 to 3 in a row, which gives equalisers
    // 0 to 2.
    const int eq = group - 1;
    // HighestMode is itself a valid mode, hence the <=: a value of 5 gives 6 pages.
    for (int mode = 0; mode <= core::HighestMode[static_cast<std::size_t>(group)]; ++mode) {
      w.Page(Q(core::PlaceName(group, mode, en)));
      // One calculator serves all modes; the curves are drawn at once and not used after the next
      // Compute.
      const eq::EqCurves& curves = calculator.Compute(image, eq, mode, eq::CurveStateFromImage(image, eq, mode));
      w.Chart(curves);

      std::vector<QStringList> bands{BandColumns.In(en)};
      for (const core::EqBand& b : core::EqBands(eq)) {
        // Only the low byte of a band's address is the offset within the mode, and group and mode
        // are given separately: 0x0123 would read offset 0x23, which is 35.
        const auto cell = [&](std::uint16_t address) { return image.Cell(group, mode, address & 0xFF); };
        bands.push_back({Q(b.bypassCaption), Q(core::EqFreqText(cell(b.freq))), Q(core::Level(cell(b.gain))),
                         Q(core::EqQText(cell(b.q))), cell(b.bypass) != 0 ? QStringLiteral("ON") : QStringLiteral("OFF")});
      }
      std::vector<std::pair<QString, QString>> others;
      for (const core::ParamDef& def : core::Catalogue()) {
        // Parameters that belong to a band are already in the table, so only those with band 0 are
        // listed here.
        if (def.group() != group || def.band != 0) continue;
        QString name = Q(core::ParamName(def, en));
        // The section name is looked up with the mode, so a bypass flag is listed under the name
        // its equaliser has in this mode.
        if (def.kind == core::Kind::EqBypass)
          name = Q(core::EqSectionOf(def, mode)) + BypassSuffix.In(en);
        others.emplace_back(name, Shown(def, image.Cell(group, mode, def.offset())));
      }
      // The effect equaliser has two blocks whose names depend on the mode, so its heading names
      // both; the other two have a fixed caption.
      if (eq == 2) {
        const core::EffectBlockNaming naming = core::EffectBlockNames(mode);
        w.Heading(QStringLiteral("%1 (A-1…A-5), %2 (B-1…B-5)").arg(naming.captionA, naming.captionB));
      } else {
        w.Heading(Q(core::EqCaption[static_cast<std::size_t>(eq)]));
      }
      w.Table(bands);
      w.Heading(OtherParameters.In(en));
      w.Pairs(others);
    }
  }
  // A problem that shows only when the PDF is completed, such as a full disk, would be missed
  // without this check.
  if (!w.End()) return CannotWrite.In(en).arg(file);
  return {};
}

}  // namespace report
