// ds521d's session and panel.
#include "Daemon.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace daemon_tool {

namespace {
void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}
}  // namespace

Daemon::Daemon(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {
  core::SessionOptions session;
  session.firstPorts = options_.ports;
  if (options_.ports.empty()) session.systemPorts = [] { return ui::AnyPort::PortNames(); };
  session.baudText = options_.baud;
  session.english = true;
  session_ = std::make_unique<core::Session>(
      port_, core::SessionTimers{download_, upload_, portCheck_, presenceProbe_, reconnect_}, *this, session);
  download_.SetOnTick([this] { session_->DownloadTick(); });
  upload_.SetOnTick([this] { session_->UploadTick(); });
  portCheck_.SetOnTick([this] { session_->PortCheckTick(); });
  presenceProbe_.SetOnTick([this] { session_->PresenceProbeTick(); });
  reconnect_.SetOnTick([this] { session_->ReconnectTick(); });
}

Daemon::~Daemon() {
  server_.reset();
  session_.reset();
  port_.ClosePort();
}

bool Daemon::Start() {
  const web::ServeAddress where = web::ParseServeAddress(QString::fromStdString(options_.serve));
  if (!where.error.isEmpty()) {
    std::fprintf(stderr, "ds521d: --serve %s\n", where.error.toUtf8().constData());
    return false;
  }
  web::WebPanelOptions panel;
  panel.address = where.address;
  panel.port = where.port;
  // Beyond this machine only with the token, new in every run.
  if (!web::IsLoopback(where.address)) panel.token = web::NewToken();
  server_ = std::make_unique<web::WebPanelServer>(panel);
  server_->Serve(*session_);
  connect(server_.get(), &web::WebPanelServer::ClientAccepted, this,
          [](const QString& peer) { Line("panel: client " + peer.toStdString() + " connected"); });
  connect(server_.get(), &web::WebPanelServer::ClientRefused, this, [](const QString& peer, const QString& why) {
    Line("panel: client " + peer.toStdString() + " refused: " + why.toStdString());
  });
  if (const QString error = server_->Listen(); !error.isEmpty()) {
    std::fprintf(stderr, "ds521d: %s\n", error.toUtf8().constData());
    return false;
  }
  Line("web panel: " + server_->Url().toStdString());
  session_->ShowAll();
  session_->CheckPorts();
  return true;
}

void Daemon::Stop() {
  if (stopped_) return;
  stopped_ = true;
  session_->Close();
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void Daemon::StatusEntered(core::LinkActivity activity, int blocks, int total) {
  if (server_) server_->StatusEntered(activity, blocks, total);
  if (activity == core::LinkActivity::Online) Line("on-line on " + session_->PortText());
  if (activity == core::LinkActivity::Offline) Line("off-line");
}

void Daemon::TransferEnded(const core::TransferResult& result) {
  if (server_) server_->TransferEnded(result);
  if (const std::string text = core::TransferResultText(result, true); !text.empty()) Line(text);
}

void Daemon::NoticeShown(const core::Notice& notice) {
  if (server_) server_->NoticeShown(notice);
  Line("notice: " + notice.text);
}

}  // namespace daemon_tool
