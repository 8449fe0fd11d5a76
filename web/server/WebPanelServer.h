// The web panel: the page's own files over HTTP and a WebSocket per browser, on one session.
// Every client gets the whole state on connect and every change after it; what a client sends
// is checked against the catalogue and goes through the session like a desktop edit. Qt's
// HttpServer (a technical preview in 6.4) is used here and nowhere else.
#pragma once

#include <QElapsedTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/WebMessage.h"
#include "core/session/Session.h"
#include "core/session/SessionObserver.h"
#include "eq/EqResponse.h"

class QHttpServer;
class QHttpServerRequest;
class QWebSocket;

namespace web {

inline constexpr quint16 DefaultPort = 8521;

struct ServeAddress {
  QHostAddress address{QHostAddress::LocalHost};
  quint16 port = DefaultPort;
  QString error;  // why the text was refused
};
// "[ADDR:]PORT", "PORT" or "ADDR" ("0.0.0.0:8080", "8080", "[::1]:8521"); loopback and 8521 by default.
ServeAddress ParseServeAddress(const QString& text);

// Whether every connection to this address comes from this machine.
bool IsLoopback(const QHostAddress& address);
// A fresh random token: 32 hex digits from the system's random source.
QString NewToken();
// Equal texts, in a time that does not depend on where they differ.
bool SameSecret(const QByteArray& a, const QByteArray& b);

struct WebPanelOptions {
  QHostAddress address{QHostAddress::LocalHost};
  quint16 port = DefaultPort;  // 0: any free port
  // Needed on every page load and WebSocket when not empty; Listen refuses an address beyond
  // loopback without one.
  QString token;
  int editIntervalMs = 16;  // one display frame: a client's edits of one parameter at most this often
};

class WebPanelServer : public QObject, public core::ISessionObserver {
  Q_OBJECT
 public:
  explicit WebPanelServer(WebPanelOptions options, QObject* parent = nullptr);
  ~WebPanelServer() override;

  // The session served; set before Listen. The server may be that session's observer.
  void Serve(core::Session& session) { session_ = &session; }
  // Starts listening; "" or the reason it could not.
  QString Listen();
  quint16 Port() const { return port_; }
  // The page's address a user opens, token included: keep it out of logs.
  QString Url() const;
  int ClientCount() const { return static_cast<int>(clients_.size()); }

  // core::ISessionObserver: the session's events, told to every client.
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override;
  void CaptionChanged(const std::string& status) override;
  void Progress(int percent) override;
  void TransferEnded(const core::TransferResult& result) override;
  void NoticeShown(const core::Notice& notice) override;
  void QuestionAsked(const core::Question& question) override;
  void ValueShown(std::uint16_t address, std::int32_t value) override;
  void ValueStored(std::uint16_t address, std::int32_t value) override;
  void BypassesShown() override;
  void HistoryChanged() override;

 signals:
  // A client was accepted or refused (for the daemon's log); the reason never holds the token.
  void ClientAccepted(const QString& peer);
  void ClientRefused(const QString& peer, const QString& reason);

 private:
  struct Client;
  bool HostAllowed(const QByteArray& host) const;
  QString RefusalOf(QWebSocket& socket) const;
  void Accept(std::unique_ptr<QWebSocket> socket);
  void OnMessage(Client& client, const QString& text);
  void Apply(Client& client, const core::WebCommand& command);
  void Edit(std::uint16_t address, std::int32_t value);
  void FlushHeld(Client& client);
  void ArmHeldTimer(Client& client);
  void EndGesture(Client& client);
  void Drop(Client* client);

  QJsonObject StateMessage();
  QJsonObject LinkMessage() const;
  QJsonObject HistoryMessage() const;
  QJsonObject CurvesMessage(int eq);
  QJsonObject ValueEntry(const core::ParamDef& def) const;
  void Send(Client& client, const QJsonObject& message);
  void Broadcast(const QJsonObject& message);
  void Changed(std::uint16_t address);
  void ScheduleFlush();
  void Flush();

  core::Session* session_ = nullptr;
  WebPanelOptions options_;
  std::unique_ptr<QHttpServer> http_;
  quint16 port_ = 0;
  std::vector<std::unique_ptr<Client>> clients_;
  QElapsedTimer clock_;
  int gestures_ = 0;  // clients holding a gesture open

  // What changed since the last flush, told to every client at once.
  std::set<std::uint16_t> changed_;
  std::set<int> curvesStale_;
  bool linkChanged_ = false;
  bool historyChanged_ = false;
  QTimer flush_;
  eq::EqCurveCalculator curves_;

  // The link as the page shows it.
  core::LinkActivity activity_ = core::LinkActivity::Offline;
  int blocks_ = 0, total_ = 0, progress_ = 0;
  std::string caption_;
  core::TransferResult result_;
};

}  // namespace web
