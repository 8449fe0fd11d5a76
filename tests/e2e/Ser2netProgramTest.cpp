// The whole program through Debian's ser2net in front of ds521-sim, with the port named in
// the system page's editable box: on-line over RFC 2217, the baud chosen on the page is the
// device's, and a stopped server is told at once with its reason.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QTest>

#include "../ui/ScriptedDialogs.h"
#include "Ser2netProcess.h"
#include "SimProcess.h"
#include "ui/platform/AnyPort.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"

namespace {

constexpr int Generous = 30000;

TEST(Ser2netProgram, TheBaudChosenOnThePageIsTheDevicesAndAStoppedServerIsToldAtOnce) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  e2e::Ser2netProcess server(sim.DevicePath(), {true, true});
  ASSERT_TRUE(server.Started()) << server.Error();
  const QString name = QString::fromStdString(server.PortName());

  ui::AnyPort port;
  testing_support::ScriptedDialogs dialogs;
  ui::ProgramOptions options;
  options.firstPorts = {server.PortName()};
  options.languageFolder = QDir::tempPath() + "/aec-e2e-no-language";
  ui::Program program(port, dialogs, options);
  program.mainFrame()->show();
  const auto online = [&] { return program.mainFrame()->windowTitle().endsWith("[On-line]"); };
  ASSERT_TRUE(QTest::qWaitFor(online, Generous)) << dialogs.MessageTexts().join(" | ").toStdString();
  EXPECT_EQ(e2e::Ser2netProcess::DeviceBaud(sim.DevicePath()), 57600);

  // Typed into the port box, another baud picked, "Connect" pressed.
  program.PortBox()->setEditText(name);
  program.BaudBox()->setCurrentText("115200");
  program.parameterWindow()->ConnectButton()->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.MessageTexts().size() >= 2 && online(); }, Generous))
      << dialogs.MessageTexts().join(" | ").toStdString() << server.Output();
  EXPECT_EQ(dialogs.MessageTexts()[1], "Connection is successful!");
  EXPECT_EQ(port.CommName(), server.PortName());
  EXPECT_EQ(port.BaudRate(), 115200);
  EXPECT_EQ(e2e::Ser2netProcess::DeviceBaud(sim.DevicePath()), 115200);

  server.Stop();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.MessageTexts().size() >= 3; }, Generous));
  EXPECT_EQ(dialogs.MessageTexts()[2], "连接中断：" + name + ": The remote host closed the connection");
  EXPECT_TRUE(program.mainFrame()->windowTitle().endsWith("[Off-line]"));
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
