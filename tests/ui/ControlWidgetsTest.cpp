// The component widgets on their own: stepper range and mouse, clamping slider, colour button,
// key scale, and the panels their style copies from its cache.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QScreen>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "PaintChecks.h"
#include "ui/widgets/CachedPanelStyle.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/widgets/KeyScale.h"
#include "ui/widgets/PortComboBox.h"

namespace {

using testing_support::LargestChannelDifference;
using testing_support::PaintedWidgets;

// A titled group (its frame is drawn under a clip that leaves the title out) holding an edit, a
// box, a button and two sliders, in their normal and focused looks: copied from the cache they come out as the
// application style draws them itself, but for the rounding of the kept copy's edges (one step).
TEST(CachedPanels, CopiesLookAsTheStyleDrawsThem) {
  QWidget page;
  page.resize(240, 120);
  auto* group = new ui::HintGroupBox(QStringLiteral("音乐 EQ"), QStringLiteral("Music-EQ"), &page);
  group->setGeometry(4, 4, 230, 110);
  auto* edit = new ui::HintEdit(QStringLiteral("+3.5dB"), group);
  edit->setGeometry(10, 24, 60, 20);
  auto* box = new ui::HintCheckBox(QStringLiteral("1"), group);
  box->setGeometry(80, 24, 40, 20);
  box->setChecked(true);
  auto* button = new ui::ColorButton(QStringLiteral("OFF"), group);
  button->setGeometry(10, 60, 60, 24);
  auto* across = new ui::TrackBar(Qt::Horizontal, group);
  across->setGeometry(80, 60, 100, 22);
  across->setRange(0, 100);
  across->setValue(30);
  auto* upright = new ui::TrackBar(Qt::Vertical, group);
  upright->setGeometry(190, 20, 22, 84);
  upright->setRange(0, 240);
  upright->setValue(180);
  // QWidget::setStyle does not reach child widgets, so the group and each control in it have to be
  // given the style one by one. The page keeps its own style throughout.
  const QList<QWidget*> styled{group, edit, box, button, across, upright};
  page.show();
  // The focus set in the second round is not taken back, so the unfocused look has to come first.
  for (bool focused : {false, true}) {
    SCOPED_TRACE(focused ? "focused" : "not focused");
    if (focused) edit->setFocus();
    for (QWidget* w : styled) w->setStyle(ui::CachedPanelStyle::Shared());
    const QImage cached = page.grab().toImage();
    const QImage again = page.grab().toImage();  // now from the cache
    // Back to the application style on the same widgets, so the reference picture differs from the
    // cached ones only in who drew it.
    for (QWidget* w : styled) w->setStyle(QApplication::style());
    const QImage plain = page.grab().toImage();
    EXPECT_EQ(again, cached);
    EXPECT_LE(LargestChannelDifference(again, plain), 1) << "more than the rounding of the kept copy";
  }
}

using ui::StepDirection;

// One row of the table: a range, a starting position and the arrow clicked, then the position
// afterwards and whether the clicked signal is due. In {0, 240, 240, Up, 240, false} the stepper
// stands at its upper end, so it neither moves nor signals.
struct StepCase {
  int min, max, start;
  StepDirection direction;
  int expected;
  bool emitted;
};

class StepperSteps : public ::testing::TestWithParam<StepCase> {};

TEST_P(StepperSteps, MovesByOneAndStopsAtTheEndsWithoutWrapping) {
  const StepCase c = GetParam();
  ui::Stepper stepper;
  // The range goes first because SetPosition clamps to the range in force, and a start set before
  // it could be cut to another value.
  stepper.SetRange(c.min, c.max);
  stepper.SetPosition(c.start);
  // The spy is attached after the set-up calls, so it counts only what ArrowClick emits.
  QSignalSpy clicked(&stepper, &ui::Stepper::clicked);
  stepper.ArrowClick(c.direction);
  EXPECT_EQ(stepper.Position(), c.expected);
  // A failed count has to end the test here, since the next check reads the first recorded signal
  // and there may be none.
  ASSERT_EQ(clicked.count(), c.emitted ? 1 : 0);
  if (c.emitted) {
    EXPECT_EQ(clicked[0][0].value<StepDirection>(), c.direction);
  }
}

// The rows cover a step inside the range, both ends, a lower end that is not zero (20 stays 20),
// the two-position range 0..1, and None, which neither moves nor signals.
INSTANTIATE_TEST_SUITE_P(Ranges, StepperSteps,
                         ::testing::Values(StepCase{0, 240, 120, StepDirection::Up, 121, true},
                                           StepCase{0, 240, 120, StepDirection::Down, 119, true},
                                           StepCase{0, 240, 240, StepDirection::Up, 240, false},
                                           StepCase{0, 240, 0, StepDirection::Down, 0, false},
                                           StepCase{20, 250, 20, StepDirection::Down, 20, false},
                                           StepCase{0, 1, 1, StepDirection::Up, 1, false},
                                           StepCase{0, 1, 0, StepDirection::Up, 1, true},
                                           StepCase{0, 7, 3, StepDirection::None, 3, false}));

// The result compares the clamped position with the old one, not the requested value: 500 moves 20
// to 200 and gives true, 300 is clamped to 200 again and gives false, -5 moves it back to 20.
TEST(Stepper, SetPositionClampsToTheRangeAndTellsWhetherItMoved) {
  ui::Stepper stepper;
  stepper.SetRange(20, 200);
  EXPECT_EQ(stepper.Position(), 20);  // the range pulls the old position in
  EXPECT_TRUE(stepper.SetPosition(500));
  EXPECT_EQ(stepper.Position(), 200);
  EXPECT_FALSE(stepper.SetPosition(300));
  EXPECT_TRUE(stepper.SetPosition(-5));
  EXPECT_EQ(stepper.Position(), 20);
}

TEST(Stepper, MousePressClicksTheArrowUnderItAndReportsPressAndRelease) {
  ui::Stepper stepper;
  stepper.SetRange(0, 10);
  stepper.SetPosition(5);
  QSignalSpy down(&stepper, &ui::Stepper::mouseDown);
  QSignalSpy up(&stepper, &ui::Stepper::mouseUp);
  QSignalSpy clicked(&stepper, &ui::Stepper::clicked);

  // Both points are taken from the stepper's own size, two pixels inside its top and bottom edges,
  // so they hit the right arrow whatever the default size is.
  const QPoint upperHalf(stepper.width() / 2, 2);
  const QPoint lowerHalf(stepper.width() / 2, stepper.height() - 2);
  QTest::mousePress(&stepper, Qt::LeftButton, {}, upperHalf);
  // The step belongs to the press: the position is already 6 while no release has been reported.
  EXPECT_EQ(stepper.Position(), 6);
  EXPECT_EQ(down.count(), 1);
  EXPECT_EQ(up.count(), 0);
  QTest::mouseRelease(&stepper, Qt::LeftButton, {}, upperHalf);
  EXPECT_EQ(up.count(), 1);

  QTest::mousePress(&stepper, Qt::LeftButton, {}, lowerHalf);
  QTest::mouseRelease(&stepper, Qt::LeftButton, {}, lowerHalf);
  // One press up and one down bring 5 to 6 and back to 5, which also shows that the releases did
  // not step.
  EXPECT_EQ(stepper.Position(), 5);
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_EQ(clicked[1][0].value<StepDirection>(), StepDirection::Down);
  EXPECT_EQ(down.count(), 2);
  EXPECT_EQ(up.count(), 2);
}

// A new title repaints the title's band, not the controls below it, and the window then shows
// what a whole repaint shows: longer and shorter titles, in both languages' scripts.
TEST(HintGroupBox, ANewTitleRepaintsTheTitleAndLeavesTheControlsBelowAlone) {
  QWidget window;
  window.resize(260, 130);
  window.setAutoFillBackground(true);
  auto* box = new ui::HintGroupBox(QStringLiteral("音乐 EQ"), QStringLiteral("Music-EQ"), &window);
  box->setGeometry(10, 10, 240, 110);
  auto* edit = new ui::HintEdit(QStringLiteral("-12.0dB"), box);
  edit->setGeometry(10, 40, 80, 21);
  auto* slider = new ui::TrackBar(Qt::Horizontal, box);
  slider->setGeometry(10, 70, 200, 24);
  window.show();
  window.activateWindow();  // an activation later would repaint everything
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Lets paints still outstanding from showing the window run out before a recorder is listening.
  QTest::qWait(20);
  // Reads the pixels really on the screen. QWidget::grab would draw the widgets afresh and so hide
  // remains of an old title.
  const auto onScreen = [&] { return window.screen()->grabWindow(window.winId()).toImage(); };
  for (const char* title : {"Music equaliser, longer", "音", "Mic-EQ", "话筒 EQ"}) {
    SCOPED_TRACE(title);
    // A new recorder for each title, so that paints from the round before, among them its whole
    // repaint, do not count.
    PaintedWidgets paints;
    box->SetTitleRepaintingTitle(QString::fromUtf8(title));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.painted.contains(box); }, 5000)) << "the title never painted";
    // The title has painted by now; the extra wait gives a stray repaint of the edit or slider
    // time to show up before the checks below.
    QTest::qWait(20);
    EXPECT_EQ(box->title(), QString::fromUtf8(title));
    EXPECT_FALSE(paints.painted.contains(edit));
    EXPECT_FALSE(paints.painted.contains(slider));
    // This picture must be taken before the whole repaint, which would wipe out any leftover. The
    // repaint in turn must follow the checks on the edit and slider, since it may paint them too.
    const QImage partly = onScreen();
    window.repaint();
    EXPECT_EQ(LargestChannelDifference(partly, onScreen()), 0) << "the band left something of the old title";
  }
  PaintedWidgets paints;
  box->SetTitleRepaintingTitle(box->title());
  QTest::qWait(20);
  EXPECT_TRUE(paints.painted.isEmpty()) << "the same title repainted";
}

// Only a change of the clamped value is reported: 300 becomes 80 and counts once, 80 and 81 both
// leave it at 80, and -4 becomes 0 and counts as the second.
TEST(TrackBar, ClampsAndReportsOnlyRealChanges) {
  ui::TrackBar slider(Qt::Horizontal);
  slider.setRange(0, 80);
  QSignalSpy changed(&slider, &QSlider::valueChanged);
  slider.setValue(300);
  EXPECT_EQ(slider.value(), 80);
  slider.setValue(80);
  slider.setValue(81);
  EXPECT_EQ(changed.count(), 1);
  slider.setValue(-4);
  EXPECT_EQ(slider.value(), 0);
  EXPECT_EQ(changed.count(), 2);
}

TEST(TrackBar, ReportsClickAndFocusLossAndLeavesTheWheelToTheWindow) {
  ui::TrackBar slider(Qt::Horizontal);
  slider.resize(120, 22);
  slider.setRange(0, 80);
  slider.setValue(40);
  QSignalSpy clicked(&slider, &ui::TrackBar::clicked);
  QSignalSpy exited(&slider, &ui::TrackBar::exited);

  // Value 40 is the middle of 0..80 and x 60 the middle of the 120 pixels, so the click falls
  // about where the handle stands.
  QTest::mouseClick(&slider, Qt::LeftButton, {}, QPoint(60, 11));
  EXPECT_EQ(clicked.count(), 1);

  // The event is sent straight to the slider, so the test needs no visible window or real change
  // of focus.
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(&slider, &focusOut);
  EXPECT_EQ(exited.count(), 1);

  // Read only now, because the click above may itself have moved the slider.
  const int before = slider.value();
  QWheelEvent wheel(QPointF(60, 11), QPointF(60, 11), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(&slider, &wheel);
  EXPECT_EQ(slider.value(), before);
  // Qt offers a wheel event that a widget leaves unaccepted to its parent, which is how the window
  // gets to scroll.
  EXPECT_FALSE(wheel.isAccepted());
}

TEST(ColorButton, KeepsColourCaptionAndHintAsData) {
  ui::ColorButton button("OFF");
  button.setHint("0");
  button.SetColor(ui::ColorButton::Lime());
  EXPECT_TRUE(button.IsLime());
  // The colour is checked by two routes: here in the palette, and for gray through the property
  // looked up by name.
  EXPECT_EQ(button.palette().color(QPalette::Button), QColor(0, 255, 0));
  button.SetColor(ui::ColorButton::Gray());
  EXPECT_FALSE(button.IsLime());
  EXPECT_EQ(button.property("color").value<QColor>(), QColor(128, 128, 128));
  EXPECT_EQ(button.property("hint").toString(), "0");
  EXPECT_EQ(button.text(), "OFF");
  EXPECT_TRUE(button.toolTip().isEmpty());  // hints are never tooltips
}

TEST(KeyScale, ElevenMarksFromFiveFlatsToFiveSharpsOverTheSliderPositions) {
  EXPECT_EQ(ui::KeyScale::Marks(),
            QStringList({"b5", "b4", "b3", "b2", "b1", QString(QChar(0x266E)), "#1", "#2", "#3", "#4", "#5"}));
  // The 6 is the inset at either end: in a width of 186 the first mark stands at 6, the last at
  // 186 - 6 = 180, and the middle one halfway, at 93.
  ui::KeyScale scale(6);
  scale.resize(186, 16);
  EXPECT_DOUBLE_EQ(scale.MarkX(0), 6.0);
  EXPECT_DOUBLE_EQ(scale.MarkX(10), 180.0);
  EXPECT_DOUBLE_EQ(scale.MarkX(5), 93.0);
  const QImage image = scale.grab().toImage();
  // Something is drawn over every mark.
  for (int i = 0; i <= 10; ++i) {
    // Adding a half before the cast rounds to the nearest pixel column, where the cast alone would
    // cut the fraction off.
    const int x = static_cast<int>(scale.MarkX(i) + 0.5);
    bool inked = false;
    // The corner pixel serves as the background colour, so this relies on nothing being drawn at
    // (0, 0). The search down the column stops at the first pixel that differs.
    for (int y = 0; y < image.height() && !inked; ++y) inked = image.pixelColor(x, y) != image.pixelColor(0, 0);
    EXPECT_TRUE(inked) << "mark " << i;
  }
}

TEST(PortComboBox, ALongPathIsShortenedInTheMiddleAndWholeInItsTooltip) {
  ui::PortComboBox box;
  box.setGeometry(0, 0, 120, 24);  // the system page's size
  const QString path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  // Adding items to an empty combo box selects the first one, so the short name is current without
  // a call to setCurrentIndex.
  box.addItems({"/dev/ttyUSB0", path});
  EXPECT_EQ(box.DisplayedText(), "/dev/ttyUSB0") << "a name that fits is drawn whole";
  EXPECT_EQ(box.toolTip(), "/dev/ttyUSB0");

  box.setCurrentIndex(1);
  const QString shown = box.DisplayedText();
  EXPECT_NE(shown, path);
  // Both ends of the path must survive the cut, the start and the port at the end, with the
  // ellipsis character U+2026 standing for what was dropped.
  EXPECT_TRUE(shown.startsWith("/dev")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("port0")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  // Measured in the box's own font, so the check holds for whatever font the system supplies.
  EXPECT_LT(box.fontMetrics().horizontalAdvance(shown), box.width());
  EXPECT_EQ(box.toolTip(), path);
}

}  // namespace
