// The web panel's transport on Qt HttpServer (a technical preview in 6.4) and Qt WebSockets.
#pragma once

#include <memory>

#include "web/server/PanelTransport.h"

class QHttpServer;

namespace web {

class QtPanelTransport final : public PanelTransport {
  Q_OBJECT
 public:
  QtPanelTransport();
  ~QtPanelTransport() override;
  void Serve(const QString& path, Page page) override;
  void AcceptSockets(const QString& path, std::size_t messageLimit, Check check, Accepted accepted) override;
  quint16 Listen(const QHostAddress& address, quint16 port) override;

 private:
  std::unique_ptr<QHttpServer> http_;
};

}  // namespace web
