// The one application object of the window benchmarks, offscreen unless told otherwise.
#pragma once

#include <QApplication>

#include "ui/widgets/ProgramStyle.h"

namespace bench {

// Created once and never destroyed: an application object torn down at exit, after windows
// were shown, crashes in Qt's clean-up and loses the figure lines still buffered.
inline void EnsureApplication() {
  if (QCoreApplication::instance()) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "ds521-bench";
  static char* argv[] = {name, nullptr};
  new QApplication(argc, argv);
  ui::UseProgramStyle();  // as the program runs
}

}  // namespace bench
