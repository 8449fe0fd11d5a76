// The parameter window without a mouse: Tab walks every shown control once in reading order,
// Ctrl+Tab switches pages, and steppers step by keys with the frames their arrows send.
#include <QComboBox>
#include <QGroupBox>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "ParameterWindowFixture.h"

namespace {

using testing_support::IsEditingControl;
using testing_support::ObservedPort;
using testing_support::ParameterWindowTest;
using ui::StepDirection;

QString Describe(const QWidget* w) {
  return w ? QString("%1 (%2)").arg(w->objectName(), w->metaObject()->className()) : QString("none");
}

class KeyboardWalk : public ParameterWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    window->show();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->channelTabs->setCurrentIndex(GetParam());
    QApplication::processEvents();
  }

  // An exclusive radio group is one stop, at its chosen button; the arrow keys choose within.
  QSet<QWidget*> Expected() const {
    QSet<QWidget*> expected;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      auto* radio = qobject_cast<QRadioButton*>(w);
      if (radio && radio->autoExclusive() && !radio->isChecked()) continue;
      if (IsEditingControl(w) && w->isVisible() && w->isEnabled()) expected.insert(w);
    }
    return expected;
  }

  // Focus stops from the tab bar with the key until the walk is back at the start.
  std::vector<QWidget*> Walk(Qt::Key key) {
    QWidget* start = window->channelTabs->tabBar();
    start->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops{QApplication::focusWidget()};
    for (int i = 0; i < 400; ++i) {
      QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
      QWidget* now = QApplication::focusWidget();
      if (now == start) return stops;
      stops.push_back(now);
    }
    ADD_FAILURE() << "Tab never came back to the tab bar; last stop " << Describe(stops.back()).toStdString();
    return stops;
  }
};

TEST_P(KeyboardWalk, TabReachesEveryShownControlOnceAndNothingHidden) {
  const QSet<QWidget*> expected = Expected();
  ASSERT_GT(expected.size(), 10);
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    const std::vector<QWidget*> stops = Walk(key);
    QSet<QWidget*> seen;
    for (QWidget* stop : stops) {
      ASSERT_NE(stop, nullptr);
      EXPECT_TRUE(stop->isVisible() && !stop->size().isEmpty()) << "hidden stop " << Describe(stop).toStdString();
      EXPECT_TRUE(expected.contains(stop)) << "stop at no editing control " << Describe(stop).toStdString();
      EXPECT_FALSE(seen.contains(stop)) << "reached twice " << Describe(stop).toStdString();
      seen.insert(stop);
    }
    for (QWidget* w : expected) EXPECT_TRUE(seen.contains(w)) << "never reached " << Describe(w).toStdString();
  }
}

TEST_P(KeyboardWalk, TabGoesBoxByBoxAndLeavesNoBoxTwice) {
  std::vector<QString> boxes;
  for (QWidget* stop : Walk(Qt::Key_Tab)) {
    QWidget* box = stop;
    while (box && !qobject_cast<QGroupBox*>(box)) box = box->parentWidget();
    const QString outside = stop->mapTo(window.get(), QPoint()).y() < 30 ? "tab row" : "strip buttons";
    const QString name = box ? box->objectName() : outside;
    if (boxes.empty() || boxes.back() != name) boxes.push_back(name);
  }
  QSet<QString> left;
  for (const QString& box : boxes) {
    EXPECT_FALSE(left.contains(box)) << "box entered twice: " << box.toStdString();
    left.insert(box);
  }
  if (GetParam() == 0) {
    const std::vector<QString> music{"tab row",      "RzGroupBox1",  "RzGroupBox19", "RzGroupBox7",
                                     "RzGroupBox8",  "RzGroupBox9",  "RzGroupBox6",  "strip buttons",
                                     "RzGroupBox14", "RzGroupBox15", "RzGroupBox20", "RzGroupBox18"};
    EXPECT_EQ(boxes, music);
  }
}

TEST_F(ParameterWindowTest, ArrowKeysChooseTheInputWithinItsGroup) {
  GoOnline();
  auto* autoInput = W<QRadioButton>("RzRadioButton1");
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  autoInput->setFocus();
  QTest::keyClick(autoInput, Qt::Key_Right);
  EXPECT_TRUE(W<QRadioButton>("RzRadioButton2")->isChecked());
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0009, 1}}));
}

INSTANTIATE_TEST_SUITE_P(EveryPage, KeyboardWalk, ::testing::Values(0, 1, 2, 3));

TEST_F(ParameterWindowTest, CtrlTabSwitchesChannelPagesBothWays) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* focus = W<QWidget>("UpDown42");
  focus->setFocus();
  QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(window->channelTabs->currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->channelTabs->currentIndex(), 3);
  EXPECT_TRUE(window->SystemPage->isVisible());
}

// A second window over its own port, driven by the mouse while the fixture's takes keys.
struct MouseRig {
  core::ParamImage image;
  ObservedPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  ui::ParameterWindow window{params};
  MouseRig() {
    window.Pause = [](int) {};
    window.OnEqCurvesUpdate = [](int) {};
    window.BindControlAddresses();
    params.RefreshView(0);
    port.OpenPort();
    link.LinkState = core::LinkOnline;
    port.written.clear();
  }
};

TEST_F(ParameterWindowTest, StepperKeysSendTheFramesOfTheirArrows) {
  MouseRig mouse;
  GoOnline();
  int checked = 0;
  for (ui::Stepper* keyed : window->findChildren<ui::Stepper*>()) {
    auto* clicked = mouse.window.Control<ui::Stepper>(keyed->objectName().toStdString());
    ASSERT_NE(clicked, nullptr);
    const QPoint upper(clicked->width() / 2, 2), lower(clicked->width() / 2, clicked->height() - 2);
    struct Step {
      Qt::Key key;
      std::function<void()> byMouse;
    };
    const Step steps[] = {
        {Qt::Key_Up, [&] { QTest::mouseClick(clicked, Qt::LeftButton, {}, upper); }},
        {Qt::Key_PageUp,
         [&] {
           // What an arrow held past the timer sends on its next repeat.
           mouse.window.StepperHeld = true;
           clicked->ArrowClick(StepDirection::Up);
           mouse.window.StepperHeld = false;
         }},
        {Qt::Key_Down, [&] { QTest::mouseClick(clicked, Qt::LeftButton, {}, lower); }},
        {Qt::Key_PageDown,
         [&] {
           mouse.window.StepperHeld = true;
           clicked->ArrowClick(StepDirection::Down);
           mouse.window.StepperHeld = false;
         }},
    };
    for (const Step& step : steps) {
      QTest::keyClick(keyed, step.key);
      step.byMouse();
      std::vector<Frame> byMouse;
      for (const auto& bytes : mouse.port.written)
        byMouse.emplace_back(bytes[2] * 256 + bytes[3], bytes[4] * 256 + bytes[5]);
      mouse.port.written.clear();
      EXPECT_EQ(Sent(), byMouse) << keyed->objectName().toStdString() << " key " << step.key;
      EXPECT_EQ(keyed->Position(), clicked->Position()) << keyed->objectName().toStdString();
      EXPECT_EQ(keyed->Associate->text(), clicked->Associate->text()) << keyed->objectName().toStdString();
    }
    ++checked;
  }
  EXPECT_EQ(checked, 39);  // 33 steppers and 6 mode selectors
}

TEST_F(ParameterWindowTest, AHeldStepStopsAtTheEndOfTheRange) {
  auto* stepper = W<ui::Stepper>("UpDown13");  // Sub High Cut, 20..250
  GoOnline();
  stepper->SetPosition(247);
  QTest::keyClick(stepper, Qt::Key_PageUp);
  EXPECT_EQ(stepper->Position(), 250);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012F, 250}}));
  QTest::keyClick(stepper, Qt::Key_PageUp);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(window->StepperHeld);
}

}  // namespace

namespace {

// Focus shows: each kind of control looks different with the focus than without it.
TEST_F(ParameterWindowTest, EveryKindOfControlShowsItsFocus) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* parking = window->channelTabs->tabBar();
  parking->setFocus(Qt::TabFocusReason);
  QTest::keyClick(parking, Qt::Key_Tab);  // from now on a keyboard user's focus
  for (const char* name : {"UpDown42", "LRTrackBar", "RzEdit3", "RzButton3", "CheckBox13", "RzRadioButton1",
                           "MusicVolBar", "RzButton22"}) {
    QWidget* w = W<QWidget>(name);
    parking->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = w->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    ASSERT_TRUE(w->hasFocus()) << name;
    EXPECT_NE(w->grab().toImage(), without) << name << " looks the same with the focus";
  }
  // And the tab row itself.
  parking->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  const QImage focused = parking->grab().toImage();
  W<QWidget>("UpDown42")->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_NE(parking->grab().toImage(), focused) << "the tab row looks the same with the focus";
}

}  // namespace
