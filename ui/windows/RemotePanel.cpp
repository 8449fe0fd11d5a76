/*
 * Runs the web panel on the window's own session and keeps the dialog in step with it. Serve and
 * Start both end in Listen, which stops a running server, builds a new one and keeps it only if it
 * could listen. Whether server_ is set is what counts as serving. Changes reach the dialog through
 * Refresh, which hands it a fresh State, and the dialog's requests come back as signals.
 */
#include "ui/windows/RemotePanel.h"

#include <QHostAddress>
#include <QWidget>

#include "core/session/Session.h"
#include "web/server/QrCode.h"
#include "web/server/WebPanelServer.h"

namespace ui {

RemotePanel::RemotePanel(core::Session& session, QObject* parent) : QObject(parent), session_(session) {}

RemotePanel::~RemotePanel() { Stop(); }

QString RemotePanel::Serve(const QString& where) {
  const web::ServeAddress address = web::ParseServeAddress(where);
  // Returns before Listen, so a server already running goes on.
  if (!address.error.isEmpty()) return error_ = address.error;
  return Listen(!web::IsLoopback(address.address), address.address.toString(), address.port);
}

QString RemotePanel::Start(bool network, quint16 port) {
  return Listen(network, network ? QStringLiteral("0.0.0.0") : QStringLiteral("127.0.0.1"), port);
}

QString RemotePanel::Listen(bool network, const QString& address, quint16 port) {
  Stop();
  network_ = network;
  port_ = port;
  web::WebPanelOptions options;
  options.address = QHostAddress(address);
  options.port = port;
  // Beyond this machine only with a token, new each time it starts.
  if (network) options.token = web::NewToken();
  auto server = std::make_unique<web::WebPanelServer>(options);
  server->Serve(session_);
  // On failure the local pointer destroys the new server on return and server_ stays null, while
  // network_ and port_ keep what was asked for the dialog to show.
  error_ = server->Listen();
  if (error_.isEmpty()) {
    server_ = std::move(server);
    session_.AddObserver(*server_);
    connect(server_.get(), &web::WebPanelServer::ClientAccepted, this, &RemotePanel::Refresh);
    connect(server_.get(), &web::WebPanelServer::ClientLeft, this, &RemotePanel::Refresh);
  }
  Refresh();
  return error_;
}

void RemotePanel::Stop() {
  if (!server_) return;
  // The session must drop its reference before the server is destroyed, and Refresh comes last so
  // that State reports nothing served.
  session_.RemoveObserver(*server_);
  server_.reset();
  Refresh();
}

void RemotePanel::LocalActionStarted() {
  if (server_) server_->LocalActionStarted();
}

bool RemotePanel::PageAsks() const { return server_ && server_->PageStartedTheAction(); }

QString RemotePanel::Url() const { return server_ ? server_->Url() : QString(); }

RemotePanelState RemotePanel::State() const {
  RemotePanelState state;
  state.serving = Serving();
  state.network = network_;
  state.port = port_;
  state.error = error_;
  if (server_) {
    state.url = server_->Url();
    state.clients = server_->ClientCount();
    state.qr = web::QrEncode(state.url.toStdString());
  }
  return state;
}

void RemotePanel::ShowDialog(QWidget* parent, bool english) {
  // The QPointer turns null if the parent deletes the dialog, and the next showing then makes a
  // new one.
  if (!dialog_) {
    dialog_ = new RemotePanelDialog(parent);
    connect(dialog_, &RemotePanelDialog::StartAsked, this, [this](bool network, quint16 port) { Start(network, port); });
    connect(dialog_, &RemotePanelDialog::StopAsked, this, &RemotePanel::Stop);
  }
  dialog_->SetEnglish(english);
  dialog_->ShowState(State());
  dialog_->show();
  dialog_->raise();
  dialog_->activateWindow();
}

void RemotePanel::SetEnglish(bool english) {
  if (dialog_) dialog_->SetEnglish(english);
}

void RemotePanel::Refresh() {
  if (dialog_) dialog_->ShowState(State());
}

}  // namespace ui
