// What the frame repaints: building the working windows after the first paint, the port check's
// first steps and a language switch repaint only what they change.
#include <QMenuBar>
#include <QPaintEvent>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "PaintChecks.h"
#include "ProgramFixture.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"

namespace {

using testing_support::PaintedWidgets;

class FramePaintTest : public testing_support::ProgramFixture {};

TEST_F(FramePaintTest, TheLateWindowsAndThePortCheckRepaintNothingThatStaysTheSame) {
  PaintedWidgets paints;
  StartWith(Options({"COM1", "COM3"}, /*workingWindowsLater=*/true));
  QMenuBar* menu = frame().menuBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.painted.contains(menu); }, 5000)) << "no first paint";
  paints.painted.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return program->parameterWindow() != nullptr; }, 5000));
  // The port check has written its first request; its texts have reached the status bar.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !port.written.empty(); }, 5000));
  QTest::qWait(50);
  EXPECT_TRUE(paints.painted.contains(frame().statusBar())) << "the status bar shows the port check";
  EXPECT_FALSE(paints.painted.contains(menu)) << "the whole frame painted a second time";
  EXPECT_FALSE(paints.painted.contains(frame().childArea->viewport())) << "the area behind the windows";
}

TEST_F(FramePaintTest, ALanguageSwitchRepaintsItsTextsAndNothingElse) {
  Start();
  frame().ShowWindow(core::ChildWindow::Parameter);
  QWidget* chart = program->parameterWindow()->Chart();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
  QTest::qWait(50);
  const int menuHeight = frame().menuBar()->height();
  for (QAction* item : {frame().englishItem, frame().chineseItem}) {
    SCOPED_TRACE(item->objectName().toStdString());
    PaintedWidgets paints;
    frame().SwitchLanguage(item);
    QTest::qWait(50);
    EXPECT_TRUE(paints.painted.contains(program->parameterWindow()->ChannelTabs()->tabBar())) << "the tabs' new texts";
    EXPECT_FALSE(paints.painted.contains(chart)) << "the chart has no text that changes";
    // New texts in a box repaint those texts, not the other controls in the box (nor the whole
    // tab widget, which QTabWidget::setTabText lays out and repaints).
    QWidget* box = program->parameterWindow()->findChild<QWidget*>("RzGroupBox1");
    QWidget* edit = program->parameterWindow()->findChild<QWidget*>("RzEdit1");
    QWidget* slider = program->parameterWindow()->findChild<QWidget*>("RzTrackBar1");
    ASSERT_TRUE(box && edit && slider && edit->isVisible());
    EXPECT_TRUE(paints.painted.contains(box)) << "under its band labels";
    EXPECT_FALSE(paints.painted.contains(edit)) << "an edit whose text stays";
    EXPECT_FALSE(paints.painted.contains(slider)) << "a slider";
    EXPECT_FALSE(paints.painted.contains(frame().childArea->viewport())) << "the area behind the windows";
    EXPECT_EQ(frame().menuBar()->height(), menuHeight) << "the menu moved the area below";
  }
}

}  // namespace
