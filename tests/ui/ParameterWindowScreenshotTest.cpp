// Not checks: render the parameter window's pages and the whole program to PNG files for the
// docs. Run with AEC_SCREENSHOT_DIR set and --gtest_also_run_disabled_tests; with
// QT_SCALE_FACTOR=1.25 the program is shown as on a 1366 x 768 laptop at 125 % instead.
#include <QDir>
#include <QMdiArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>

#include "ParameterWindowFixture.h"
#include "ProgramFixture.h"
#include "core/LinkControl.h"
#ifdef AEC_HAVE_SIM
#include "ProgramInternals.h"
#include "sim/Factory.h"
#endif

namespace {

using testing_support::ParameterWindowTest;
using testing_support::ProgramFixture;
#ifdef AEC_HAVE_SIM
using testing_support::Inside;
#endif

TEST_F(ParameterWindowTest, DISABLED_WritePageScreenshots) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  window->show();
  const char* const names[] = {"parameter-window-music.png", "parameter-window-mic.png", "parameter-window-effect.png",
                               "parameter-window-system.png"};
  for (int page = 0; page < 4; ++page) {
    window->ChannelTabs()->setCurrentIndex(page);
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(names[page]))) << names[page];
  }
}

TEST_F(ProgramFixture, DISABLED_WriteProgramScreenshots) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  Start();
  const bool laptop = qEnvironmentVariable("QT_SCALE_FACTOR") == "1.25";
  // A maximised frame: the screen less a task bar and the frame's title bar.
  frame().resize(laptop ? QSize(1093, 558) : QSize(1223, 740));
  // On-line with the simulated processor's factory settings, as after a download.
#ifdef AEC_HAVE_SIM
  Inside(*program).image() = sim::FactorySettings();
#endif
  Inside(*program).params().RefreshView(0);
  Inside(*program).linkControl()->ShowLinkStatus(core::StatusDownloadDone);
  QApplication::processEvents();
  if (laptop) {
    frame().SwitchLanguage(frame().englishItem);
    QApplication::processEvents();
    // Scrolled down to the bottom strip, the mode selector in focus.
    frame().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
    program->parameterWindow()->Control("UpDown35")->setFocus();
    frame().childArea->verticalScrollBar()->setValue(frame().childArea->verticalScrollBar()->maximum());
    QApplication::processEvents();
    EXPECT_TRUE(frame().grab().save(QDir(dir).filePath("program-laptop-125.png")));
    return;
  }
  EXPECT_TRUE(frame().grab().save(QDir(dir).filePath("program-chinese.png")));
  frame().SwitchLanguage(frame().englishItem);
  QApplication::processEvents();
  EXPECT_TRUE(frame().grab().save(QDir(dir).filePath("program-english.png")));
}

}  // namespace
