// The chart's texts stay readable: band numbers, "HPF" and the bypass captions never cover one
// another or a marker, in the crowded places the default bands and a bypass give.
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <cmath>

#include "ParameterWindowFixture.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/widgets/KeyScale.h"

namespace {

using testing_support::ParameterWindowTest;

// Measures the parameter window's chart, key scale and colours to see that its texts can be read.
// The scene tests select a channel page, click bypass where asked, then collect label and marker
// rectangles in chart pixels and check them for overlaps. The key scale test compares font sizes
// and the gaps between marks. The contrast test takes tab colours from a grabbed image and the
// others from palettes and chart series, and puts them all through the same contrast formula.
struct Scene {
  const char* name;
  int page;
  int bypassClicks;  // on "EQ Bypass" (and on the second block's for the effect)
};

class ChartLabels : public ParameterWindowTest, public ::testing::WithParamInterface<Scene> {};

TEST_P(ChartLabels, NoLabelCoversAnotherOrAMarker) {
  const Scene scene = GetParam();
  window->ChannelTabs()->setCurrentIndex(scene.page);
  for (int i = 0; i < scene.bypassClicks; ++i) {
    window->EqBypassButton()->click();
    // The effect page has two equaliser blocks with a bypass button each; both are clicked so that
    // both captions compete for room.
    if (scene.page == 2) window->EqBypassButtonB()->click();
  }
  ui::ChartWidget& chart = *window->Chart();
  const QRectF inside(QPointF(0, 0), QSizeF(chart.size()));
  // Both lists hold pixel rectangles relative to the chart's top left corner, so they can be
  // compared directly.
  std::vector<std::pair<QString, QRectF>> texts, dots;
  for (const char* name : {"MusicSeries2", "Series1"}) {
    ui::ChartSeries& series = *chart.Series(name);
    for (int i = 0; i < series.Count(); ++i) {
      const QPointF at(chart.XPixel(series.X(i)), chart.YPixel(series.Y(i)));
      // Skips the point's label along with its marker, so a parked point cannot fail the test for
      // leaving the chart.
      if (!inside.contains(at)) continue;  // parked out of sight
      // A square of 7 pixels centred on the point: a marker at (100, 50) covers 96.5 to 103.5
      // across and 46.5 to 53.5 down.
      if (series.Pointer() == ui::PointerStyle::Circle)
        dots.emplace_back("marker " + series.Label(i), QRectF(at - QPointF(3.5, 3.5), QSizeF(7, 7)));
      const QRectF rect = chart.LabelRect(series, i);
      if (!rect.isEmpty()) texts.emplace_back(series.Label(i), rect);
    }
  }
  // Without enough labels the overlap checks below would pass with nothing to compare.
  ASSERT_GE(texts.size(), 10u);
  if (scene.bypassClicks) {
    const bool caption =
        std::any_of(texts.begin(), texts.end(), [](const auto& t) { return t.first.contains("BYPASS"); });
    EXPECT_TRUE(caption) << scene.name;
  }
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_TRUE(inside.contains(texts[i].second))
        << scene.name << ": " << texts[i].first.toStdString() << " leaves the chart";
    // Starting at i + 1 tests each pair once and no label against itself. Rectangles that merely
    // share an edge do not intersect.
    for (std::size_t j = i + 1; j < texts.size(); ++j)
      EXPECT_FALSE(texts[i].second.intersects(texts[j].second)) << scene.name << ": \"" << texts[i].first.toStdString()
                                                                << "\" over \"" << texts[j].first.toStdString() << "\"";
    // A label is tested against its own marker too.
    for (const auto& [dot, rect] : dots)
      EXPECT_FALSE(texts[i].second.intersects(rect))
          << scene.name << ": \"" << texts[i].first.toStdString() << "\" over " << dot.toStdString();
  }
}

// Scene names contain spaces, which test names may not, so the index names them: Scene0 to Scene5.
INSTANTIATE_TEST_SUITE_P(CrowdedCharts, ChartLabels,
                         ::testing::Values(Scene{"music", 0, 0}, Scene{"microphone", 1, 0}, Scene{"effect", 2, 0},
                                           Scene{"music bypassed", 0, 1}, Scene{"microphone bypassed", 1, 1},
                                           Scene{"effect both blocks bypassed", 2, 1}),
                         [](const auto& info) { return "Scene" + std::to_string(info.index); });

TEST_F(ParameterWindowTest, KeyScaleMarksAreAsLargeAsTheWindowsSmallestText) {
  // If no other widget had a pixel size, 1000 would remain and the comparison would fail rather
  // than pass unnoticed. Fonts sized in points report -1 and are left out.
  int smallest = 1000;
  for (QWidget* w : window->findChildren<QWidget*>())
    if (w != window->KeyScaleBar() && w->font().pixelSize() > 0) smallest = std::min(smallest, w->font().pixelSize());
  EXPECT_GE(window->KeyScaleBar()->font().pixelSize(), smallest);
  // And the eleven marks still stand apart.
  const QFontMetrics metrics(window->KeyScaleBar()->font());
  const QStringList marks = ui::KeyScale::Marks();
  // Marks are taken as centred on MarkX, so half a width is added on the left one and subtracted
  // on the right. Marks 12 and 10 pixels wide at 20 and 40 would end at 26 and begin at 35. Equal
  // edges already fail.
  for (int i = 1; i < marks.size(); ++i)
    EXPECT_LT(window->KeyScaleBar()->MarkX(i - 1) + metrics.horizontalAdvance(marks[i - 1]) / 2.0,
              window->KeyScaleBar()->MarkX(i) - metrics.horizontalAdvance(marks[i]) / 2.0)
        << marks[i - 1].toStdString() << " touches " << marks[i].toStdString();
}

}  // namespace

namespace {

// WCAG 2 contrast ratio of two colours.
double Luminance(const QColor& c) {
  // Undoes the sRGB curve, linear near black and a power above it, because the weights below apply
  // to linear light. Black gives 0 and white 1.
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}
double Contrast(const QColor& a, const QColor& b) {
  // The lighter colour goes on top, so the order of arguments does not matter. White on black
  // gives 1.05 / 0.05 = 21, equal colours give 1.
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast between a tab's face (its corner) and any pixel of its text.
double TabTextContrast(const QImage& bar, const QRect& tab) {
  const QColor face = bar.pixelColor(tab.left() + 3, tab.top() + 3);
  // 1 is the lowest ratio possible; a tab too small to scan keeps it and fails.
  double best = 1;
  // Stays clear of the tab's edges, whose border could contrast more than the text. The maximum
  // counts because smoothed glyph edges blend into the face and would lower an average.
  for (int y = tab.top() + 4; y < tab.bottom() - 3; ++y)
    for (int x = tab.left() + 4; x < tab.right() - 3; ++x) best = std::max(best, Contrast(bar.pixelColor(x, y), face));
  return best;
}

TEST_F(ParameterWindowTest, EveryTextStandsOutAtLeastFourAndAHalfToOne) {
  window->show();
  QTabBar* bar = window->ChannelTabs()->tabBar();
  const QImage tabs = bar->grab().toImage();
  for (int i = 0; i < bar->count(); ++i)
    EXPECT_GE(TabTextContrast(tabs, bar->tabRect(i)), 4.5)
        << "tab " << i << (i == bar->currentIndex() ? " (shown)" : "");

  struct Pair {
    std::string what;
    QColor text, ground;
  };
  std::vector<Pair> pairs;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    // Climbs to the widget whose background lies behind the label: the first that fills its own, a
    // direct child of a tab widget, or the top window.
    QWidget* ground = label->parentWidget();
    while (ground->parentWidget() && !ground->autoFillBackground() &&
           !qobject_cast<QTabWidget*>(ground->parentWidget()))
      ground = ground->parentWidget();
    pairs.push_back({"label " + label->text().toStdString(), label->palette().color(QPalette::WindowText),
                     ground->palette().color(QPalette::Window)});
  }
  for (ui::ColorButton* button : window->findChildren<ui::ColorButton*>())
    pairs.push_back({"button " + button->objectName().toStdString(), button->palette().color(QPalette::ButtonText),
                     button->palette().color(QPalette::Button)});
  for (QLineEdit* edit : window->findChildren<QLineEdit*>())
    pairs.push_back({"edit " + edit->objectName().toStdString(), edit->palette().color(QPalette::Text),
                     edit->palette().color(QPalette::Base)});
  const ui::ChartWidget& chart = *window->Chart();
  pairs.push_back({"gain axis", chart.AxisLabelColor(), Qt::black});
  // Point series carry the labels checked here; their colour is held against black, as is that of
  // the gain axis.
  for (int i = 0; i < chart.SeriesCount(); ++i)
    if (chart.SeriesAt(i).Kind() == ui::SeriesKind::Points)
      pairs.push_back({"chart " + chart.SeriesAt(i).Name().toStdString(), chart.SeriesAt(i).LabelColor(), Qt::black});
  // Guards against a search that finds few widgets and so proves little.
  ASSERT_GT(pairs.size(), 100u);
  // 4.5 is the WCAG AA minimum for text of normal size.
  for (const Pair& p : pairs)
    EXPECT_GE(Contrast(p.text, p.ground), 4.5)
        << p.what << ": " << p.text.name().toStdString() << " on " << p.ground.name().toStdString();
}

}  // namespace
