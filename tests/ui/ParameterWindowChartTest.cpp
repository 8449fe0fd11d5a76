// The parameter window's chart: what it shows of the equalisers, and editing bands by dragging
// markers with synthetic mouse events and stepping values with the wheel.
#include <QDir>
#include <QImage>
#include <QMdiArea>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QWheelEvent>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "ParameterWindowFixture.h"
#include "ProgramFixture.h"
#include "ScriptedDialogs.h"  // prints QString values in failures
#include "eq/EqResponse.h"
#include "ui/widgets/ChartWidget.h"
#include "ui/windows/BandValues.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"

namespace {

using testing_support::ParameterWindowTest;

// One wheel event over a widget, at its middle unless told, as the system delivers it: what
// the widget leaves goes on to the widgets around it. True when some widget took it.
bool Notch(QWidget* over, int delta, std::optional<QPointF> at = std::nullopt) {
  const QPointF pos = at.value_or(QPointF(over->width() / 2.0, over->height() / 2.0));
  QWheelEvent event(pos, over->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QSpontaneKeyEvent::setSpontaneous(&event);
  qApp->notify(over, &event);  // as QTest delivers keys: sendEvent would make it not spontaneous
  return event.isAccepted();
}

class ChartEdit : public ParameterWindowTest {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    GoOnline();
  }

  ui::ChartWidget& Chart() { return *window->Chart(); }
  ui::ChartSeries& Series(const char* name) {
    ui::ChartSeries* s = Chart().Series(name);
    EXPECT_NE(s, nullptr) << name;
    return *s;
  }
  ui::ChartSeries& Markers() { return Series("MusicSeries2"); }

  QPointF Pixel(double x, double y) { return {Chart().XPixel(x), Chart().YPixel(y)}; }
  QPointF MarkerPixel(int index) { return Pixel(Markers().X(index), Markers().Y(index)); }

  void Mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, pos, Chart().mapToGlobal(pos), button, held, Qt::NoModifier);
    QApplication::sendEvent(&Chart(), &event);
  }
  void Press(QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonPress, pos, button, button);
  }
  void Move(QPointF pos, Qt::MouseButtons held = Qt::LeftButton) { Mouse(QEvent::MouseMove, pos, Qt::NoButton, held); }
  void Release(QPointF pos, Qt::MouseButton button = Qt::LeftButton) {
    Mouse(QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
  }

  // Turns the wheel over a control of the window, at its middle unless told; true when the
  // window used the turn.
  bool Wheel(QWidget* over, int delta, std::optional<QPointF> at = std::nullopt) { return Notch(over, delta, at); }
  // A place on the chart far from every marker and label.
  QPointF Empty() { return Pixel(240, 15); }

  void ShowPage(int page) {
    window->ChannelTabs()->setCurrentIndex(page);
    curveUpdates.clear();
  }

  static std::vector<Frame> Only(const std::vector<Frame>& frames, int address) {
    std::vector<Frame> kept;
    for (const Frame& f : frames)
      if (f.first == address) kept.push_back(f);
    return kept;
  }
};

// --- What the chart shows ------------------------------------------------------------------------

class ChartAtStartUp : public testing_support::ProgramFixture {};

TEST_F(ChartAtStartUp, GridCurvesAndCaptionsAreInPlaceAndTheBandLabelsBlank) {
  Start();
  ui::ChartWidget& chart = *program->parameterWindow()->Chart();
  EXPECT_EQ(chart.Series("Series7")->Count(), 57);
  EXPECT_EQ(chart.Series("MusicSeries1")->Count(), 256);
  ui::ChartSeries& labels = *chart.Series("Series2");
  ASSERT_EQ(labels.Count(), 2);
  EXPECT_EQ(labels.Label(0), " ");  // the placeholders "Fre" and "Gain" are gone
  EXPECT_EQ(labels.Label(1), " ");
  ui::ChartSeries& captions = *chart.Series("Series1");
  ASSERT_EQ(captions.Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(captions.Label(i), " ") << i;  // nothing is bypassed
}

// On a screen smaller than the window, a notch off the controls scrolls the area that holds
// it; over a control it is the control's, and the area stays.
TEST_F(ChartAtStartUp, OnASmallScreenTheWheelOffTheControlsScrollsThePanel) {
  Start();
  frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
  frame().ShowWindow(core::ChildWindow::Parameter);
  frame().resize(900, 500);
  QApplication::processEvents();
  QScrollBar* bar = frame().childArea->verticalScrollBar();
  ASSERT_TRUE(QTest::qWaitFor([bar] { return bar->maximum() > 0; }, 5000)) << "the area does not scroll";
  bar->setValue(100);
  ui::ParameterWindow& window = *program->parameterWindow();
  auto* threshold = window.Control<ui::TrackBar>("RzTrackBar40");
  const int position = threshold->value();
  Notch(threshold, 120);
  EXPECT_EQ(bar->value(), 100);
  EXPECT_EQ(threshold->value(), position + 1);
  Notch(window.Control("RzGroupBox6"), -120);
  EXPECT_GT(bar->value(), 100);
}

TEST_F(ChartEdit, TheChartOnTheWindowHasItsGridOnceWithLimeDecadeLines) {
  EXPECT_EQ(window->Chart()->objectName(), "Chart2");
  EXPECT_EQ(window->Chart()->geometry(), QRect(0, 305, 1032, 260));
  EXPECT_EQ(Series("Series7").Count(), 57);
  window->OnFirstShow();  // a second showing must not add the grid again
  EXPECT_EQ(Series("Series7").Count(), 57);
  EXPECT_EQ(Series("Series8").Count(), 10);

  QImage image(Chart().size(), QImage::Format_RGB32);
  Chart().render(&image);
  const int y = static_cast<int>(Chart().YPixel(-15));  // below the curve, between grid rows
  for (double x : {75.0, 151.0, 226.0})
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(std::lround(Chart().XPixel(x))), y)), QColor(0, 255, 0)) << x;
  for (double x : {53.0, 98.0, 173.0})
    EXPECT_EQ(QColor(image.pixel(static_cast<int>(std::lround(Chart().XPixel(x))), y)), QColor(0, 128, 0)) << x;
}

TEST_F(ChartEdit, CurvesAndMarkersFollowTheStoredBands) {
  // Music band 7 at 1000 Hz, Q 1.0, +12 dB: the reference response of the band model.
  window->Control<ui::TrackBar>("RzTrackBar9")->setValue(240);
  ui::ChartSeries& curve = Series("MusicSeries1");
  ASSERT_EQ(curve.Count(), 256);
  EXPECT_EQ(curve.X(0), 1);
  EXPECT_NEAR(curve.Y(150), 12.0, 0.05);  // x = 151
  EXPECT_NEAR(curve.Y(99), 2.6, 0.05);    // x = 100
  EXPECT_NEAR(curve.Y(199), 2.0, 0.05);   // x = 200
  EXPECT_EQ(Series("MusicSeries12").Count(), 0);
  EXPECT_EQ(Markers().X(6), 151);
  EXPECT_EQ(Markers().Y(6), 12);
  EXPECT_EQ(Markers().X(10), eq::ParkedX);  // music has ten bands
  EXPECT_EQ(Markers().X(15), 23);           // high-pass off at 20 Hz
  EXPECT_EQ(Markers().Y(15), 0);

  ShowPage(2);  // the effect: two block curves, no high-pass
  EXPECT_EQ(Series("MusicSeries1").Count(), 256);
  EXPECT_EQ(Series("MusicSeries12").Count(), 256);
  EXPECT_EQ(Markers().X(15), eq::ParkedX);
  EXPECT_EQ(Markers().X(5), 143);  // ECHO-B band 1 at 800 Hz
}

TEST_F(ChartEdit, MarkersAreRebuiltForTheShownEqualiser) {
  struct Expect {
    int index;
    const char* label;
    QColor colour;
  };
  const QColor red(255, 0, 0), green(0, 128, 0);
  const Expect atCreation[] = {{0, "1", red}, {5, "6", red}, {14, "15", red}, {15, "HPF", red}};
  const Expect onEffect[] = {{0, "A1", red},    {4, "A5", red},  {5, "B1", green},
                             {9, "B5", green},  {10, "11", green}, {15, "HPF", red}};
  ASSERT_EQ(Markers().Count(), 16);
  for (const Expect& e : atCreation) {
    EXPECT_EQ(Markers().Label(e.index), e.label);
    EXPECT_EQ(Markers().PointColor(e.index), e.colour) << e.index;
  }
  ShowPage(2);
  ASSERT_EQ(Markers().Count(), 16);
  for (const Expect& e : onEffect) {
    EXPECT_EQ(Markers().Label(e.index), e.label);
    EXPECT_EQ(Markers().PointColor(e.index), e.colour) << e.index;
  }
  ShowPage(1);
  EXPECT_EQ(Markers().Label(0), "1");
  EXPECT_EQ(Markers().PointColor(5), red);
}

TEST_F(ChartEdit, BandLabelStandsAboveAPositiveBandAndBelowANegativeOne) {
  struct Case {
    const char* typed;
    const char* second;
    double freqY, secondY;
  };
  auto* edit = window->Control<ui::HintEdit>("RzEdit7");  // music band 7 gain, at 1000 Hz
  ui::ChartSeries& labels = Series("Series2");
  for (const Case& c : {Case{"3.5", "G:3.5dB Q:1.0", 6.9, 9.4}, Case{"0", "G:0.0dB Q:1.0", 3.4, 5.9},
                        Case{"-3.5", "G:-3.5dB Q:1.0", -6.9, -9.3}}) {
    SCOPED_TRACE(c.typed);
    edit->setText(c.typed);
    window->Equaliser().OnValueEditClicked(edit);
    EXPECT_EQ(labels.Label(0), "Fre:1000.0Hz");
    EXPECT_EQ(labels.Label(1), c.second);
    EXPECT_NEAR(labels.X(0), 150.63, 0.005);
    EXPECT_NEAR(labels.Y(0), c.freqY, 1e-5);
    EXPECT_NEAR(labels.Y(1), c.secondY, 1e-5);
  }
  ShowPage(1);  // a page change blanks them
  EXPECT_EQ(labels.Label(0), " ");
  EXPECT_EQ(labels.Label(1), " ");
}

TEST_F(ChartEdit, BypassCaptionsFollowTheShownEqualiser) {
  ui::ChartSeries& captions = Series("Series1");
  ShowPage(2);
  window->EqBypassButton()->click();  // first effect block bypassed
  EXPECT_EQ(captions.Label(1), "ECHO-A BYPASS");
  EXPECT_NEAR(captions.X(1), eq::FreqToX(75), 1e-9);
  EXPECT_EQ(captions.Label(2), " ");
  window->EqBypassButtonB()->click();
  EXPECT_EQ(captions.Label(2), "ECHO-B BYPASS");
  EXPECT_NEAR(captions.X(2), eq::FreqToX(4510), 1e-9);
  EXPECT_EQ(captions.Label(0), " ");

  ShowPage(0);  // music is not bypassed: both block captions go, nothing at 510 Hz
  EXPECT_EQ(captions.Label(0), " ");
  EXPECT_EQ(captions.Label(1), " ");
  EXPECT_EQ(captions.Label(2), " ");
  window->EqBypassButton()->click();
  EXPECT_EQ(captions.Label(0), "EQ BYPASS");
  EXPECT_NEAR(captions.X(0), eq::FreqToX(510), 1e-9);
}

// --- Dragging ------------------------------------------------------------------------------------

TEST_F(ChartEdit, DragValuesAreWholeDecibelsAndLimitedFrequencies) {
  struct Case {
    double in;
    int out;
  };
  // Halves go to the even neighbour.
  for (const Case& c : {Case{2.5, 140}, {3.5, 160}, {-2.5, 100}, {-3.5, 80}, {0.5, 120}, {2.4, 140},
                        {12.6, 240}, {40, 240}, {-12.6, 0}, {-1e300, 0}})
    EXPECT_EQ(ui::DragGainValue(c.in), c.out) << c.in;
  for (const Case& c : {Case{eq::FreqToX(1000.2), 1000}, {eq::FreqToX(1000.5), 1000}, {eq::FreqToX(1001.5), 1002},
                        {0, 20}, {-1e9, 20}, {256, 20000}, {1e9, 20000}})
    EXPECT_EQ(ui::DragFreqValue(c.in, 20, 20000), c.out) << c.in;
}

TEST_F(ChartEdit, PressAndReleaseWithoutMovingSendsAndSelectsNothing) {
  const QPointF marker = MarkerPixel(6);
  const int wheelTarget = window->CurrentWheelTarget();
  Press(marker);
  EXPECT_TRUE(window->Drag().Armed());
  EXPECT_EQ(window->Drag().PickedPoint(), 6);
  Release(marker);
  EXPECT_FALSE(window->Drag().Armed());
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(window->CurrentValueEdit(), window->PlaceholderEdit());
  EXPECT_EQ(window->CurrentWheelTarget(), wheelTarget);
}

TEST_F(ChartEdit, BandDragStoresTheLimitedPositionAndSendsAgainOnRelease) {
  // Music band 7 (index 6): gain at 0x0112, frequency at 0x0114, Q edit "RzEdit27".
  struct Case {
    const char* name;
    double hz;         // mouse x as a frequency
    double gain;       // mouse y in dB; NaN: above the chart's top edge
    bool exact;        // the gain range is panned so that the mouse y is exactly `gain`
    int storedGain;
    int storedFreq;
  };
  const double above = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {"to the top", 1000.2, above, false, 240, 1000},
      {"below -12 dB", 1000.2, -15, false, 0, 1000},
      {"exactly 2.5 dB", 2000.2, 2.5, true, 140, 2000},
      {"exactly 3.5 dB", 2000.2, 3.5, true, 160, 2000},
      {"left of 20 Hz", 12, 6.2, false, 180, 20},
      {"right of 20000 Hz", 25000, -6.2, false, 60, 20000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Chart().SetLeftRange(-24, 18);
    Press(MarkerPixel(6));
    QPointF target = Pixel(eq::FreqToX(c.hz), std::isnan(c.gain) ? 0 : c.gain);
    if (std::isnan(c.gain)) target.setY(Chart().PlotRect().top() - 5);
    if (c.exact) {
      // In the middle of the plot the value is the range's middle, exactly.
      Chart().SetLeftRange(c.gain - 21, c.gain + 21);
      target.setY(Chart().PlotRect().center().y());
      ASSERT_EQ(Chart().YValue(target.y()), c.gain);
    }
    Sent();
    Move(target);
    EXPECT_EQ(Stored(0x0112), c.storedGain);
    EXPECT_EQ(Stored(0x0114), c.storedFreq);
    EXPECT_EQ(Only(Sent(), 0x0114), (std::vector<Frame>{{0x0114, c.storedFreq}}));
    EXPECT_TRUE(window->Drag().PendingBandSend());
    EXPECT_EQ(window->Drag().SelectedBand(), 6);

    // The marker follows the stored values, not the mouse.
    EXPECT_EQ(Markers().X(6), eq::RoundToInt(eq::FreqToX(c.storedFreq)));
    EXPECT_EQ(Markers().Y(6), c.storedGain / 10 - 12);

    pauses.clear();
    std::size_t writesAtPause = 0;
    window->SetHooks({.wait = [&](int ms, std::function<void()> then) {
      pauses.push_back(ms);
      writesAtPause = port.written.size();
      then();
    }});
    Release(target);
    EXPECT_FALSE(window->Drag().PendingBandSend());
    const std::vector<Frame> onRelease = Sent();
    ASSERT_EQ(onRelease.size(), 3u);
    EXPECT_EQ(onRelease[0], Frame(0x0114, c.storedFreq));
    EXPECT_EQ(onRelease[1], Frame(0x0112, c.storedGain));
    EXPECT_EQ(onRelease[2], Frame(0x0113, 10));  // the Q edit applied again
    EXPECT_EQ(pauses, std::vector<int>{20});
    EXPECT_EQ(writesAtPause, 1u);  // between the frequency and the gain
    EXPECT_EQ(window->CurrentValueEdit(), window->Control("RzEdit27"));
    EXPECT_EQ(window->CurrentWheelTarget(), 1);
  }
}

TEST_F(ChartEdit, EachDragStepStoresWholeDecibelsAndComputesTheCurvesOnce) {
  Press(MarkerPixel(3));  // music band 4, gain at 0x0109
  for (double dB = -11.9; dB < 12; dB += 0.3) {
    curveUpdates.clear();
    Move(Pixel(eq::FreqToX(200 + dB), dB));
    EXPECT_EQ(curveUpdates.size(), 1u) << dB;
  }
  Release(Pixel(0, 0));
  const std::vector<Frame> gains = Only(Sent(), 0x0109);
  ASSERT_GT(gains.size(), 20u);
  for (const Frame& f : gains) EXPECT_EQ(f.second % 10, 0) << f.second;

  // The high-pass marker too: one computation per step.
  Press(MarkerPixel(15));
  curveUpdates.clear();
  Move(Pixel(eq::FreqToX(100), 3));
  EXPECT_EQ(curveUpdates.size(), 1u);
  Release(Pixel(eq::FreqToX(100), 3));
}

TEST_F(ChartEdit, HighPassDragSendsItsFrequencyOnlyWhileMovingAndStaysOnTheZeroLine) {
  // A band label shown first: the high-pass drag must leave its second line alone.
  window->Equaliser().OnValueEditClicked(window->Control("RzEdit7"));
  ui::ChartSeries& labels = Series("Series2");
  const QString second = labels.Label(1);
  const QPointF secondAt(labels.X(1), labels.Y(1));
  Sent();

  Press(MarkerPixel(15));
  for (double hz : {10.0, 60.0, 150.0, 400.0}) {
    Move(Pixel(eq::FreqToX(hz), 5));
    const std::vector<Frame> frames = Sent();
    ASSERT_FALSE(frames.empty());
    const int expected = hz < 20 ? 20 : hz > 200 ? 200 : static_cast<int>(hz);
    for (const Frame& f : frames) EXPECT_EQ(f, Frame(0x011E, expected)) << hz;
    EXPECT_EQ(Stored(0x011E), expected);
    EXPECT_EQ(Markers().Y(15), 0);
    EXPECT_EQ(Markers().X(15), eq::RoundToInt(eq::FreqToX(expected)));
    EXPECT_EQ(labels.Label(0), QString("Fre:%1.0Hz").arg(expected));
  }
  EXPECT_EQ(labels.Label(1), second);
  EXPECT_EQ(QPointF(labels.X(1), labels.Y(1)), secondAt);
  EXPECT_EQ(window->Control<ui::HintEdit>("Edit43")->text().toStdString(), "200.0Hz");

  Release(Pixel(eq::FreqToX(400), 5));
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(pauses.empty());
  // The stepper's handling left no value edit current: the wheel steps nothing.
  EXPECT_TRUE(Wheel(&Chart(), 120, Empty()));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ChartEdit, OnlyALeftPressOnABandMarkerStartsADrag) {
  const double rangeMin = Chart().LeftMin();
  // The right button pans the gain range and drags nothing.
  const QPointF marker = MarkerPixel(6);
  Press(marker, Qt::RightButton);
  EXPECT_FALSE(window->Drag().Armed());
  Move(marker + QPointF(40, 30), Qt::RightButton);
  Release(marker + QPointF(40, 30), Qt::RightButton);
  EXPECT_NE(Chart().LeftMin(), rangeMin);
  EXPECT_TRUE(Sent().empty());
  Chart().SetLeftRange(-24, 18);

  // A scale label's point is no marker.
  ui::ChartSeries& scale = Series("Series8");
  const QPointF label(Chart().XPixel(scale.X(5)), Chart().YPixel(scale.Y(5)));
  Press(label);
  EXPECT_FALSE(window->Drag().Armed());
  Move(label + QPointF(30, -60));
  Release(label + QPointF(30, -60));
  EXPECT_TRUE(Sent().empty());

  // Empty chart area.
  Press(Pixel(100, 15));
  Move(Pixel(120, 10));
  Release(Pixel(120, 10));
  EXPECT_TRUE(Sent().empty());
}

// --- The wheel -----------------------------------------------------------------------------------

TEST_F(ChartEdit, AfterAMicrophoneBandDragTheWheelStepsItsQ) {
  ShowPage(1);
  Press(MarkerPixel(2));  // band 3
  Move(Pixel(eq::FreqToX(150), 4));
  Release(Pixel(eq::FreqToX(150), 4));
  EXPECT_EQ(window->CurrentValueEdit(), window->Control("RzEdit63"));
  Sent();

  for (int delta : {120, 480, 1}) {  // one step per event, whatever its size
    const int before = Stored(0x0207);
    EXPECT_TRUE(Wheel(&Chart(), delta, Empty()));
    EXPECT_EQ(Stored(0x0207), before + 1);
  }
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0207, 11}, {0x0207, 12}, {0x0207, 13}}));
  EXPECT_EQ(window->Control<ui::HintEdit>("RzEdit63")->text().toStdString(), "1.3");
  EXPECT_TRUE(Wheel(&Chart(), -120, Empty()));
  EXPECT_TRUE(Wheel(&Chart(), 0, Empty()));  // no step
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0207, 12}}));
  // Over another control, the wheel is that control's: band 3's gain slider.
  EXPECT_TRUE(Wheel(window->Control("RzTrackBar15"), 120));
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0206, 161}}));
  EXPECT_EQ(Stored(0x0207), 12);
}

TEST_F(ChartEdit, TheWheelDoesNothingAfterAPageChange) {
  window->Equaliser().OnValueEditClicked(window->Control("RzEdit21"));
  ASSERT_EQ(window->CurrentWheelTarget(), 1);
  ShowPage(1);
  Sent();
  EXPECT_FALSE(Wheel(&Chart(), -120, Empty()));  // left to the panel
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ChartEdit, TheWheelMovesTheClickedSliderOnePositionPerEvent) {
  ui::TrackBar* slider = window->Control<ui::TrackBar>("RzTrackBar3");  // music band 3 gain
  window->OnSliderClicked(slider);
  ASSERT_EQ(window->CurrentWheelTarget(), 2);
  Sent();
  EXPECT_TRUE(Wheel(&Chart(), 360, Empty()));
  EXPECT_EQ(slider->value(), 121);
  EXPECT_TRUE(Wheel(slider, -120));
  EXPECT_TRUE(Wheel(slider, -120));
  EXPECT_EQ(slider->value(), 119);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0106, 121}, {0x0106, 120}, {0x0106, 119}}));
}

// Whatever was clicked last (here music band 5's Q, the edit the wheel used to step from
// anywhere), one notch steps the control under the pointer, or nothing.
TEST_F(ChartEdit, TheWheelActsOnTheControlUnderThePointer) {
  struct Under {
    const char* what;
    std::function<std::pair<QWidget*, QPointF>()> place;
    std::vector<Frame> sent;  // for one notch up
  };
  const auto middle = [this](const char* name) {
    return [this, name] {
      QWidget* w = window->Control(name);
      return std::make_pair(w, QPointF(w->width() / 2.0, w->height() / 2.0));
    };
  };
  const Under rows[] = {
      {"the music volume slider", middle("MusicVolBar"), {{0x000E, 1}}},
      {"a band gain slider", middle("RzTrackBar2"), {{0x0103, 121}}},
      {"a stepper's arrows", middle("UpDown42"), {{0x0123, 1}}},
      {"a stepper's value box", middle("Edit42"), {{0x0123, 2}}},
      {"a band frequency edit", middle("RzEdit12"), {{0x0105, 51}}},
      {"band 3's marker: its Q", [this] { return std::make_pair<QWidget*>(&Chart(), MarkerPixel(2)); }, {{0x0107, 11}}},
      {"the high-pass marker", [this] { return std::make_pair<QWidget*>(&Chart(), MarkerPixel(15)); }, {{0x011E, 21}}},
  };
  window->ShowParam(0x0010, 80);  // a music limit the volume can rise to
  window->Equaliser().OnValueEditClicked(window->Control("RzEdit25"));
  Sent();
  for (const Under& row : rows) {
    SCOPED_TRACE(row.what);
    const auto [over, at] = row.place();
    EXPECT_TRUE(Wheel(over, 120, at));
    EXPECT_EQ(Sent(), row.sent);
  }
  EXPECT_EQ(Stored(0x010D), 10) << "band 5's Q never stepped";

  // Over a label, a box or the window itself the wheel is not the window's: the panel scrolls.
  for (QWidget* w : {window->Control("RzGroupBox6"), static_cast<QWidget*>(window->Control("UpDown42")->parentWidget())})
    EXPECT_FALSE(Wheel(w, 120)) << w->objectName().toStdString();
  EXPECT_FALSE(Wheel(window.get(), 120, QPointF(2, 2)));
  // Over the chart the volume slider clicked last stays as it is; a band gain slider would move.
  window->OnSliderClicked(window->Control("MusicVolBar"));
  EXPECT_FALSE(Wheel(&Chart(), 120, Empty()));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ChartEdit, AValueEditWithTwoMinusSignsGetsItsClickedTextBack) {
  auto* edit = window->Control<ui::HintEdit>("RzEdit12");  // music band 2 frequency
  window->Equaliser().OnValueEditClicked(edit);
  Sent();
  edit->setText("--50");
  EXPECT_TRUE(Wheel(edit, 120));
  EXPECT_EQ(edit->text().toStdString(), "50Hz");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Stored(0x0105), 50);
  // A number steps again.
  EXPECT_TRUE(Wheel(edit, 120));
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0105, 51}}));
}

// Not a check: the chart with a shaped music equaliser, for the docs. Run with
// AEC_SCREENSHOT_DIR set and --gtest_also_run_disabled_tests.
TEST_F(ChartEdit, DISABLED_WriteChartScreenshot) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  window->show();
  struct Band {
    int index;
    double hz, dB;
  };
  // The high-pass first: at 20 Hz its marker covers band 1's.
  Press(MarkerPixel(15));
  Move(Pixel(eq::FreqToX(30), 0));
  Release(Pixel(eq::FreqToX(30), 0));
  for (const Band& b : {Band{0, 40, 5}, {2, 120, 3}, {4, 400, -4}, {7, 2500, 6}, {9, 12000, -3}}) {
    Press(MarkerPixel(b.index));
    Move(Pixel(eq::FreqToX(b.hz), b.dB));
    Release(Pixel(eq::FreqToX(b.hz), b.dB));
  }
  Press(MarkerPixel(7));  // the band last edited carries the label
  Move(Pixel(eq::FreqToX(2500), 6));
  Release(Pixel(eq::FreqToX(2500), 6));
  QApplication::processEvents();
  EXPECT_TRUE(window->Chart()->grab().save(QDir(dir).filePath("chart-music.png")));
}

}  // namespace
