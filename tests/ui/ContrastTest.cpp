// Contrast measured on rendered pixels: the focus ring of every kind of control against the same
// pixels without the focus (WCAG 2.4.13's measure), and each response curve on the chart's ground.
#include <QDir>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <cmath>

#include "ParameterWindowFixture.h"
#include "ui/widgets/ChartWidget.h"

namespace {

using testing_support::ParameterWindowTest;

double Linear(int channel) {
  const double c = channel / 255.0;
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double Luminance(QRgb p) { return 0.2126 * Linear(qRed(p)) + 0.7152 * Linear(qGreen(p)) + 0.0722 * Linear(qBlue(p)); }
double Contrast(QRgb a, QRgb b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

class FocusRing : public ParameterWindowTest {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    ShowActive();
  }
  QImage Look(QWidget* w) {
    QApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  }
  // Pixels of `area` that change by at least 3 : 1 when `w` takes the focus from `parking`.
  int StrongChanges(QWidget* w, QWidget* parking, const QRect& area) {
    parking->setFocus(Qt::TabFocusReason);
    const QImage without = Look(w);
    w->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(w->hasFocus() || w->isAncestorOf(QApplication::focusWidget())) << w->objectName().toStdString();
    const QImage with = Look(w);
    int strong = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
      for (int x = area.left(); x <= area.right(); ++x) strong += Contrast(with.pixel(x, y), without.pixel(x, y)) >= 3.0;
    return strong;
  }
  // The area of a two-pixel perimeter of the control: what the ring must at least cover.
  static int Perimeter(const QRect& r) { return r.width() * r.height() - (r.width() - 4) * (r.height() - 4); }
};

TEST_F(FocusRing, EveryKindOfControlChangesByThreeToOneOverATwoPixelPerimeter) {
  const struct {
    const char* control;
    int page;
    const char* what;
  } cases[] = {
      {"UpDown42", 0, "stepper"},
      {"RzTrackBar3", 0, "band gain slider (vertical)"},
      {"LRTrackBar", 0, "balance slider"},
      {"MusicVolBar", 0, "volume slider in the tab row"},
      {"RzEdit3", 0, "value edit"},
      {"CheckBox13", 0, "band bypass box"},
      {"RzRadioButton1", 0, "input radio button"},
      {"RzButton3", 0, "phase button, lime"},
      {"RzButton22", 0, "equaliser bypass button"},
      {"RzButton7", 0, "EQ Reset"},
      {"RzButton20", 3, "OFF of a pair, lime"},
      {"RzButton21", 3, "ON of a pair, gray"},
      {"RzButton13", 3, "Connect"},
      {"RzComboBox1", 3, "port list"},
      {"RzComboBox2", 3, "baud rate, editable"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    window->ChannelTabs()->setCurrentIndex(c.page);
    QWidget* w = W<QWidget>(c.control);
    ASSERT_TRUE(w && w->isVisible());
    QWidget* parking = c.page == 3 ? W<QWidget>("UpDown44") : W<QWidget>("UpDown43");
    const int strong = StrongChanges(w, parking, w->rect());
    EXPECT_GE(strong, Perimeter(w->rect())) << c.control << " " << w->width() << "x" << w->height();
  }
  // A phase button shown gray ("-").
  window->ChannelTabs()->setCurrentIndex(0);
  auto* phase = W<QAbstractButton>("RzButton4");
  phase->click();
  EXPECT_GE(StrongChanges(phase, W<QWidget>("UpDown43"), phase->rect()), Perimeter(phase->rect())) << "gray phase";
  // The tab row: the ring goes round the current tab.
  QTabBar* tabs = window->ChannelTabs()->tabBar();
  const QRect tab = tabs->tabRect(tabs->currentIndex());
  EXPECT_GE(StrongChanges(tabs, W<QWidget>("UpDown43"), tab), Perimeter(tab)) << "tab row";
}

// The curves of all three equalisers, the effect's two, on the chart's black ground: the median of
// each curve's pixels against the same pixels with the curve drawn in the ground's colour.
TEST_F(ParameterWindowTest, EveryCurveStandsThreeToOneOnTheChartsGround) {
  window->show();
  // Curves apart from each other: music band 3 at +6 dB, ECHO-A band 2 at -6 dB, ECHO-B band 8 at +9 dB.
  for (const auto& [address, value] : {std::pair{0x0106, 180}, {0x0303, 60}, {0x0315, 210}})
    image[params.CellOf(static_cast<std::uint16_t>(address))] = value;
  for (int eq : {0, 2}) {
    window->ChannelTabs()->setCurrentIndex(eq);
    window->DrawEqCurves(eq);
    for (const char* name : {"MusicSeries1", "MusicSeries12"}) {
      ui::ChartSeries* curve = window->Chart()->Series(name);
      ASSERT_NE(curve, nullptr);
      if (curve->Count() == 0) continue;
      SCOPED_TRACE(std::string(name) + " eq " + std::to_string(eq));
      QApplication::processEvents();
      const QImage drawn = window->Chart()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      const QColor colour = curve->Color();
      curve->SetColor(Qt::black);
      QApplication::processEvents();
      const QImage ground = window->Chart()->grab().toImage().convertToFormat(QImage::Format_RGB32);
      curve->SetColor(colour);
      std::vector<double> ratios;
      for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
          if (drawn.pixel(x, y) != ground.pixel(x, y)) ratios.push_back(Contrast(drawn.pixel(x, y), ground.pixel(x, y)));
      ASSERT_GT(ratios.size(), 200u);
      std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
      EXPECT_GE(ratios[ratios.size() / 2], 3.0) << colour.name().toStdString();
    }
  }
}

// Not a check: each kind of control with the focus, cut from the window with its surroundings and
// drawn at twice the size, for the README. Run with AEC_SCREENSHOT_DIR set and
// --gtest_also_run_disabled_tests.
TEST_F(FocusRing, DISABLED_WriteFocusRingScreenshot) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  const struct {
    const char* control;
    int page;
    const char* label;
  } kinds[] = {
      {"RzPageControl1", 0, "page tabs"}, {"UpDown42", 0, "stepper"},       {"RzEdit3", 0, "value edit"},
      {"RzTrackBar3", 0, "gain slider"},  {"LRTrackBar", 0, "slider"},      {"CheckBox13", 0, "bypass box"},
      {"RzRadioButton1", 0, "input"},     {"RzButton3", 0, "phase, lime"},  {"RzButton22", 0, "EQ Bypass"},
      {"RzButton20", 3, "OFF/ON, lime"},  {"RzButton21", 3, "OFF/ON, gray"}, {"RzComboBox1", 3, "port list"},
  };
  constexpr int Margin = 8, Scale = 2, CellWidth = 260, CellHeight = 180, Columns = 4;
  QImage sheet(Columns * CellWidth, 3 * CellHeight, QImage::Format_RGB32);
  sheet.fill(Qt::white);
  QPainter painter(&sheet);
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    window->ChannelTabs()->setCurrentIndex(kinds[i].page);
    QWidget* w = W<QWidget>(kinds[i].control);
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) w = tabs->tabBar();
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    QRect area(w->mapTo(window.get(), QPoint(0, 0)), w->size());
    if (auto* tabs = qobject_cast<QTabBar*>(w)) area = QRect(area.topLeft(), QSize(2 * tabs->tabRect(0).width(), area.height()));
    area = area.adjusted(-Margin, -Margin, Margin, Margin).intersected(window->rect());
    area.setWidth(std::min(area.width(), (CellWidth - 10) / Scale));
    area.setHeight(std::min(area.height(), (CellHeight - 30) / Scale));
    const QImage crop = window->grab(area).toImage();
    const QPoint cell(int(i % Columns) * CellWidth, int(i / Columns) * CellHeight);
    painter.drawImage(QRect(cell + QPoint(5, 5), crop.size() * Scale), crop);
    painter.setPen(Qt::black);
    painter.drawText(QRect(cell.x() + 5, cell.y() + CellHeight - 24, CellWidth - 10, 20), Qt::AlignLeft, kinds[i].label);
  }
  painter.end();
  EXPECT_TRUE(sheet.save(QDir(dir).filePath("focus-ring.png")));
}

}  // namespace
