// The web panel's own HTTP and WebSocket serving on QTcpServer / QTcpSocket.
#include "web/server/OwnPanelTransport.h"

#include <QCryptographicHash>
#include <QTcpSocket>
#include <QTimer>

#include <string>
#include <string_view>

#include "web/server/PanelWire.h"

namespace web {

namespace {

std::string_view View(const QByteArray& bytes) { return {bytes.constData(), static_cast<std::size_t>(bytes.size())}; }

constexpr std::string_view PlainText = "text/plain; charset=utf-8";

void Write(QTcpSocket& socket, const std::string& bytes) { socket.write(bytes.data(), static_cast<qint64>(bytes.size())); }

// Answers and closes once the answer is out; a client that never reads it is cut off.
void Finish(QTcpSocket& socket, const std::string& response) {
  Write(socket, response);
  socket.disconnectFromHost();
  QTimer::singleShot(OwnPanelTransport::HeadTimeoutMs, &socket, &QTcpSocket::abort);
}

class OwnPanelSocket final : public PanelSocket {
 public:
  // What a client may have waiting to be sent to it, at most; a client that reads nothing is
  // cut off rather than held in memory.
  static constexpr qint64 BacklogLimit = 16 * 1024 * 1024;
  static constexpr int LingerMs = 2000;  // after our close frame, for the client's

  OwnPanelSocket(QTcpSocket* tcp, std::size_t messageLimit) : tcp_(tcp), reader_(messageLimit) {
    tcp_->setParent(this);
    tcp_->setReadBufferSize(0);
    linger_.setSingleShot(true);
    connect(&linger_, &QTimer::timeout, this, [this] {
      tcp_->abort();
      Gone();
    });
    connect(tcp_, &QTcpSocket::readyRead, this, &OwnPanelSocket::Read);
    connect(tcp_, &QTcpSocket::disconnected, this, &OwnPanelSocket::Gone);
    // Frames sent right behind the handshake wait in the socket already.
    QTimer::singleShot(0, this, &OwnPanelSocket::Read);
  }
  ~OwnPanelSocket() override {
    // Its end tells nobody: the members its signals would reach are gone before it is.
    tcp_->disconnect(this);
    tcp_->abort();
  }

  void SendText(const QString& text) override {
    if (closeSent_) return;
    Send(wire::ServerFrame(wire::Text, View(text.toUtf8())));
  }
  QString Peer() const override { return tcp_->peerAddress().toString(); }

  void Close(int code, const QString& reason) {
    if (closeSent_) return;
    Send(wire::CloseFrame(code, View(reason.toUtf8())));
    closeSent_ = true;
    linger_.start(LingerMs);
  }

 private:
  void Send(const std::string& bytes) {
    if (gone_ || tcp_->state() != QAbstractSocket::ConnectedState) return;
    Write(*tcp_, bytes);
    if (tcp_->bytesToWrite() > BacklogLimit) {
      tcp_->abort();
      Gone();
    }
  }

  void Read() {
    while (!gone_ && tcp_->bytesAvailable() > 0) {
      // After a fault the stream is not read any further.
      if (reader_.Ended()) {
        tcp_->readAll();
        continue;
      }
      const QByteArray chunk = tcp_->read(16384);
      for (wire::MessageReader::Event& e : reader_.Feed(View(chunk))) {
        switch (e.kind) {
          case wire::MessageReader::Event::Kind::Text: emit TextReceived(QString::fromStdString(e.data)); break;
          case wire::MessageReader::Event::Kind::Ping:
            if (!closeSent_) Send(wire::ServerFrame(wire::Pong, e.data));
            break;
          case wire::MessageReader::Event::Kind::Close:
            // The closing handshake: the client's code echoed, then the server closes first.
            if (!closeSent_)
              Send(e.code == wire::CloseNoStatus ? wire::ServerFrame(wire::Close, {}) : wire::CloseFrame(e.code, {}));
            closeSent_ = true;
            tcp_->disconnectFromHost();
            linger_.start(LingerMs);
            break;
          case wire::MessageReader::Event::Kind::Fault: Close(e.code, QString::fromStdString(e.data)); break;
        }
      }
    }
  }

  void Gone() {
    if (gone_) return;
    gone_ = true;
    linger_.stop();
    emit Disconnected();
  }

  QTcpSocket* tcp_;
  wire::MessageReader reader_;
  QTimer linger_;
  bool closeSent_ = false;
  bool gone_ = false;
};

}  // namespace

OwnPanelTransport::OwnPanelTransport() {
  connect(&server_, &QTcpServer::newConnection, this, &OwnPanelTransport::Incoming);
}

void OwnPanelTransport::Serve(const QString& path, Page page) { pages_[path] = std::move(page); }

void OwnPanelTransport::AcceptSockets(const QString&, std::size_t messageLimit, Check check, Accepted accepted) {
  messageLimit_ = messageLimit;
  check_ = std::move(check);
  accepted_ = std::move(accepted);
}

quint16 OwnPanelTransport::Listen(const QHostAddress& address, quint16 port) {
  return server_.listen(address, port) ? server_.serverPort() : 0;
}

namespace {

// A connection still sending its request head: counted, and cut off when it takes too long.
class PendingRequest final : public QObject {
 public:
  PendingRequest(QTcpSocket& socket, int& pending) : QObject(&socket), pending_(pending) {
    ++pending_;
    timeout_.setSingleShot(true);
    connect(&timeout_, &QTimer::timeout, this, [this, &socket] {
      Done();
      Finish(socket, wire::HttpResponse(408, PlainText, "The request took too long.\n", {}));
    });
    timeout_.start(OwnPanelTransport::HeadTimeoutMs);
  }
  ~PendingRequest() override { Done(); }
  bool Reading() const { return reading_; }
  void Done() {
    if (!reading_) return;
    reading_ = false;
    timeout_.stop();
    --pending_;
  }

 private:
  int& pending_;
  QTimer timeout_;
  bool reading_ = true;
};

}  // namespace

void OwnPanelTransport::Incoming() {
  while (QTcpSocket* socket = server_.nextPendingConnection()) {
    if (pending_ >= PendingLimit) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    // Qt keeps no more of the request than its head may be long.
    socket->setReadBufferSize(static_cast<qint64>(wire::HeadLimit));
    auto* request = new PendingRequest(*socket, pending_);
    connect(socket, &QTcpSocket::readyRead, request, [this, socket, request] {
      if (request->Reading() && Answer(*socket)) request->Done();
    });
    // A socket upgraded to a WebSocket belongs to its PanelSocket from then on.
    connect(socket, &QTcpSocket::disconnected, request, [socket, request] {
      request->Done();
      if (!qobject_cast<PanelSocket*>(socket->parent())) socket->deleteLater();
    });
  }
}

bool OwnPanelTransport::Answer(QTcpSocket& socket) {
  const QByteArray bytes = socket.peek(static_cast<qint64>(wire::HeadLimit));
  const wire::HttpParse parse = wire::ParseHttpRequest(View(bytes));
  if (parse.state == wire::HttpParse::State::Incomplete) return false;
  if (parse.state == wire::HttpParse::State::Bad) {
    Finish(socket, wire::HttpResponse(parse.status, PlainText, parse.reason + "\n", {}));
    return true;
  }
  socket.read(static_cast<qint64>(parse.consumed));
  const wire::HttpRequest& r = parse.request;
  // Path and query set apart, so that a target such as "//name/" stays a path.
  const std::size_t question = r.target.find('?');
  QUrl url;
  url.setPath(QString::fromStdString(r.target.substr(0, question)), QUrl::StrictMode);
  if (question != std::string::npos) url.setQuery(QString::fromStdString(r.target.substr(question + 1)), QUrl::StrictMode);
  if (!url.isValid()) {
    Finish(socket, wire::HttpResponse(400, PlainText, "The target is no URL.\n", {}));
    return true;
  }
  const std::string* host = r.Find("host");
  const std::string* origin = r.Find("origin");
  const PanelRequest request{url, host ? QByteArray::fromStdString(*host) : QByteArray(),
                             origin ? QByteArray::fromStdString(*origin) : QByteArray(), socket.peerAddress().toString()};
  const wire::Upgrade upgrade = wire::CheckUpgrade(r);
  if (upgrade.asked) {
    if (upgrade.status != 0 || !accepted_) {
      std::vector<std::pair<std::string, std::string>> headers;
      if (upgrade.status == 426) headers.emplace_back("Sec-WebSocket-Version", "13");
      Finish(socket, wire::HttpResponse(upgrade.status ? upgrade.status : 404, PlainText,
                                        (upgrade.status ? upgrade.reason : "No WebSocket here.") + "\n", headers));
    } else {
      Upgrade(socket, request, QByteArray::fromStdString(upgrade.key));
    }
    return true;
  }
  const bool head = r.method == "HEAD";
  if (r.method != "GET" && !head) {
    Finish(socket, wire::HttpResponse(405, PlainText, "Only GET is served.\n", {{"Allow", "GET, HEAD"}}));
    return true;
  }
  const auto page = pages_.find(url.path());
  if (page == pages_.end()) {
    Finish(socket, wire::HttpResponse(404, PlainText, "Not found.\n", {}, head));
    return true;
  }
  const PanelReply reply = page->second(request);
  std::vector<std::pair<std::string, std::string>> headers;
  for (const auto& [name, value] : reply.headers) headers.emplace_back(name.toStdString(), value.toStdString());
  Finish(socket, wire::HttpResponse(reply.status, View(reply.type), View(reply.body), headers, head));
  return true;
}

void OwnPanelTransport::Upgrade(QTcpSocket& socket, const PanelRequest& request, const QByteArray& key) {
  const QByteArray accept =
      QCryptographicHash::hash(key + QByteArray::fromStdString(std::string(wire::WebSocketGuid)), QCryptographicHash::Sha1).toBase64();
  Write(socket, wire::UpgradeResponse(View(accept)));
  auto panelSocket = std::make_unique<OwnPanelSocket>(&socket, messageLimit_);
  if (const QString why = check_(request); !why.isEmpty()) {
    OwnPanelSocket* s = panelSocket.release();
    s->setParent(this);  // gone with the server at the latest
    connect(s, &PanelSocket::Disconnected, s, &QObject::deleteLater);
    QTimer::singleShot(5000, s, &QObject::deleteLater);
    s->Close(wire::ClosePolicy, why);
    return;
  }
  accepted_(std::move(panelSocket), request);
}

}  // namespace web
