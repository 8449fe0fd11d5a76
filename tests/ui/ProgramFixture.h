// The whole program on a fake port with scripted dialogs, in a scratch folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <memory>

#include "../core/FakeSerialPort.h"
#include "ScriptedDialogs.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"

namespace testing_support {

class ProgramFixture : public ::testing::Test {
 protected:
  FakeSerialPort port;
  ScriptedDialogs dialogs;
  QTemporaryDir scratch;
  std::unique_ptr<ui::Program> program;

  QString ProgramFolder() const { return scratch.filePath("bin"); }
  QString ConfigFolder() const { return scratch.filePath("config"); }

  // The program's folders in the scratch folder; the working windows built at once unless
  // `workingWindowsLater`, as the program itself does.
  ui::ProgramOptions Options(std::vector<std::string> ports = {"COM1"}, bool workingWindowsLater = false) {
    QDir().mkpath(ProgramFolder());
    ui::ProgramOptions options;
    options.firstPorts = std::move(ports);
    options.languageFolder = ProgramFolder();
    options.configFolder = ConfigFolder();
    options.buildWorkingWindowsLater = workingWindowsLater;
    options.inlineLinkWaits = true;  // what a command writes is there when it returns
    return options;
  }
  void Start(std::vector<std::string> ports = {"COM1"}) { StartWith(Options(std::move(ports))); }
  void StartWith(const ui::ProgramOptions& options) {
    program = std::make_unique<ui::Program>(port, dialogs, options);
    program->mainFrame()->show();  // the first showing runs the start-up actions
  }
  ui::MainFrame& frame() { return *program->mainFrame(); }
};

}  // namespace testing_support
