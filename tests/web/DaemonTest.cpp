// ds521d against ds521-sim on a pseudo-terminal, with browsers' WebSockets: what the processor
// receives for edits from a page, what is refused, and what the daemon is linked with.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWebSocket>

#include <functional>
#include <memory>

#include "SimProcess.h"
#include "Browser.h"
#include "core/Frames.h"

namespace {

using web_test::Browser;
using web_test::WaitFor;

using Bytes = std::vector<std::uint8_t>;

// The expected bytes come from the same core function that builds command frames, so these tests
// compare whole frames, address and value included, but do not check the encoding itself.
Bytes ValueFrame(std::uint16_t address, std::int32_t value) {
  const core::CommandFrame f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return Bytes(f.begin(), f.end());
}

// The edits the simulator received: value frames to parameter addresses, in order.
std::vector<Bytes> Edits(const std::vector<e2e::LoggedFrame>& log) {
  std::vector<Bytes> edits;
  for (const e2e::LoggedFrame& f : log) {
    // The size is tested before bytes[1] is read, so short or foreign log entries are skipped
    // rather than indexed out of range.
    if (f.kind != "rx" || f.bytes.size() != core::CommandFrameSize || f.bytes[1] != core::CmdWriteValue) continue;
    // The address is stored high byte first: bytes 0x02 and 0x06 give 2 * 256 + 6 = 518, which is
    // 0x0206.
    const int address = f.bytes[2] * 256 + f.bytes[3];
    // Value frames to these two addresses are not counted as edits; leaving them in would upset
    // the tests that compare the complete list.
    if (address == core::ConnectAddress || address == core::FlowAddress) continue;
    edits.push_back(f.bytes);
  }
  return edits;
}

// Runs the daemon as a child process and gathers what it prints. The text grows as Qt delivers
// readyRead, so a test has to wait through WaitFor, which runs the event loop, before it looks for
// a line.
class Daemon {
 public:
  explicit Daemon(const QStringList& args) {
    process_.setProgram(DS521D_PATH);
    process_.setArguments(args);
    // Standard error is merged into standard output, so a line is found whichever of the two the
    // daemon writes it to.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start();
    QObject::connect(&process_, &QProcess::readyRead, [this] { output += QString::fromUtf8(process_.readAll()); });
  }
  // Asks the process to end and gives it ten seconds before killing it, so that no daemon outlives
  // its test holding the simulator's device.
  ~Daemon() {
    process_.terminate();
    if (!process_.waitForFinished(10000)) process_.kill();
  }
  // Searches everything printed since the start, so a line that came before the call is found at
  // once.
  bool WaitForLine(const QString& text) { return WaitFor([&] { return output.contains(text); }); }
  // Waits for the announcement, then captures the run of non-space characters after it. The result
  // is empty if the announcement does not come in time.
  QString Url() {
    if (!WaitForLine("web panel: ")) return {};
    static const QRegularExpression line("web panel: (\\S+)");
    return line.match(output).captured(1);
  }
  // Declared before process_ and so destroyed after it: the readyRead handler appends here, and
  // may still run while the process is being ended.
  QString output;

 private:
  QProcess process_;
};

// ws://host:port/ws?token=… and http://host:port of a printed page address.
struct Address {
  QString ws, origin, token;
};
Address AddressOf(const QString& url, const QString& host = {}) {
  QUrl u(url);
  if (!host.isEmpty()) u.setHost(host);
  const QString origin = QString("http://%1:%2").arg(u.host()).arg(u.port());
  QString ws = QString("ws://%1:%2/ws").arg(u.host()).arg(u.port());
  if (u.hasQuery()) ws += "?" + u.query();
  return {ws, origin, QUrlQuery(u).queryItemValue("token")};
}

// Starts a simulator, a daemon on its device and one page, in that order, since each needs an
// address from the one before. The members are destroyed in reverse, so the device is there for as
// long as the daemon runs.
class DaemonWithSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Started()) << sim.Error();
    // Port 0 lets the system choose a free port, so runs side by side do not collide; the real
    // port is read from the printed address.
    daemon = std::make_unique<Daemon>(QStringList{"--port", QString::fromStdString(sim.DevicePath()), "--serve", "127.0.0.1:0"});
    address = AddressOf(daemon->Url());
    ASSERT_FALSE(address.ws.isEmpty()) << daemon->output.toStdString();
    page = std::make_unique<Browser>(address.origin);
    page->Open(address.ws);
    // A close also ends the wait, so a page that was turned away fails at the next assertion
    // instead of using up the minute.
    ASSERT_TRUE(WaitFor([&] { return page->Online() || page->closed; }, 60000)) << daemon->output.toStdString();
    ASSERT_TRUE(page->Online());
  }
  // Waits until the simulator has received `count` edits; returns them.
  std::vector<Bytes> EditsReceived(std::size_t count) {
    std::vector<Bytes> edits;
    // The result of the wait is ignored on purpose: after a timeout the caller gets the edits that
    // did arrive, and its comparison shows which are missing.
    WaitFor([&] { return (edits = Edits(sim.Log())).size() >= count; });
    return edits;
  }

  e2e::SimProcess sim;
  std::unique_ptr<Daemon> daemon;
  Address address;
  std::unique_ptr<Browser> page;
};

TEST_F(DaemonWithSim, EditsFromAPageArriveAsTheFramesTheSessionSends) {
  // Each row pairs the text a page sends with the number the processor must receive, which often
  // differs: "2.5" is stored as 25, "381.0ms" as 127 and "-80.0dB" as 10. The addresses are all
  // different, so no edit can replace another and all thirteen frames are expected in sending
  // order.
  const struct {
    const char* name;
    const char* value;
    std::uint16_t address;
    std::int32_t stored;
  } edits[] = {
      {"0x0005", "ON", 0x0005, 1},                       // MUTE, an OFF/ON pair
      {"0x0009", "AUX", 0x0009, 1},                      // input radio buttons
      {"0x000A", "#2", 0x000A, 7},                       // key slider
      {"mic:Comp Ratio", "45.0%", 0x0231, 45},           // compressor slider
      {"ECHO-B Delay", "381.0ms", 0x0323, 127},          // stepper
      {"0x0124", "L:20 R:80", 0x0124, 80},               // balance
      {"0x0105", "1000Hz", 0x0105, 1000},                // band frequency
      {"0x0104", "2.5", 0x0104, 25},                     // band Q
      {"0x0137", "ON", 0x0137, 1},                       // band bypass box
      {"0x012E", "-", 0x012E, 1},                        // phase button
      {"0x0123", "-80.0dB", 0x0123, 10},                 // noise gate
      {"0x011E", "100.0Hz", 0x011E, 100},                // high-pass
  };
  std::vector<Bytes> expected;
  for (const auto& e : edits) {
    page->Send({{"type", "set"}, {"name", e.name}, {"value", e.value}});
    expected.push_back(ValueFrame(e.address, e.stored));
  }
  page->Send({{"type", "set"}, {"address", 0x0103}, {"index", 150}});  // a band gain by its stored value
  expected.push_back(ValueFrame(0x0103, 150));
  EXPECT_EQ(EditsReceived(expected.size()), expected);
}

TEST_F(DaemonWithSim, RefusedMessagesSendNothingToTheProcessor) {
  // An unknown name, a stored value one past the 240 that the test below still uses, and a text
  // out of range.
  const QJsonObject refused[] = {
      {{"type", "set"}, {"name", "Volume knob"}, {"value", "3"}},
      {{"type", "set"}, {"address", 0x0103}, {"index", 241}},
      {{"type", "set"}, {"address", 0x0103}, {"value", "+13.0dB"}},
  };
  for (const QJsonObject& m : refused) page->Send(m);
  page->Send({{"type", "set"}, {"address", 0x0103}, {"index", 121}});  // then one that is taken
  // The accepted edit serves as a marker. It was sent last on the same socket, so if its frame is
  // the only one logged, the three before it sent nothing.
  EXPECT_EQ(EditsReceived(1), std::vector<Bytes>{ValueFrame(0x0103, 121)});
  auto refusals = [&] {
    return std::count_if(page->messages.begin(), page->messages.end(), [](const QJsonObject& m) { return m["type"] == "refused"; });
  };
  // The answers come back separately from the frames, so they need a wait of their own; the exact
  // count is checked again below to show the number on failure.
  EXPECT_TRUE(WaitFor([&] { return refusals() == 3 && page->Has("ok"); }));
  EXPECT_EQ(refusals(), 3);
  // A megabyte closes the socket before it is read.
  page->socket().sendTextMessage(QString(1 << 20, 'x'));
  ASSERT_TRUE(WaitFor([&] { return page->closed; }));
  EXPECT_EQ(page->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
}

TEST_F(DaemonWithSim, TenThousandEditsInASecondReachTheProcessorPacedEndingOnTheLastValue) {
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 10000; ++i) {
    page->Send({{"type", "set"}, {"address", 0x0206}, {"index", i % 241}});
    // Runs the event loop every 200 messages, so the socket can write during the burst rather than
    // only after it.
    if (i % 200 == 0) QCoreApplication::processEvents();
  }
  // 9999 % 241 is 118, the value the processor must be left with.
  const Bytes last = ValueFrame(0x0206, 9999 % 241);
  std::vector<Bytes> edits;
  ASSERT_TRUE(WaitFor([&] { return !(edits = Edits(sim.Log())).empty() && edits.back() == last; }, 60000));
  // Allows one frame per 16 ms and two over: after 1600 ms, at most 102 of the 10000 edits. The
  // clock started before the first send, so the elapsed time covers every frame.
  EXPECT_LE(edits.size(), static_cast<std::size_t>(clock.elapsed() / 16 + 2));
}

TEST(DaemonServing, BeyondLoopbackOnlyWithTheTokenItPrintedAndFromThePagesOwnOrigin) {
  e2e::SimProcess sim;
  ASSERT_TRUE(sim.Started()) << sim.Error();
  Daemon daemon({"--port", QString::fromStdString(sim.DevicePath()), "--serve", "0.0.0.0:0"});
  // Reached here over loopback only; the printed address names this machine's network address.
  const Address a = AddressOf(daemon.Url(), "127.0.0.1");
  // Checked before the address is cut at its '?': without a query, indexOf would give -1 and
  // left(-1) the whole string.
  ASSERT_EQ(a.token.size(), 32) << daemon.output.toStdString();
  const QString bare = a.ws.left(a.ws.indexOf('?'));
  // No token, a token of the right length with its first character changed, the right token from a
  // foreign origin, and both right. Only the last may get in, so each condition is tested with the
  // other one met.
  const struct {
    QString url, origin;
    bool in;
  } cases[] = {
      {bare, a.origin, false},
      {bare + "?token=" + QString(a.token).replace(0, 1, a.token[0] == '0' ? "1" : "0"), a.origin, false},
      {a.ws, "http://attacker.example", false},
      {a.ws, a.origin, true},
  };
  for (const auto& c : cases) {
    Browser b(c.origin);
    b.Open(c.url);
    // Either outcome ends the wait: a page let in is told the state, the others are closed.
    ASSERT_TRUE(WaitFor([&] { return b.closed || b.Has("state"); })) << c.url.toStdString();
    EXPECT_EQ(b.Has("state"), c.in) << c.url.toStdString() << " " << c.origin.toStdString();
  }
  ASSERT_TRUE(daemon.WaitForLine("refused: foreign origin"));
  // The token is printed once, in the address, and in no line about the clients.
  EXPECT_EQ(daemon.output.count(a.token), 1) << daemon.output.toStdString();
}

TEST(DaemonProcessors, EachPortIsAProcessorOfItsOwnAndAnEditReachesOnlyTheOneChosen) {
  e2e::SimProcess room, hall;
  ASSERT_TRUE(room.Started()) << room.Error();
  ASSERT_TRUE(hall.Started()) << hall.Error();
  // The name applies to the port before it; the second port has none and is listed as "Processor
  // 2".
  Daemon daemon({"--port", QString::fromStdString(room.DevicePath()), "--name", "Room 3", "--port",
                 QString::fromStdString(hall.DevicePath()), "--serve", "127.0.0.1:0"});
  const Address a = AddressOf(daemon.Url());
  ASSERT_FALSE(a.ws.isEmpty()) << daemon.output.toStdString();
  Browser first(a.origin), second(a.origin);
  first.Open(a.ws);
  // Without a processor in its query a page shows the first one. Appending the query this way
  // presumes a printed address that has none.
  second.Open(a.ws + "?processor=2");
  ASSERT_TRUE(WaitFor([&] { return (first.Online() && second.Online()) || first.closed || second.closed; }, 60000))
      << daemon.output.toStdString();
  ASSERT_TRUE(first.Online() && second.Online());
  const QJsonArray names = second.Find("state")->value("processors").toArray();
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0].toObject()["name"], "Room 3");
  EXPECT_EQ(names[1].toObject()["name"], "Processor 2");
  const int roomGain = first.LastValue(0x0206);
  // If the gain were 150 already, the later check that the first page kept its old value would
  // prove nothing.
  ASSERT_NE(roomGain, 150);
  // Each is named in the daemon's lines.
  EXPECT_TRUE(daemon.WaitForLine("Room 3: on-line on " + QString::fromStdString(room.DevicePath())));
  EXPECT_TRUE(daemon.WaitForLine("Processor 2: on-line on " + QString::fromStdString(hall.DevicePath())));

  second.Send({{"type", "set"}, {"address", 0x0206}, {"index", 150}, {"processor", 2}});
  first.Send({{"type", "set"}, {"address", 0x0105}, {"index", 1000}, {"processor", 1}});
  // Meant for the first, sent by a page that now shows the second: refused.
  second.Send({{"type", "set"}, {"address", 0x0103}, {"index", 130}, {"processor", 1}});
  // Sent after the refused edit on the same socket, so once this one reaches the hall, the refused
  // one has been dealt with.
  second.Send({{"type", "set"}, {"address", 0x0104}, {"index", 25}, {"processor", 2}});
  std::vector<Bytes> inRoom, inHall;
  ASSERT_TRUE(WaitFor([&] {
    inRoom = Edits(room.Log());
    inHall = Edits(hall.Log());
    return inRoom.size() >= 1 && inHall.size() >= 2;
  }));
  EXPECT_EQ(inRoom, std::vector<Bytes>{ValueFrame(0x0105, 1000)});
  EXPECT_EQ(inHall, (std::vector<Bytes>{ValueFrame(0x0206, 150), ValueFrame(0x0104, 25)}));
  EXPECT_TRUE(second.WaitForType("refused"));
  ASSERT_TRUE(WaitFor([&] { return second.LastValue(0x0206) == 150 && first.LastValue(0x0105) == 1000; }));
  EXPECT_EQ(first.LastValue(0x0206), roomGain) << "the first page was told of the second processor's edit";
  // A message without a processor number counts as one for the first.
  for (const QJsonObject& m : first.messages) EXPECT_NE(m["processor"].toInt(1), 2) << m["type"].toString().toStdString();
}

TEST(DaemonProgram, LinksNoQtGuiOrWidgets) {
  QProcess ldd;
  ldd.start("ldd", {DS521D_PATH});
  ASSERT_TRUE(ldd.waitForFinished(30000));
  const QString libraries = QString::fromUtf8(ldd.readAllStandardOutput());
  // Also shows that ldd gave a real listing; on empty output the two checks below would pass
  // without proving anything.
  EXPECT_TRUE(libraries.contains("libQt6HttpServer")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libQt6Gui")) << libraries.toStdString();
  EXPECT_FALSE(libraries.contains("libQt6Widgets")) << libraries.toStdString();
}

TEST(DaemonProgram, RefusesABadCommandLineOrAddress) {
  // A malformed address, an unknown option, a missing value, a port given twice, a name before its
  // port, two names for one port, and one name for two ports.
  for (const QStringList& args : {QStringList{"--serve", "1.2.3:x"}, QStringList{"--bogus"}, QStringList{"--port"},
                                  QStringList{"--port", "/dev/a", "--port", "/dev/a"},
                                  QStringList{"--name", "Room 3", "--port", "/dev/a"},
                                  QStringList{"--port", "/dev/a", "--name", "A", "--name", "B"},
                                  QStringList{"--port", "/dev/a", "--name", "A", "--port", "/dev/b", "--name", "A"}}) {
    QProcess p;
    p.start(DS521D_PATH, args);
    // A daemon that accepted the arguments would go on serving, and the wait would fail.
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_NE(p.exitCode(), 0) << args.join(' ').toStdString();
    EXPECT_FALSE(p.readAllStandardError().isEmpty()) << args.join(' ').toStdString();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Sockets, processes and the waits need an application object for their event loop; the core one
  // is enough, as nothing here draws.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
