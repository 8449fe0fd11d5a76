// The web panel: the page's own files over HTTP and a WebSocket per browser, on the session of
// each processor served. Every client gets the whole state of the processor it shows on connect
// and every change after it; what a client sends is checked against the catalogue and goes
// through that session like a desktop edit. HTTP and WebSockets are a PanelTransport's
// (web/server/PanelTransport.h).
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
#include "web/server/PanelTransport.h"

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

// The web panel of one or more processors, each a session of its own. A client looks at one
// processor at a time (the page's chooser, or "?processor=2" in its address) and is told that
// processor's state and changes only; what it sends goes to that processor's session only.
class WebPanelServer : public QObject, public core::ISessionObserver {
  Q_OBJECT
 public:
  explicit WebPanelServer(WebPanelOptions options, QObject* parent = nullptr);
  ~WebPanelServer() override;

  // A processor to serve, numbered 1 on in the order added, with the name the page shows.
  // Returns the observer of its session's events: the session's own, or one its observer
  // forwards to. Add every processor, then Serve each, before Listen.
  core::ISessionObserver& AddProcessor(const QString& name);
  void Serve(int processor, core::Session& session);
  // One processor only ("Processor 1"), whose events are this server's own.
  void Serve(core::Session& session);
  int ProcessorCount() const { return static_cast<int>(processors_.size()); }

  // Starts listening; "" or the reason it could not.
  QString Listen();
  quint16 Port() const { return port_; }
  // The page's address a user opens, token included: keep it out of logs.
  QString Url() const;
  int ClientCount() const { return static_cast<int>(clients_.size()); }

  // Questions are asked where the action started: on the page whose command caused them, or
  // that started the download they come from; on every page when nobody is known. The program
  // hosting the server calls this when it starts an action itself (its own menu's connect):
  // that action's questions are then the host's, and every page shows only that one is
  // waiting elsewhere, until QuestionSettled.
  void LocalActionStarted(int processor = 1);
  // A question of the processor answered outside the panel (or no longer asked).
  void QuestionSettled(int questionId, int processor = 1);
  // Whether what the processor's link does now was started by a page (its questions are then
  // that page's, and the host asks nothing itself).
  bool PageStartedTheAction(int processor = 1) const;
  // Whether the question went to a page (the host then asks nobody itself).
  bool AskedOnAPage(int questionId, int processor = 1) const;

  // core::ISessionObserver: the first processor's events (see Serve(session)).
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override;
  void CaptionChanged(const std::string& status) override;
  void Progress(int percent) override;
  void TransferEnded(const core::TransferResult& result) override;
  void DownloadFinished() override;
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
  // A client that was accepted went away.
  void ClientLeft();

 private:
  struct Client;
  struct Processor;
  Processor& First();
  Processor* ProcessorNamed(const QString& text) const;
  bool HostAllowed(const QByteArray& host) const;
  QString RefusalOf(const PanelRequest& request) const;
  void Accept(std::unique_ptr<PanelSocket> socket, const PanelRequest& request);
  void OnMessage(Client& client, const QString& text);
  void Apply(Client& client, const core::WebCommand& command, int processor);
  void FlushHeld(Client& client);
  void ArmHeldTimer(Client& client);
  void EndGesture(Client& client);
  // The client turns away from its processor (another one chosen, or it goes): its held edits
  // are sent, its gesture ends and its questions go to the processor's other clients.
  void Leave(Client& client);
  void Drop(Client* client);
  void Send(Client& client, const QJsonObject& message);

  WebPanelOptions options_;
  std::unique_ptr<PanelTransport> transport_;
  quint16 port_ = 0;
  std::vector<std::unique_ptr<Processor>> processors_;
  std::vector<std::unique_ptr<Client>> clients_;
  QElapsedTimer clock_;
};

}  // namespace web
