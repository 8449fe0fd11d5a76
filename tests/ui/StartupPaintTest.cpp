// What the frame paints at start-up: once, whole; building the working windows after the first
// paint, and the port check's first steps, repaint only what they change.
#include <QMenuBar>
#include <QPaintEvent>
#include <QStatusBar>
#include <QTest>

#include "ProgramFixture.h"
#include "ui/windows/MainFrame.h"

namespace {

// The widgets that get a paint event while it is installed.
class PaintedWidgets : public QObject {
 public:
  PaintedWidgets() { qApp->installEventFilter(this); }
  ~PaintedWidgets() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) painted.insert(static_cast<QWidget*>(watched));
    return false;
  }
  QSet<QWidget*> painted;
};

class StartupPaintTest : public testing_support::ProgramFixture {};

TEST_F(StartupPaintTest, TheLateWindowsAndThePortCheckRepaintNothingThatStaysTheSame) {
  PaintedWidgets paints;
  StartWith(Options({"COM1", "COM3"}, /*workingWindowsLater=*/true));
  QMenuBar* menu = frame().menuBar();
  ASSERT_TRUE(QTest::qWaitFor([&] { return paints.painted.contains(menu); }, 5000)) << "no first paint";
  paints.painted.clear();
  ASSERT_TRUE(QTest::qWaitFor([&] { return program->parameterWindow != nullptr; }, 5000));
  // The port check has written its first request; its texts have reached the status bar.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !port.written.empty(); }, 5000));
  QTest::qWait(50);
  EXPECT_TRUE(paints.painted.contains(frame().statusBar())) << "the status bar shows the port check";
  EXPECT_FALSE(paints.painted.contains(menu)) << "the whole frame painted a second time";
  EXPECT_FALSE(paints.painted.contains(frame().childArea->viewport())) << "the area behind the windows";
}

}  // namespace
