// A serial line behind a serial device server on the network, offered to the core as its
// ISerialPort: "tcp:HOST:PORT" moves the line's bytes as they are, "rfc2217:HOST:PORT" also
// sets the line (baud, 8N1, no flow control, DTR and RTS on) through Telnet's COM-PORT-OPTION.
#pragma once

#include <QObject>
#include <QString>
#include <QTcpSocket>
#include <QTimer>

#include <optional>
#include <string>

#include "core/NetworkPortName.h"
#include "core/Rfc2217.h"
#include "core/SerialPort.h"
#include "ui/platform/FrameDelivery.h"

namespace ui {

class NetworkPort : public QObject, public core::NamedSerialPort {
  Q_OBJECT

 public:
  // A server that has not answered (connected, and for RFC 2217 agreed to set the line) this
  // long after the open is told as not answering: within the second a port check gives a port.
  static constexpr int ConnectTimeoutMs = 1000;

  explicit NetworkPort(QObject* parent = nullptr);
  ~NetworkPort() override;

  // Returns at once: the connection is made from the event loop, and what is written until
  // the server is ready waits in order. A refused connection, a host that does not answer or
  // a server that will not set the line is then a port failure with its reason.
  core::OpenResult OpenPort() override;
  void ClosePort() override;
  bool IsOpen() const override { return open_; }
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override;
  void DiscardInput() override;

 signals:
  // The open port failed and has been closed; once per failure.
  void PortFailed(const QString& reason);

 private:
  void Connect();
  void OnConnected();
  void OnReadyRead();
  void OnError(QAbstractSocket::SocketError error);
  // What the server sent, as the line's bytes; answers to the server are written at once.
  QByteArray TakeReceived();
  void BecomeReady();
  void Fail(const std::string& why);

  QTcpSocket socket_;
  QTimer connectTimeout_;
  FrameDelivery delivery_;
  bool open_ = false;
  bool ready_ = false;       // the server takes the line's bytes: what waits has gone out
  int connectGeneration_ = 0;  // an open's deferred connect belongs to that open only
  core::NetworkPortName address_;
  std::optional<core::telnet::Rfc2217Client> telnet_;
  QByteArray waiting_;       // written before the server was ready, already escaped
};

}  // namespace ui
