// Not a check: renders the four pages of the parameter window to PNG files for the docs.
// Run with AEC_SCREENSHOT_DIR set and --gtest_also_run_disabled_tests.
#include <QDir>
#include <QTabWidget>

#include "ParameterWindowFixture.h"

namespace {

using testing_support::ParameterWindowTest;

TEST_F(ParameterWindowTest, DISABLED_WritePageScreenshots) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  window->show();
  const char* const names[] = {"parameter-window-music.png", "parameter-window-mic.png", "parameter-window-effect.png",
                               "parameter-window-system.png"};
  for (int page = 0; page < 4; ++page) {
    window->channelTabs->setCurrentIndex(page);
    QApplication::processEvents();
    EXPECT_TRUE(window->grab().save(QDir(dir).filePath(names[page]))) << names[page];
  }
}

}  // namespace
