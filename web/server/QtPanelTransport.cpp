// The web panel's pages and WebSockets on Qt HttpServer and Qt WebSockets.
#include "web/server/QtPanelTransport.h"

#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QTimer>
#include <QWebSocket>

namespace web {

namespace {

// Adapts one QWebSocket to PanelSocket. Texts and the disconnect are passed on as signals, while a
// binary message is reported without its bytes. It owns the QWebSocket, so the connection object
// ends with this wrapper.
class QtPanelSocket final : public PanelSocket {
 public:
  explicit QtPanelSocket(std::unique_ptr<QWebSocket> socket) : socket_(std::move(socket)) {
    connect(socket_.get(), &QWebSocket::textMessageReceived, this, &PanelSocket::TextReceived);
    connect(socket_.get(), &QWebSocket::binaryMessageReceived, this, [this] { emit BinaryReceived(); });
    connect(socket_.get(), &QWebSocket::disconnected, this, &PanelSocket::Disconnected);
  }
  void SendText(const QString& text) override { socket_->sendTextMessage(text); }
  QString Peer() const override { return socket_->peerAddress().toString(); }

 private:
  std::unique_ptr<QWebSocket> socket_;
};

}  // namespace

QtPanelTransport::QtPanelTransport() : http_(std::make_unique<QHttpServer>()) {}

QtPanelTransport::~QtPanelTransport() = default;

void QtPanelTransport::Serve(const QString& path, Page page) {
  // The route outlives this call, so the handler keeps `page` for itself, moved into the lambda.
  http_->route(path, [page = std::move(page)](const QHttpServerRequest& request) {
    const PanelReply reply = page({request.url(), request.value("Host"), request.value("Origin"),
                                   request.remoteAddress().toString()});
    QHttpServerResponse response(reply.type, reply.body, static_cast<QHttpServerResponse::StatusCode>(reply.status));
    for (const auto& [name, value] : reply.headers) response.addHeader(name, value);
    return response;
  });
}

void QtPanelTransport::AcceptSockets(const QString& path, std::size_t messageLimit, Check check, Accepted accepted) {
  // The upgrade needs a route at the WebSocket's path, which answers nothing itself.
  http_->route(path, [](const QHttpServerRequest&, QHttpServerResponder&&) {});
  // The loop empties the queue of waiting connections, so one signal is enough for several of
  // them. `check` and `accepted` are captured by value because the handler outlives this call.
  connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this, messageLimit, check, accepted] {
    while (http_->hasPendingWebSocketConnections()) {
      std::unique_ptr<QWebSocket> socket = http_->nextPendingWebSocketConnection();
      if (!socket) continue;
      const PanelRequest request{socket->requestUrl(), socket->request().rawHeader("Host"), socket->origin().toUtf8(),
                                 socket->peerAddress().toString()};
      // The handshake is already done here, so a refusal cannot be an HTTP status: the client gets
      // a close frame with code 1008 and the reason.
      if (const QString why = check(request); !why.isEmpty()) {
        socket->close(QWebSocketProtocol::CloseCodePolicyViolated, why);
        // The closing handshake still needs the socket after this scope, so ownership moves from
        // the unique_ptr to the parent set next.
        QWebSocket* s = socket.release();
        s->setParent(this);  // gone with the server at the latest
        connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
        // A peer that does not answer the close is dropped after five seconds. The socket is the
        // timer's context, so if it is deleted earlier the shot does nothing.
        QTimer::singleShot(5000, s, &QObject::deleteLater);
        continue;
      }
      // A longer message closes the socket (code 1009) before any of it is read.
      socket->setMaxAllowedIncomingMessageSize(messageLimit);
      socket->setMaxAllowedIncomingFrameSize(messageLimit);
      accepted(std::make_unique<QtPanelSocket>(std::move(socket)), request);
    }
  });
}

quint16 QtPanelTransport::Listen(const QHostAddress& address, quint16 port) { return http_->listen(address, port); }

}  // namespace web
