// The remote panel of the desktop program: the web panel served on the window's own session,
// so that a phone, the desktop and any other page edit the same processor, and the window that
// starts it, stops it and shows its address.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

#include "ui/windows/RemotePanelDialog.h"

class QWidget;
namespace core {
class Session;
}
namespace web {
class WebPanelServer;
}

namespace ui {

class RemotePanel : public QObject {
  Q_OBJECT
 public:
  explicit RemotePanel(core::Session& session, QObject* parent = nullptr);
  ~RemotePanel() override;

  // Serves "[ADDR:]PORT" (the --serve option): "" or why not.
  QString Serve(const QString& where);
  // Serves on loopback, or on every address with a fresh token; "" or why not.
  QString Start(bool network, quint16 port);
  void Stop();
  bool Serving() const { return server_ != nullptr; }
  // The window starts a link action itself (a connect, a port check): its questions are the
  // window's, and the pages show that one waits elsewhere.
  void LocalActionStarted();
  // Whether a page started what the link does now: its questions are asked on that page.
  bool PageAsks() const;
  QString Url() const;
  RemotePanelState State() const;

  // The window, made at its first showing and kept in the program's language.
  void ShowDialog(QWidget* parent, bool english);
  void SetEnglish(bool english);

 private:
  QString Listen(bool network, const QString& address, quint16 port);
  void Refresh();

  core::Session& session_;
  std::unique_ptr<web::WebPanelServer> server_;
  bool network_ = false;
  quint16 port_ = 8521;
  QString error_;
  QPointer<RemotePanelDialog> dialog_;
};

}  // namespace ui
