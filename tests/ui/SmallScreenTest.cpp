// A frame smaller than the parameter window: its area scrolls and follows the focus, so every
// control can be brought into view, at 1366 x 768 with 125 % scaling and at 1280 x 720.
#include <QMdiArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "ParameterWindowFixture.h"
#include "ProgramFixture.h"
#include "ui/windows/ParameterWindow.h"

namespace {

using testing_support::IsEditingControl;

struct Screen {
  const char* name;
  QSize frame;  // the frame's size in device-independent pixels
};

// What a maximised frame gets of a screen: less a 40-pixel task bar and a 30-pixel title bar,
// in device-independent pixels at the given scaling.
QSize MaximisedFrame(int width, int height, double scale) {
  return QSize(static_cast<int>(width / scale), static_cast<int>((height - 40 - 30) / scale));
}

class SmallScreen : public testing_support::ProgramFixture, public ::testing::WithParamInterface<Screen> {};

TEST_P(SmallScreen, EveryControlCanBeScrolledIntoView) {
  Start();
  frame().resize(GetParam().frame);
  frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
  frame().ShowWindow(core::ChildWindow::Parameter);
  ui::ParameterWindow& window = *program->parameterWindow();
  QWidget* viewport = frame().childArea->viewport();
  QApplication::processEvents();
  ASSERT_LT(viewport->height(), window.height()) << "the frame is not smaller than the window";

  int checked = 0;
  for (int page = 0; page < 4; ++page) {
    window.ChannelTabs()->setCurrentIndex(page);
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!IsEditingControl(w) || !w->isVisible() || w->focusPolicy() == Qt::NoFocus) continue;
      w->setFocus(Qt::TabFocusReason);
      QApplication::processEvents();
      const QRect place(w->mapTo(viewport, QPoint(0, 0)), w->size());
      EXPECT_TRUE(viewport->rect().contains(place))
          << GetParam().name << " page " << page << ": " << w->objectName().toStdString() << " at " << place.x() << ","
          << place.y() << " outside " << viewport->width() << "x" << viewport->height();
      ++checked;
    }
  }
  EXPECT_GT(checked, 200);
  // The mode selector at the bottom right, the example, is among them.
  EXPECT_GT(frame().childArea->verticalScrollBar()->maximum(), 0);
}

INSTANTIATE_TEST_SUITE_P(Screens, SmallScreen,
                         ::testing::Values(Screen{"1366x768 at 125 %", MaximisedFrame(1366, 768, 1.25)},
                                           Screen{"1280x720", MaximisedFrame(1280, 720, 1.0)}),
                         [](const auto& info) { return info.index == 0 ? "Laptop125" : "Hd720"; });

}  // namespace
