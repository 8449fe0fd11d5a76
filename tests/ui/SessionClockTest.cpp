// A session on Qt's timers: the link's wait after a port opens passes on the event loop.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>

#include "../core/FakeSerialPort.h"
#include "core/Frames.h"
#include "core/session/Session.h"
#include "ui/platform/SessionClock.h"

namespace {

// Nothing is written on a port just opened until its whole wait has passed, then the connect
// request goes out; meanwhile the thread runs on (the test's own event loop waits for it).
TEST(SessionClock, TheConnectRequestComesOnlyAfterTheWholeWaitOnThePortJustOpened) {
  testing_support::FakeSerialPort port;
  ui::SessionClock clock;
  core::ISessionObserver quiet;
  core::SessionOptions options;
  options.firstPorts = {"COM1"};
  core::Session session(port, clock.Timers(), quiet, options);
  clock.Drive(session);
  session.ChoosePort("COM1", "57600");
  QElapsedTimer waited;
  waited.start();
  session.Connect();
  ASSERT_TRUE(port.IsOpen());
  EXPECT_TRUE(port.written.empty()) << "written before the wait";
  ASSERT_TRUE(QTest::qWaitFor([&] { return !port.written.empty(); }, 5000));
  EXPECT_GE(waited.elapsed(), 100);
  const core::CommandFrame connect = core::MakeCommandFrame(core::CmdWriteValue, core::ConnectAddress, 1);
  EXPECT_EQ(port.written.front(), std::vector<std::uint8_t>(connect.begin(), connect.end()));
}

}  // namespace
