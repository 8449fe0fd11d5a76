// The web panel's transport on QtNetwork alone: the program's own HTTP/1.1 request reader and
// WebSocket server side (web/server/PanelWire.h), for a Qt without HttpServer and WebSockets.
// One request per connection (Connection: close); GET and HEAD only, no request bodies.
#pragma once

#include <QTcpServer>

#include <map>

#include "web/server/PanelTransport.h"

class QTcpSocket;

namespace web {

class OwnPanelTransport final : public PanelTransport {
  Q_OBJECT
 public:
  // Connections still sending their request head, at most; more are closed at once.
  static constexpr int PendingLimit = 64;
  // Time a client has to send its request head.
  static constexpr int HeadTimeoutMs = 10000;

  OwnPanelTransport();
  void Serve(const QString& path, Page page) override;
  void AcceptSockets(const QString& path, std::size_t messageLimit, Check check, Accepted accepted) override;
  quint16 Listen(const QHostAddress& address, quint16 port) override;

 private:
  void Incoming();
  // Reads the head of `socket`'s request when it is whole, and answers it; false while incomplete.
  bool Answer(QTcpSocket& socket);
  void Upgrade(QTcpSocket& socket, const PanelRequest& request, const QByteArray& key);

  int pending_ = 0;  // before server_: its sockets count down as they go
  std::map<QString, Page> pages_;
  std::size_t messageLimit_ = 0;
  Check check_;
  Accepted accepted_;
  QTcpServer server_;
};

}  // namespace web
