// Test runner for the Qt side: one QApplication for every test, offscreen unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/widgets/ProgramStyle.h"

int main(int argc, char** argv) {
  // Test discovery runs this binary at build time, where there is no display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ui::UseProgramStyle();  // as the program runs
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
