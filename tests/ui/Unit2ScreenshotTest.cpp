// Not a check: renders the four pages of the parameter window to PNG files for the docs.
// Run with AEC_SCREENSHOT_DIR set and --gtest_also_run_disabled_tests.
#include <QDir>
#include <QTabWidget>

#include "Unit2Fixture.h"

namespace {

using testing_support::Form2Test;

TEST_F(Form2Test, DISABLED_WritePageScreenshots) {
  const QString dir = qEnvironmentVariable("AEC_SCREENSHOT_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_SCREENSHOT_DIR not set";
  QDir().mkpath(dir);
  form->show();
  const char* const names[] = {"form2-music.png", "form2-mic.png", "form2-effect.png", "form2-system.png"};
  for (int page = 0; page < 4; ++page) {
    form->RzPageControl1->setCurrentIndex(page);
    QApplication::processEvents();
    EXPECT_TRUE(form->grab().save(QDir(dir).filePath(names[page]))) << names[page];
  }
}

}  // namespace
