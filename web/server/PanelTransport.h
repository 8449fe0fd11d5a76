// How the web panel's server meets the network: its pages over HTTP and a WebSocket per
// browser, behind one small interface. Two of them: Qt's HttpServer and WebSockets where
// those modules exist, and the program's own on QtNetwork alone (Windows builds of Qt made
// from qtbase only). AEC_WEB_TRANSPORT=own or =qt chooses one; Qt's is the default where built.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>

namespace web {

// What a page load or a WebSocket asked for.
struct PanelRequest {
  QUrl url;  // path and query as asked
  QByteArray host;  // the Host header
  QByteArray origin;  // the Origin header (WebSockets)
  QString peer;  // the client's address
};

struct PanelReply {
  int status = 200;
  QByteArray type;  // Content-Type
  QByteArray body;
  QList<QPair<QByteArray, QByteArray>> headers;
};

// One browser's WebSocket, accepted.
class PanelSocket : public QObject {
  Q_OBJECT
 public:
  virtual void SendText(const QString& text) = 0;
  virtual QString Peer() const = 0;

 signals:
  void TextReceived(const QString& text);
  void BinaryReceived();  // Qt's transport only: the own one closes such a socket (1003)
  void Disconnected();
};

class PanelTransport : public QObject {
  Q_OBJECT
 public:
  using Page = std::function<PanelReply(const PanelRequest&)>;
  // "" lets the WebSocket in; anything else is the reason it is closed with (1008).
  using Check = std::function<QString(const PanelRequest&)>;
  using Accepted = std::function<void(std::unique_ptr<PanelSocket>, const PanelRequest&)>;

  // Answers GET `path` (the query aside).
  virtual void Serve(const QString& path, Page page) = 0;
  // WebSockets: upgraded, then checked; a message longer than `messageLimit` closes the socket
  // (1009) before it is read. Set before Listen.
  virtual void AcceptSockets(const QString& path, std::size_t messageLimit, Check check, Accepted accepted) = 0;
  // The port listened on, 0 when it could not.
  virtual quint16 Listen(const QHostAddress& address, quint16 port) = 0;
};

enum class TransportKind { Qt, Own };
// Qt's where built, unless AEC_WEB_TRANSPORT says "own" (or "qt").
TransportKind DefaultTransport();
bool QtTransportBuilt();
std::unique_ptr<PanelTransport> MakePanelTransport(TransportKind kind = DefaultTransport());

}  // namespace web
