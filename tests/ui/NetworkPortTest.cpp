// NetworkPort against a small server on loopback: raw TCP and RFC 2217 deliver frame by frame
// like a local port, 0xFF crosses RFC 2217 intact both ways, writes made while connecting go
// out in order after the line's settings, every kind of failure is told once with its reason,
// and an open closed at once (a port scan) does not connect.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <string>
#include <vector>

#include "core/Frames.h"
#include "core/Rfc2217.h"
#include "ui/platform/AnyPort.h"
#include "ui/platform/NetworkPort.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace core::telnet;

// The explicit length keeps zero bytes, which these frames contain; a conversion that stopped at
// the first zero would cut them short.
QByteArray Q(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }
Bytes B(const QByteArray& q) { return Bytes(q.begin(), q.end()); }

// The serial device server: accepts, records what it hears, sends what the test says, and in
// RFC 2217 mode answers the client's COM-PORT-OPTION as told.
class Server : public QObject {
 public:
  // None and Silent behave alike here: the server records what it hears and answers nothing. Agree
  // and Refuse answer the client's offer of the option with DO or DONT.
  enum class Telnet { None, Agree, Refuse, Silent };
  explicit Server(Telnet telnet = Telnet::None, std::uint32_t answeredBaud = 0)
      : telnet_(telnet), answeredBaud_(answeredBaud) {
    // Port 0 lets the system pick a free port, so tests don't collide; Name() reads back the one
    // chosen.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One signal can stand for several waiting connections, so the loop takes them all. `peer`
      // ends up as the latest one, while `connections` counts every one accepted.
      while (QTcpSocket* s = server_.nextPendingConnection()) {
        ++connections;
        peer = s;
        connect(s, &QTcpSocket::readyRead, this, [this, s] { OnData(s); });
      }
    });
  }
  std::string Name(const char* scheme) const {
    return std::string(scheme) + ":127.0.0.1:" + std::to_string(server_.serverPort());
  }
  void Stop() { server_.close(); }
  // Needs a connected `peer`, so tests first wait for a connection or for received data. The flush
  // starts the write at once instead of on a later pass of the event loop.
  void Send(const Bytes& bytes) {
    peer->write(Q(bytes));
    peer->flush();
  }
  bool Has(const Bytes& part) const { return received.contains(Q(part)); }

  // Everything heard since the start, over all connections. TCP may split a request over several
  // reads, so searches run over the whole buffer, not over the latest piece.
  QByteArray received;
  QTcpSocket* peer = nullptr;
  int connections = 0;

 private:
  void OnData(QTcpSocket* s) {
    received += s->readAll();
    if (telnet_ == Telnet::None || telnet_ == Telnet::Silent) return;
    // The offer stays in `received`, so without the flag each later read would find it again and
    // answer it again.
    if (!answered_ && Has({IAC, WILL, OptComPort})) {
      answered_ = true;
      s->write(Q({IAC, telnet_ == Telnet::Agree ? DO : DONT, OptComPort}));
    }
    const qsizetype at = received.indexOf(Q({IAC, SB, OptComPort, SetBaudRate}));
    // The baud request is 10 bytes: 4 of header, 4 of rate, then IAC SE. Until all of them are in,
    // the next read tries again. The fixed length holds because the rates used here contain no
    // 0xFF that would be doubled: 115200 is 00 01 C2 00.
    if (!baudAnswered_ && at >= 0 && received.size() >= at + 10) {
      baudAnswered_ = true;
      Bytes asked(received.begin() + at + 4, received.begin() + at + 8);
      // Zero echoes the rate asked for, which accepts it. Another value is sent high byte first,
      // so 9600 goes out as 00 00 25 80 and tells the client that the line runs at a different
      // speed.
      const std::uint32_t baud = answeredBaud_;
      Bytes answer{IAC, SB, OptComPort, SetBaudRate + ServerOffset};
      if (baud == 0)
        answer.insert(answer.end(), asked.begin(), asked.end());
      else
        answer.insert(answer.end(), {static_cast<std::uint8_t>(baud >> 24), static_cast<std::uint8_t>(baud >> 16),
                                     static_cast<std::uint8_t>(baud >> 8), static_cast<std::uint8_t>(baud)});
      answer.insert(answer.end(), {IAC, SE});
      s->write(Q(answer));
    }
  }

  QTcpServer server_;
  Telnet telnet_;
  std::uint32_t answeredBaud_;
  bool answered_ = false;
  bool baudAnswered_ = false;
};

// Keeps one entry per callback, so tests see where the port cut the stream and how often it
// reported a failure. The bytes are copied out of the port's buffer.
struct Recorder {
  explicit Recorder(core::ISerialPort& port) {
    port.SetOnReceiveData([this](const std::uint8_t* b, std::uint16_t n) { chunks.emplace_back(b, b + n); });
    port.SetOnPortFailed([this](const std::string& reason) { failures.push_back(reason); });
  }
  std::vector<Bytes> chunks;
  std::vector<std::string> failures;
};

// The limit of a wait in milliseconds; a wait ends as soon as its condition holds. Client and
// server share this thread, so their traffic moves only while such a wait runs the event loop.
constexpr int Generous = 10000;

Bytes Frame(std::uint16_t address, std::int32_t value) {
  const auto f = core::MakeCommandFrame(core::CmdWriteValue, address, value);
  return Bytes(f.begin(), f.end());
}

TEST(NetworkPort, RawTcpHandsOnFramesAtOnceAndOtherBytesBySilenceAndAt2048) {
  Server server;
  ui::NetworkPort port;
  Recorder got(port);
  port.SetCommName(server.Name("tcp"));
  ASSERT_TRUE(port.OpenPort());
  EXPECT_TRUE(port.IsOpen());
  const Bytes request = Frame(core::ConnectAddress, 1);
  ASSERT_TRUE(port.WriteBytes(request.data(), request.size()));  // still connecting: it waits
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() >= 7; }, Generous));
  EXPECT_EQ(B(server.received), request);

  const Bytes reply = Frame(core::FlowAddress, 1);
  Bytes stream = reply;
  stream.insert(stream.end(), {0x01, 0x02, 0x03});
  server.Send(stream);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.chunks.size() >= 2; }, Generous));
  // The server sent ten bytes in one write, yet two chunks arrive: the complete frame of seven,
  // then the three loose bytes, which form no frame and are handed on after a silence.
  EXPECT_EQ(got.chunks, (std::vector<Bytes>{reply, {0x01, 0x02, 0x03}}));

  got.chunks.clear();
  // No byte here can start a frame, so only the size limit and silence cut the stream: 2048 + 2048
  // + 904 = 5000.
  Bytes noFrame(5000, 0x11);
  server.Send(noFrame);
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.chunks.size() >= 3; }, Generous));
  ASSERT_EQ(got.chunks.size(), 3u);
  EXPECT_EQ(got.chunks[0].size(), 2048u);
  EXPECT_EQ(got.chunks[1].size(), 2048u);
  EXPECT_EQ(got.chunks[2].size(), 904u);
  EXPECT_TRUE(got.failures.empty());
}

TEST(NetworkPort, Rfc2217SetsTheLineFirstAndCarries0xFFIntactBothWays) {
  Server server(Server::Telnet::Agree);
  ui::NetworkPort port;
  Recorder got(port);
  port.SetCommName(server.Name("rfc2217"));
  port.SetBaudRate(115200);
  ASSERT_TRUE(port.OpenPort());
  const Bytes value = Frame(0x0100, 0xFF);  // FC A1 01 00 00 FF 9D
  ASSERT_TRUE(port.WriteBytes(value.data(), value.size()));
  // 0xFF is telnet's own command byte, so as data it is sent twice and the seven-byte frame
  // crosses as eight.
  const Bytes escaped{0xFC, 0xA1, 0x01, 0x00, 0x00, 0xFF, 0xFF, 0x9D};
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.Has(escaped); }, Generous));
  const Bytes settings = Rfc2217Client::LineSettings(115200);
  // Has to be asserted before the order is compared: a missing sequence has index -1, which would
  // count as coming first.
  ASSERT_TRUE(server.Has(settings));
  EXPECT_LT(server.received.indexOf(Q(settings)), server.received.indexOf(Q(escaped)))
      << "data went out before the line was set";

  // From the server: the same frame escaped, a notification between its bytes.
  server.Send({0xFC, 0xA1, 0x01, 0x00, IAC, SB, 44, 107, 0x30, IAC, SE, 0x00, 0xFF, 0xFF, 0x9D});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !got.chunks.empty(); }, Generous));
  // The notification is taken out, the doubled 0xFF becomes one again, and the halves around them
  // join into a single chunk.
  EXPECT_EQ(got.chunks, std::vector<Bytes>{value});
  EXPECT_TRUE(got.failures.empty());
  EXPECT_TRUE(port.IsOpen());
}

TEST(NetworkPort, EveryFailureIsToldOnceWithItsReason) {
  struct Case {
    const char* what;
    const char* scheme;
    Server::Telnet telnet;
    // Zero accepts the client's rate. The last case answers 9600 while the port, given no rate by
    // the test, asks for 57600.
    std::uint32_t answeredBaud;
    bool stopServerFirst;
    bool resetAfterConnect;
    const char* reason;
  };
  const Case cases[] = {
      {"refused connection", "tcp", Server::Telnet::None, 0, true, false, "refused"},
      {"reset by the server", "tcp", Server::Telnet::None, 0, false, true, "closed"},
      {"reset over RFC 2217 before the agreement", "rfc2217", Server::Telnet::Silent, 0, false, true,
       "before it agreed to set the serial line"},
      {"server that never answers the negotiation", "rfc2217", Server::Telnet::Silent, 0, false, false,
       "no answer from 127.0.0.1 port"},
      {"server without COM-PORT-OPTION", "rfc2217", Server::Telnet::Refuse, 0, false, false,
       "does not set the serial line"},
      {"server that keeps another baud", "rfc2217", Server::Telnet::Agree, 9600, false, false,
       "refused 57600 baud (its line runs at 9600 baud)"},
  };
  for (const Case& c : cases) {
    Server server(c.telnet, c.answeredBaud);
    // Taken before Stop(), because a closed QTcpServer reports port 0.
    const std::string name = server.Name(c.scheme);
    if (c.stopServerFirst) server.Stop();
    ui::NetworkPort port;
    Recorder got(port);
    // A failure is announced both by the signal and by the callback in Recorder; each is counted
    // by itself.
    QSignalSpy failed(&port, &ui::NetworkPort::PortFailed);
    port.SetCommName(name);
    // Opening succeeds even with the server stopped: it only begins the connection, and the
    // failure arrives later through the event loop.
    ASSERT_TRUE(port.OpenPort()) << c.what;
    if (c.resetAfterConnect) {
      ASSERT_TRUE(QTest::qWaitFor([&] { return server.peer != nullptr; }, Generous)) << c.what;
      server.peer->abort();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return !got.failures.empty(); }, Generous)) << c.what;
    EXPECT_FALSE(port.IsOpen()) << c.what;
    EXPECT_EQ(failed.count(), 1) << c.what;
    ASSERT_EQ(got.failures.size(), 1u) << c.what;
    EXPECT_TRUE(got.failures[0].starts_with(name + ": ")) << got.failures[0];
    EXPECT_NE(got.failures[0].find(c.reason), std::string::npos) << c.what << ": " << got.failures[0];
    const Bytes probe = Frame(core::FlowAddress, 3);
    // While connecting, a write is accepted and waits; after a failure it has to be refused.
    EXPECT_FALSE(port.WriteBytes(probe.data(), probe.size())) << c.what;
  }
}

TEST(NetworkPort, AMalformedNameFailsToOpenWithItsForm) {
  // The first name has no port number, the second one above 65535. Both fail inside OpenPort()
  // itself, unlike the network failures, which are told later.
  for (const char* name : {"tcp:127.0.0.1", "rfc2217:host:99999"}) {
    ui::NetworkPort port;
    port.SetCommName(name);
    const core::OpenResult opened = port.OpenPort();
    EXPECT_FALSE(opened) << name;
    EXPECT_EQ(opened.kind, core::OpenFailure::NotFound) << name;
    EXPECT_NE(opened.reason.find("HOST:PORT"), std::string::npos) << opened.reason;
  }
}

TEST(NetworkPort, AnOpenClosedAtOnceNeverConnects) {
  Server server;
  ui::AnyPort port;
  Recorder got(port);
  port.SetCommName(server.Name("tcp"));
  ASSERT_TRUE(port.OpenPort());
  // No event loop runs between the two opens, so the first is withdrawn before it reaches the
  // network.
  port.ClosePort();  // as a port scan does with every name
  ASSERT_TRUE(port.OpenPort());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.connections > 0; }, Generous));
  const Bytes request = Frame(core::ConnectAddress, 1);
  port.WriteBytes(request.data(), request.size());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.received.size() >= 7; }, Generous));
  // Checked only after the request has arrived, which gives a connection from the first open time
  // to be counted.
  EXPECT_EQ(server.connections, 1) << "the scan's open reached the server (one connection per device)";
  EXPECT_TRUE(got.failures.empty());
}

TEST(NetworkPort, AnyPortPicksTheBackendByTheName) {
  Server server;
  ui::AnyPort port;
  // Set once, before any name is chosen; the callbacks must still work after the port switches
  // from the local backend to the network one.
  Recorder got(port);
  port.SetCommName("/dev/no-such-serial-port");
  EXPECT_EQ(port.OpenPort().kind, core::OpenFailure::NotFound);
  port.SetCommName(server.Name("tcp"));
  ASSERT_TRUE(port.OpenPort());
  EXPECT_TRUE(port.network().IsOpen());
  EXPECT_FALSE(port.local().IsOpen());
  ASSERT_TRUE(QTest::qWaitFor([&] { return server.peer != nullptr; }, Generous));
  server.Send(Frame(core::FlowAddress, 1));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !got.chunks.empty(); }, Generous));
  EXPECT_EQ(got.chunks, std::vector<Bytes>{Frame(core::FlowAddress, 1)});
  server.peer->abort();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !got.failures.empty(); }, Generous));
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
