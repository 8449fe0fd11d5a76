// The own transport over real loopback sockets, spoken to byte by byte as a client would: the
// answers to good and bad requests, the handshake, and what each protocol fault closes with.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTcpSocket>

#include <memory>
#include <string>
#include <vector>

#include "WaitFor.h"
#include "web/server/OwnPanelTransport.h"
#include "web/server/PanelWire.h"

namespace {

using web_test::WaitFor;

// A masked client frame (the key fixed).
QByteArray Frame(std::uint8_t first, const QByteArray& payload, bool masked = true) {
  // Lengths up to 125 fit in the second byte beside the mask bit. Longer ones put 126 there and
  // the length in two bytes, high byte first: 4097 becomes 0x10 0x01. The eight-byte form is not
  // written, so payloads must stay within 65535 bytes.
  QByteArray out(1, static_cast<char>(first));
  const char key[4] = {0x0A, 0x0B, 0x0C, 0x0D};
  const auto n = payload.size();
  const char mask = masked ? char(0x80) : char(0);
  if (n < 126) {
    out += static_cast<char>(mask | n);
  } else {
    out += static_cast<char>(mask | 126);
    out += static_cast<char>(n >> 8);
    out += static_cast<char>(n & 0xFF);
  }
  if (masked) out.append(key, 4);
  // The key repeats every four bytes: "{}" (0x7B 0x7D) is sent as 0x71 0x76.
  for (qsizetype i = 0; i < n; ++i) out += masked ? static_cast<char>(payload[i] ^ key[i % 4]) : payload[i];
  return out;
}

// A server frame as read back: opcode and payload.
struct ServerFrame {
  // Stays -1 when Next() got no complete frame, so a missing frame fails the opcode checks.
  int opcode = -1;
  QByteArray payload;
  // Bytes 0x03 0xE9 give 1001. The casts matter where char is signed: 0xE9 would turn negative and
  // overwrite the high byte. A payload too short for a code gives 0.
  int CloseCode() const { return payload.size() >= 2 ? (static_cast<std::uint8_t>(payload[0]) << 8) | static_cast<std::uint8_t>(payload[1]) : 0; }
};

// Runs the transport in the test's own process, so server and client share one event loop and
// progress is made only inside WaitFor. The received bytes sit in one shared buffer, so only one
// opened socket can be read at a time.
class OwnTransport : public ::testing::Test {
 protected:
  void SetUp() override {
    transport.Serve("/", [](const web::PanelRequest& r) {
      return web::PanelReply{200, "text/plain", "page of " + r.host, {{"X-Seen", r.url.query().toUtf8()}}};
    });
    // The first function decides on a socket: an empty string lets it in, any other text is the
    // reason for refusing it. Messages may hold 4096 bytes, the limit the fault cases step over by
    // one.
    transport.AcceptSockets("/ws", 4096, [this](const web::PanelRequest& r) { return r.url.path() == "/ws" ? QString() : QString("wrong path"); },
                            [this](std::unique_ptr<web::PanelSocket> s, const web::PanelRequest&) {
                              // Connected before ownership moves into the vector; the object
                              // itself stays where it is, so the connection holds.
                              QObject::connect(s.get(), &web::PanelSocket::TextReceived, [this](const QString& t) { texts.push_back(t); });
                              sockets.push_back(std::move(s));
                            });
    port = transport.Listen(QHostAddress::LocalHost, 0);
    ASSERT_NE(port, 0);
  }
  std::unique_ptr<QTcpSocket> Connect() {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QHostAddress::LocalHost, port);
    // EXPECT rather than ASSERT, since ASSERT can be used only in functions returning void.
    EXPECT_TRUE(WaitFor([&] { return s->state() == QAbstractSocket::ConnectedState; }));
    return s;
  }
  // The whole answer to `request`, up to the server's close.
  QByteArray Ask(const QByteArray& request) {
    auto s = Connect();
    s->write(request);
    QByteArray answer;
    // The end of the answer is known by the server's close alone, so an answer that left the
    // connection open would fail here.
    EXPECT_TRUE(WaitFor([&] {
      answer += s->readAll();
      return s->state() == QAbstractSocket::UnconnectedState;
    })) << request.toStdString();
    return answer + s->readAll();
  }
  // A socket past the handshake.
  std::unique_ptr<QTcpSocket> Open(const QByteArray& path = "/ws") {
    auto s = Connect();
    s->write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");
    buffer.clear();
    EXPECT_TRUE(WaitFor([&] {
      buffer += s->readAll();
      return buffer.contains("\r\n\r\n");
    }));
    const qsizetype end = buffer.indexOf("\r\n\r\n") + 4;
    handshake = buffer.left(end);
    // What follows the blank line is kept: the server's first frame may arrive together with the
    // handshake, and Next() starts from this buffer.
    buffer.remove(0, end);
    return s;
  }
  // The next frame the server sends (unmasked, as a server's must be).
  ServerFrame Next(QTcpSocket& s) {
    ServerFrame f;
    // Parses from the start of the buffer on each pass and removes bytes only once the whole frame
    // is there, so a frame arriving in pieces is read correctly and a second one behind it waits
    // for the next call. Only the one-byte and two-byte lengths are understood.
    WaitFor([&] {
      buffer += s.readAll();
      if (buffer.size() < 2) return s.state() == QAbstractSocket::UnconnectedState;
      EXPECT_EQ(buffer[1] & 0x80, 0) << "a server's frame is never masked";
      qsizetype len = buffer[1] & 0x7F, head = 2;
      if (len == 126) {
        if (buffer.size() < 4) return false;
        // A payload of 300 bytes arrives as 126, 0x01, 0x2C, with the payload from byte 4 on.
        len = (static_cast<std::uint8_t>(buffer[2]) << 8) | static_cast<std::uint8_t>(buffer[3]);
        head = 4;
      }
      if (buffer.size() < head + len) return false;
      f.opcode = buffer[0] & 0x0F;
      f.payload = buffer.mid(head, len);
      buffer.remove(0, head + len);
      return true;
    });
    return f;
  }
  bool ClosedByServer(QTcpSocket& s) {
    return WaitFor([&] {
      buffer += s.readAll();
      return s.state() == QAbstractSocket::UnconnectedState;
    });
  }

  // Declared before the sockets it hands out, so they are destroyed first.
  web::OwnPanelTransport transport;
  quint16 port = 0;
  std::vector<std::unique_ptr<web::PanelSocket>> sockets;
  std::vector<QString> texts;
  QByteArray buffer, handshake;
};

TEST_F(OwnTransport, AnswersEachRequestOnceAndClosesWithTheStatusItCalls) {
  const QByteArray page = Ask("GET /?a=1 HTTP/1.1\r\nHost: here:1\r\n\r\n");
  EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.toStdString();
  EXPECT_TRUE(page.contains("\r\nContent-Type: text/plain\r\n"));
  // "page of here:1" is 14 bytes long, and the host in it shows that the handler was given the
  // Host header.
  EXPECT_TRUE(page.contains("\r\nContent-Length: 14\r\n"));
  EXPECT_TRUE(page.contains("\r\nConnection: close\r\n"));
  EXPECT_TRUE(page.contains("\r\nX-Seen: a=1\r\n"));
  EXPECT_TRUE(page.endsWith("\r\n\r\npage of here:1"));
  const QByteArray head = Ask("HEAD / HTTP/1.1\r\nHost: h\r\n\r\n");
  EXPECT_TRUE(head.startsWith("HTTP/1.1 200 OK\r\n"));
  EXPECT_TRUE(head.endsWith("\r\n\r\n")) << "no body for HEAD";
  const struct {
    QByteArray request;
    const char* status;
  } cases[] = {
      {"GET /nothing HTTP/1.1\r\nHost: h\r\n\r\n", "404"},
      {"DELETE / HTTP/1.1\r\nHost: h\r\n\r\n", "405"},
      {"GET / HTTP/1.1\r\n\r\n", "400"},
      {"GET / HTTP/1.1\nHost: h\n\n", "400"},
      {"POST / HTTP/1.1\r\nHost: h\r\nContent-Length: 3\r\n\r\nabc", "413"},
      {"GET /%zz HTTP/1.1\r\nHost: h\r\n\r\n", "400"},
      {"GET //h/ HTTP/1.1\r\nHost: h\r\n\r\n", "400"},  // never read as an address
      {"GET /#x HTTP/1.1\r\nHost: h\r\n\r\n", "404"},  // '#' is part of the path asked for
      {"GET /ws HTTP/1.1\r\nHost: h\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 12\r\n"
       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n",
       "426"},
      {"GET / HTTP/1.1\r\nHost: h\r\nX: " + QByteArray(int(web::wire::HeadLimit), 'x') + "\r\n\r\n", "431"},
  };
  for (const auto& c : cases) {
    const QByteArray answer = Ask(c.request);
    // The space after the status keeps a longer number from matching. The request is cut to 80
    // bytes in the message because the last case is larger than the head limit.
    EXPECT_TRUE(answer.startsWith(QByteArray("HTTP/1.1 ") + c.status + " ")) << c.request.left(80).toStdString() << " -> "
                                                                           << answer.left(80).toStdString();
  }
}

TEST_F(OwnTransport, TheHandshakeAcceptsTheKeyAndTextComesInJoinedWithPingsAnswered) {
  auto s = Open();
  EXPECT_TRUE(handshake.startsWith("HTTP/1.1 101 Switching Protocols\r\n")) << handshake.toStdString();
  EXPECT_TRUE(handshake.contains("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n"));  // RFC 6455's example
  // The client can see the handshake before the accept function has run, and sockets[0] is used
  // below.
  ASSERT_TRUE(WaitFor([&] { return sockets.size() == 1; }));
  // One text message in three fragments: 0x01 begins it, 0x00 continues it and 0x80 ends it. The
  // ping (0x89) between them must be answered without disturbing the joining.
  s->write(Frame(0x01, "{\"a\":") + Frame(0x89, "beat") + Frame(0x00, "\"ä") + Frame(0x80, "\"}"));
  const ServerFrame pong = Next(*s);
  EXPECT_EQ(pong.opcode, 0xA);
  EXPECT_EQ(pong.payload, "beat");
  ASSERT_TRUE(WaitFor([&] { return !texts.empty(); }));
  EXPECT_EQ(texts, std::vector<QString>{QString::fromUtf8("{\"a\":\"ä\"}")});
  // 300 bytes are too many for the one-byte length, so this covers the server's two-byte form.
  sockets[0]->SendText(QString(300, 'z'));
  const ServerFrame out = Next(*s);
  EXPECT_EQ(out.opcode, 0x1);
  EXPECT_EQ(out.payload, QByteArray(300, 'z'));
  // The client closes: its code is echoed and the server closes the connection.
  bool gone = false;
  QObject::connect(sockets[0].get(), &web::PanelSocket::Disconnected, [&] { gone = true; });
  s->write(Frame(0x88, QByteArray("\x03\xE9", 2)));
  const ServerFrame close = Next(*s);
  EXPECT_EQ(close.opcode, 0x8);
  EXPECT_EQ(close.CloseCode(), 1001);
  EXPECT_TRUE(ClosedByServer(*s));
  EXPECT_TRUE(WaitFor([&] { return gone; }));
}

TEST_F(OwnTransport, EachFaultOfAClientClosesWithItsCodeAndNothingOfItIsDelivered) {
  // In the bad UTF-8, 0xC3 calls for a continuation byte and 0x28 is none. Cutting to 8 bytes
  // leaves two header bytes, two of length and the four of the key, with no payload. The two
  // fragments are each within the limit but add up to 4097.
  const struct {
    const char* what;
    QByteArray bytes;
    int code;
  } cases[] = {
      {"unmasked", Frame(0x81, "{}", false), 1002},
      {"binary", Frame(0x82, "{}"), 1003},
      {"bad UTF-8", Frame(0x81, "\xC3\x28"), 1007},
      {"ping over 125 bytes", Frame(0x89, QByteArray(126, 'p')), 1002},
      {"over the limit", Frame(0x81, QByteArray(4097, 'x')).left(8), 1009},  // the header is enough
      {"fragments over the limit", Frame(0x01, QByteArray(3000, 'x')) + Frame(0x80, QByteArray(1097, 'x')), 1009},
  };
  for (const auto& c : cases) {
    texts.clear();
    auto s = Open();
    s->write(c.bytes);
    const ServerFrame close = Next(*s);
    EXPECT_EQ(close.opcode, 0x8) << c.what;
    EXPECT_EQ(close.CloseCode(), c.code) << c.what;
    // The client answers with a close of its own, code 1000, which completes the closing
    // handshake.
    s->write(Frame(0x88, QByteArray("\x03\xE8", 2)));
    EXPECT_TRUE(ClosedByServer(*s)) << c.what;
    // Checked after the connection has ended, so a late delivery would be seen too.
    EXPECT_TRUE(texts.empty()) << c.what;
  }
}

TEST_F(OwnTransport, ASocketTheCheckRefusesIsClosedWithItsReason) {
  auto s = Open("/elsewhere");
  EXPECT_TRUE(handshake.startsWith("HTTP/1.1 101 "));
  const ServerFrame close = Next(*s);
  EXPECT_EQ(close.CloseCode(), 1008);
  // The first two bytes are the close code; the reason follows them.
  EXPECT_EQ(close.payload.mid(2), "wrong path");
  // The accept function was not called, so a refused socket does not reach the program. The client
  // leaves the close unanswered here, and the server has to end the connection by itself.
  EXPECT_TRUE(sockets.empty());
  EXPECT_TRUE(ClosedByServer(*s)) << "gone after the linger time at the latest";
}

}  // namespace

int main(int argc, char** argv) {
  // Must exist before the transport and its sockets, which get their events through it.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
