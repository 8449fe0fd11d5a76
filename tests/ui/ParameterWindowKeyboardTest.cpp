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

// Accepts null because `QApplication::focusWidget()` can return it, and the failure messages pass
// that result straight in.
QString Describe(const QWidget* w) {
  return w ? QString("%1 (%2)").arg(w->objectName(), w->metaObject()->className()) : QString("none");
}

// The parameter is the index of the channel page to walk, so each test body runs once per page on
// a freshly built window.
class KeyboardWalk : public ParameterWindowTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    ShowActive();
    window->ChannelTabs()->setCurrentIndex(GetParam());
    // Lets the page switch settle first, because `Expected()` reads `isVisible()` and must see the
    // controls of the chosen page.
    QApplication::processEvents();
  }

  // An exclusive radio group is one stop, at its chosen button; the arrow keys choose within.
  QSet<QWidget*> Expected() const {
    // Built from the widget tree and not from the tab chain, so it gives the walk an independent
    // answer to be compared with. Controls on the other pages drop out through `isVisible()`,
    // while those outside the tabs count on every page.
    QSet<QWidget*> expected;
    for (QWidget* w : window->findChildren<QWidget*>()) {
      auto* radio = qobject_cast<QRadioButton*>(w);
      // A group of three radio buttons with the second chosen adds only that second button. A
      // group with none chosen adds nothing.
      if (radio && radio->autoExclusive() && !radio->isChecked()) continue;
      if (IsEditingControl(w) && w->isVisible() && w->isEnabled()) expected.insert(w);
    }
    return expected;
  }

  // Focus stops from the tab bar with the key until the walk is back at the start.
  std::vector<QWidget*> Walk(Qt::Key key) {
    QWidget* start = window->ChannelTabs()->tabBar();
    start->setFocus(Qt::TabFocusReason);
    // The first stop is read back from the application, so it shows where the focus really went.
    // The walk ends without adding the start again, which leaves the tab bar in the list once.
    std::vector<QWidget*> stops{QApplication::focusWidget()};
    // The bound ends a walk that is caught in a loop which bypasses the tab bar. It has to stay
    // above the number of stops on the fullest page.
    for (int i = 0; i < 400; ++i) {
      // Qt reports Shift+Tab as `Key_Backtab` with the Shift modifier, so the backward walk sends
      // both.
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
  // Guards against a pass with almost nothing to compare, for instance if the page were not shown.
  ASSERT_GT(expected.size(), 10);
  for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    // The stops are compared both ways: each one must be expected and new, and afterwards each
    // expected control must have been seen. Together this means exactly once, in either direction.
    const std::vector<QWidget*> stops = Walk(key);
    QSet<QWidget*> seen;
    for (QWidget* stop : stops) {
      // Fatal, because the checks below dereference the stop.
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
    // Climbs to the nearest enclosing group box. It ends null for a control that stands in none.
    QWidget* box = stop;
    while (box && !qobject_cast<QGroupBox*>(box)) box = box->parentWidget();
    // Controls outside a box are told apart by the height of their top edge in the window: at y =
    // 12 a stop counts as "tab row", at y = 30 or more as "strip buttons".
    const QString outside = stop->mapTo(window.get(), QPoint()).y() < 30 ? "tab row" : "strip buttons";
    const QString name = box ? box->objectName() : outside;
    // Neighbouring stops with the same name collapse into one entry, so stops in A, A, B, A become
    // A, B, A. The second A then fails the check below as a box entered twice.
    if (boxes.empty() || boxes.back() != name) boxes.push_back(name);
  }
  QSet<QString> left;
  for (const QString& box : boxes) {
    EXPECT_FALSE(left.contains(box)) << "box entered twice: " << box.toStdString();
    left.insert(box);
  }
  // The full order is pinned for the first page only. The other pages are held just to the rule
  // that nothing is entered twice.
  if (GetParam() == 0) {
    const std::vector<QString> music{"tab row",      "RzGroupBox1",  "RzGroupBox19", "RzGroupBox7",
                                     "RzGroupBox8",  "RzGroupBox9",  "RzGroupBox6",  "strip buttons",
                                     "RzGroupBox14", "RzGroupBox15", "RzGroupBox20", "RzGroupBox18"};
    EXPECT_EQ(boxes, music);
  }
}

TEST_F(ParameterWindowTest, ArrowKeysChooseTheInputWithinItsGroup) {
  // This clears the port before the window is shown and focused, so the frame check at the end
  // also proves that neither of those steps writes anything.
  GoOnline();
  auto* autoInput = W<QRadioButton>("RzRadioButton1");
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  autoInput->setFocus();
  QTest::keyClick(autoInput, Qt::Key_Right);
  EXPECT_TRUE(W<QRadioButton>("RzRadioButton2")->isChecked());
  // Exactly one frame for the change of choice: the button that loses its mark must not send one
  // of its own.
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
  EXPECT_EQ(window->ChannelTabs()->currentIndex(), 1);
  // The page switch can move the focus, so these keys go to whichever widget has it now. From page
  // 1 the first press leads to page 0 and the second wraps round to page 3.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(window->ChannelTabs()->currentIndex(), 3);
  EXPECT_TRUE(window->SystemPanel()->isVisible());
}

// A second window over its own port, driven by the mouse while the fixture's takes keys.
struct MouseRig {
  // Declaration order matters: the link is built on the image and port, the params on the link,
  // and the window on the params. Destruction runs in reverse, so the window goes first.
  core::ParamImage image;
  ObservedPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  ui::ParameterWindow window{params};
  MouseRig() {
    // The hooks that are set do nothing, so the rig neither waits nor records. What it is compared
    // by is its port and its steppers.
    window.SetHooks({.pause = [](int) {}, .eqCurvesUpdate = [](int) {}});
    window.BindControlAddresses();
    params.RefreshView(0);
    port.OpenPort();
    link.LinkState = core::LinkOnline;
    // Cleared last, so that the first frames read from this port belong to the first click.
    port.written.clear();
  }
};

TEST_F(ParameterWindowTest, StepperKeysSendTheFramesOfTheirArrows) {
  MouseRig mouse;
  GoOnline();
  // Counted so that the test cannot pass by finding no steppers, or fewer than the window should
  // have.
  int checked = 0;
  for (ui::Stepper* keyed : window->findChildren<ui::Stepper*>()) {
    // Pairs the two windows by object name. Both start from the same refreshed state and take the
    // same steps, so their values must stay equal from one step to the next.
    auto* clicked = mouse.window.Control<ui::Stepper>(keyed->objectName().toStdString());
    ASSERT_NE(clicked, nullptr);
    // Points two pixels inside the top and bottom edges, so each click lands on the arrow of its
    // direction.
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
           mouse.window.OnHeldArrowTimer();
           clicked->ArrowClick(StepDirection::Up);
           // Ends the hold, so that the next step starts as a fresh click and not as another
           // repeat.
           mouse.window.OnStepperReleased(clicked);
         }},
        {Qt::Key_Down, [&] { QTest::mouseClick(clicked, Qt::LeftButton, {}, lower); }},
        {Qt::Key_PageDown,
         [&] {
           mouse.window.OnHeldArrowTimer();
           clicked->ArrowClick(StepDirection::Down);
           mouse.window.OnStepperReleased(clicked);
         }},
    };
    for (const Step& step : steps) {
      QTest::keyClick(keyed, step.key);
      step.byMouse();
      std::vector<Frame> byMouse;
      // `Sent()` reads the fixture's port only, so the other port is decoded here with the same
      // byte layout: 01 2F 00 FA gives address 0x012F and value 250.
      for (const auto& bytes : mouse.port.written)
        byMouse.emplace_back(bytes[2] * 256 + bytes[3], bytes[4] * 256 + bytes[5]);
      // `Sent()` empties its own port, and this does the same for the other, so each comparison
      // covers one step only.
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
  // Leaves 3 up to the limit. It runs while online, so the single frame expected below also shows
  // that setting the position by code sends nothing.
  stepper->SetPosition(247);
  QTest::keyClick(stepper, Qt::Key_PageUp);
  EXPECT_EQ(stepper->Position(), 250);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012F, 250}}));
  QTest::keyClick(stepper, Qt::Key_PageUp);
  // Already at 250, the key changes nothing and so writes no frame. The hold must still be over
  // afterwards, as the next check shows.
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(window->ArrowHeld());
}

}  // namespace

namespace {

// Focus shows: each kind of control looks different with the focus than without it.
TEST_F(ParameterWindowTest, EveryKindOfControlShowsItsFocus) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* parking = window->ChannelTabs()->tabBar();
  parking->setFocus(Qt::TabFocusReason);
  // Qt marks the window as navigated by keyboard once Tab is pressed, and many styles draw a focus
  // frame only then.
  QTest::keyClick(parking, Qt::Key_Tab);  // from now on a keyboard user's focus
  for (const char* name : {"UpDown42", "LRTrackBar", "RzEdit3", "RzButton3", "CheckBox13", "RzRadioButton1",
                           "MusicVolBar", "RzButton22"}) {
    QWidget* w = W<QWidget>(name);
    // Takes the focus off the control of the previous round, so the first picture is always taken
    // without it.
    parking->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage without = w->grab().toImage();
    w->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    // Fatal, since a control that never took the focus would give two equal pictures and blame the
    // drawing instead.
    ASSERT_TRUE(w->hasFocus()) << name;
    EXPECT_NE(w->grab().toImage(), without) << name << " looks the same with the focus";
  }
  // And the tab row itself.
  parking->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  // The order is turned round here, because the tab bar is itself the parking place: it is
  // pictured with the focus first, then without.
  const QImage focused = parking->grab().toImage();
  W<QWidget>("UpDown42")->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_NE(parking->grab().toImage(), focused) << "the tab row looks the same with the focus";
}

}  // namespace

#include <QMdiSubWindow>
#include <QStatusBar>
#include <QToolButton>

#include "ProgramFixture.h"
#include "core/session/Session.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::ProgramFixture;

// The whole program, its parameter window shown in the frame and the frame active.
class ProgramKeyboard : public ProgramFixture {
 protected:
  void SetUp() override {
    Start();
    frame().ShowWindow(core::ChildWindow::Parameter);
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    // Borrowed from the program, which has to be started before this can be read.
    window = program->parameterWindow();
  }
  // Stops from the tab row with the key until the walk is back there.
  std::vector<QWidget*> Walk(bool forward) {
    QWidget* start = window->ChannelTabs()->tabBar();
    start->setFocus(Qt::TabFocusReason);
    // Unlike the walk of `KeyboardWalk`, this list leaves the tab bar out. Tab then gives a, b, c
    // and Shift+Tab c, b, a, and a plain reversal makes them equal, where a shared first entry
    // would end up last.
    std::vector<QWidget*> stops;
    for (int i = 0; i < 400; ++i) {
      QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      forward ? Qt::NoModifier : Qt::ShiftModifier);
      QWidget* now = QApplication::focusWidget();
      if (now == start) return stops;
      stops.push_back(now);
    }
    ADD_FAILURE() << "never back at the tab row";
    return stops;
  }
  ui::ParameterWindow* window = nullptr;
};

// Shift+Tab visits Tab's stops in the opposite order on every page, the tab row included, and
// every stop is a control of the window (no stop on the sub-window's frame or elsewhere).
TEST_F(ProgramKeyboard, ShiftTabWalksTabsStopsBackwardsOnEveryPage) {
  for (int page = 0; page < 4; ++page) {
    SCOPED_TRACE(page);
    window->ChannelTabs()->setCurrentIndex(page);
    QApplication::processEvents();
    const std::vector<QWidget*> forward = Walk(true);
    std::vector<QWidget*> backward = Walk(false);
    std::reverse(backward.begin(), backward.end());
    ASSERT_GT(forward.size(), 10u);
    EXPECT_EQ(forward, backward);
    // Checking the forward stops is enough, as the backward ones were just found equal to them.
    for (QWidget* stop : forward) {
      ASSERT_NE(stop, nullptr);
      EXPECT_TRUE(window->isAncestorOf(stop) && IsEditingControl(stop)) << Describe(stop).toStdString();
    }
  }
}

TEST_F(ProgramKeyboard, CtrlPageDownAndUpSwitchPagesLikeCtrlTab) {
  QWidget* focus = window->Control("UpDown42");
  focus->setFocus();
  // The same key without Ctrl steps the focused stepper, so this also shows that the modifier
  // takes it past the control to the pages.
  QTest::keyClick(focus, Qt::Key_PageDown, Qt::ControlModifier);
  EXPECT_EQ(window->ChannelTabs()->currentIndex(), 1);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageUp, Qt::ControlModifier);
  EXPECT_EQ(window->ChannelTabs()->currentIndex(), 3);
}

// After a preset load, undo and redo, A/B, and the window's being disabled for a while (as during a
// transfer), the focus is where the user left it.
TEST_F(ProgramKeyboard, TheFocusComesBackToTheControlTheUserLeft) {
  auto* stepper = window->Control<ui::Stepper>("UpDown42");
  const QString preset = scratch.filePath("focus.dat");
  dialogs.files = {preset};
  // Writes the file that the preset load case reads back later, so it has to come before the cases
  // run.
  program->systemWindow()->SavePreset();
  // The cases share one program and run in this order. Redo relies on it, since it needs the step
  // that the first case has undone.
  const struct {
    const char* what;
    std::function<void()> act;
  } cases[] = {
      {"step then undo", [&] { stepper->ArrowClick(ui::StepDirection::Up); frame().undoItem->trigger(); }},
      {"redo", [&] { frame().redoItem->trigger(); }},
      {"A/B", [&] { frame().switchSlotItem->trigger(); }},
      {"copy A to B", [&] { frame().copySlotItem->trigger(); }},
      {"preset load",
       [&] {
         dialogs.files = {preset};
         dialogs.answers = {true};
         frame().loadPresetItem->trigger();
       }},
      {"window disabled and enabled again",
       [&] {
         // Qt takes the focus from a control whose window is disabled. The events are processed in
         // between so that this loss really happens before the window is enabled again.
         window->setEnabled(false);
         QApplication::processEvents();
         window->setEnabled(true);
       }},
      // The toolkit left the focus on the status bar's "A" meanwhile (as when the window was
      // disabled); a dialog comes and goes.
      {"frame active again after a dialog",
       [&] {
         frame().slotAButton->setFocus(Qt::OtherFocusReason);
         QApplication::setActiveWindow(nullptr);
         QApplication::processEvents();
         QApplication::setActiveWindow(&frame());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the stepper, so a case that loses the focus does not make the next one
    // fail too.
    stepper->setFocus(Qt::TabFocusReason);
    c.act();
    // Waits with the event loop running, because the focus may come back only after the action has
    // returned.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == stepper; }, 5000))
        << "focus on " << Describe(QApplication::focusWidget()).toStdString();
  }
  EXPECT_EQ(frame().copySlotItem->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B));
}

// F10 opens the menu bar's first menu; the menus answer their access keys in both languages.
TEST_F(ProgramKeyboard, F10AndTheAccessKeysOpenTheMenus) {
  window->Control("UpDown42")->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
  EXPECT_TRUE(QTest::qWaitFor([&] { return frame().deviceMenu->isVisible(); }, 5000));
  QTest::keyClick(frame().deviceMenu, Qt::Key_Escape);
  // Closing a menu can leave the focus on the menu bar, and a second Escape is sent only in that
  // case.
  if (QApplication::focusWidget() == frame().mainMenu) QTest::keyClick(frame().mainMenu, Qt::Key_Escape);
  for (bool english : {false, true}) {
    // Run for both languages because switching can replace the titles, and the access key is part
    // of the title.
    frame().SwitchLanguage(english ? frame().englishItem : frame().chineseItem);
    const struct {
      QMenu* menu;
      Qt::Key key;
    } menus[] = {{frame().deviceMenu, Qt::Key_D}, {frame().editMenu, Qt::Key_E},
                 {frame().controlMenu, Qt::Key_C}, {frame().helpMenu, Qt::Key_H}};
    for (const auto& m : menus) {
      SCOPED_TRACE(m.menu->title().toStdString());
      // Reads the key out of the title's "&" mark, so a title with &D must give Alt+D. The key
      // press below then shows that it works as well.
      EXPECT_EQ(QKeySequence::mnemonic(m.menu->title()), QKeySequence(Qt::ALT | m.key));
      // Puts the focus back on a control in the window, so each menu is opened from there and not
      // from an already active menu bar.
      window->Control("UpDown42")->setFocus();
      QTest::keyClick(QApplication::focusWidget(), m.key, Qt::AltModifier);
      EXPECT_TRUE(QTest::qWaitFor([&] { return m.menu->isVisible(); }, 5000));
      // Escape closes the menu and leaves the menu bar.
      QTest::keyClick(m.menu, Qt::Key_Escape);
      if (QApplication::focusWidget() == frame().mainMenu) QTest::keyClick(frame().mainMenu, Qt::Key_Escape);
      // The menu must be gone before the next access key is sent, or the open menu would receive
      // that key.
      EXPECT_TRUE(QTest::qWaitFor([&] { return !m.menu->isVisible(); }, 5000));
    }
  }
}

}  // namespace
