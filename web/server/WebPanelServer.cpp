// The web panel's server: routes, the WebSocket's checks, the messages out and in.
#include "web/server/WebPanelServer.h"

#include <QFile>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUrlQuery>
#include <QWebSocket>

#include <cmath>

#include "core/session/ValueText.h"
#include "web/server/PanelNames.h"

// Resources of a static library are registered by name, outside any namespace.
static void RegisterPanelResources() { Q_INIT_RESOURCE(panel); }

namespace web {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

const char* KindWord(core::Kind kind) {
  switch (kind) {
    case core::Kind::OnOffPair: return "onoff";
    case core::Kind::Input: return "input";
    case core::Kind::KeySlider: return "key";
    case core::Kind::VolumeSlider: return "volume";
    case core::Kind::BalanceSlider: return "balance";
    case core::Kind::ValueSlider: return "slider";
    case core::Kind::Stepper: return "stepper";
    case core::Kind::ModeSelector: return "mode";
    case core::Kind::PowerModeSelector: return "powermode";
    case core::Kind::Phase: return "phase";
    case core::Kind::EqGain: return "eqgain";
    case core::Kind::EqQ: return "eqq";
    case core::Kind::EqFreq: return "eqfreq";
    case core::Kind::BandBypass: return "bandbypass";
    case core::Kind::EqBypass: return "eqbypass";
  }
  return "stepper";
}

// The page of the panel a row is on: its group's, except the channel volumes and mode
// selectors, which stand at the top of their channel's page.
int PageOf(const core::ParamDef& def) {
  if (def.kind == core::Kind::ModeSelector) return def.selects;
  switch (def.address) {
    case 0x000E: return core::MusicGroup;
    case 0x0011: return core::MicGroup;
    case 0x0014: return core::EffectGroup;
    default: return def.group();
  }
}

QString ActivityText(core::LinkActivity activity, int blocks, int total, bool english) {
  return Q(core::LinkActivityText(activity, blocks, english, total > 0 ? total : core::BlockTotal));
}

}  // namespace

ServeAddress ParseServeAddress(const QString& text) {
  ServeAddress out;
  QString host = text.trimmed(), port;
  if (host.startsWith('[')) {  // [v6]:port
    const int close = host.indexOf(']');
    if (close < 0) return {QHostAddress(), 0, "\"" + text + "\": ']' missing"};
    port = host.mid(close + 1);
    host = host.mid(1, close - 1);
    if (!port.isEmpty() && !port.startsWith(':')) return {QHostAddress(), 0, "\"" + text + "\": ':' expected after ']'"};
    port = port.mid(1);
  } else if (const int colon = host.lastIndexOf(':'); colon >= 0 && host.count(':') == 1) {
    port = host.mid(colon + 1);
    host = host.left(colon);
  } else if (!host.contains('.') && !host.contains(':')) {
    port = host;  // a port alone
    host.clear();
  }
  if (!port.isEmpty()) {
    bool ok = false;
    const uint p = port.toUInt(&ok);
    if (!ok || p > 65535) return {QHostAddress(), 0, "\"" + port + "\" is no port number (0 to 65535)"};
    out.port = static_cast<quint16>(p);
  }
  if (!host.isEmpty() && !out.address.setAddress(host))
    return {QHostAddress(), 0, "\"" + host + "\" is no IP address"};
  return out;
}

bool IsLoopback(const QHostAddress& address) { return address.isLoopback(); }

QString NewToken() {
  QByteArray bytes(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
  return QString::fromLatin1(bytes.toHex());
}

bool SameSecret(const QByteArray& a, const QByteArray& b) {
  // The length is no secret; the contents are compared in full whatever they hold.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

struct WebPanelServer::Client {
  std::unique_ptr<QWebSocket> socket;
  core::EditPacer pacer;
  QTimer held;  // fires when the next held edit is due
  bool gesture = false;
  explicit Client(int intervalMs) : pacer(intervalMs) { held.setSingleShot(true); }
};

WebPanelServer::WebPanelServer(WebPanelOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), http_(std::make_unique<QHttpServer>()) {
  RegisterPanelResources();
  clock_.start();
  flush_.setSingleShot(true);
  flush_.setInterval(0);
  connect(&flush_, &QTimer::timeout, this, &WebPanelServer::Flush);

  struct Asset {
    const char* path;
    const char* file;
    const char* type;
  };
  static constexpr Asset assets[] = {
      {"/app.js", ":/web/app.js", "text/javascript; charset=utf-8"},
      {"/style.css", ":/web/style.css", "text/css; charset=utf-8"},
      {"/manifest.webmanifest", ":/web/manifest.webmanifest", "application/manifest+json"},
      {"/icon.svg", ":/web/icon.svg", "image/svg+xml"},
  };
  auto file = [](const char* name) {
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  auto refused = [](const char* why, QHttpServerResponse::StatusCode code) {
    QHttpServerResponse response("text/plain; charset=utf-8", QByteArray(why), code);
    return response;
  };
  http_->route("/", [this, file, refused](const QHttpServerRequest& request) {
    if (!HostAllowed(request.value("Host")))
      return refused("This address is not served.\n", QHttpServerResponse::StatusCode::Forbidden);
    if (!options_.token.isEmpty() &&
        !SameSecret(request.query().queryItemValue("token").toUtf8(), options_.token.toUtf8()))
      return refused("Open the panel with the address ds521d printed, token included.\n",
                     QHttpServerResponse::StatusCode::Forbidden);
    QHttpServerResponse response("text/html; charset=utf-8", file(":/web/index.html"));
    response.addHeader("Cache-Control", "no-store");
    response.addHeader("Referrer-Policy", "no-referrer");  // the token stays out of other sites' logs
    response.addHeader("Content-Security-Policy", "default-src 'self'; connect-src 'self'; img-src 'self' data:");
    return response;
  });
  for (const Asset& a : assets) {
    const QByteArray body = file(a.file), type = a.type;
    http_->route(QString::fromLatin1(a.path), [this, body, type, refused](const QHttpServerRequest& request) {
      if (!HostAllowed(request.value("Host")))
        return refused("This address is not served.\n", QHttpServerResponse::StatusCode::Forbidden);
      return QHttpServerResponse(type, body);
    });
  }
  // The WebSocket's own path: the upgrade needs a route there, which answers nothing itself.
  http_->route("/ws", [](const QHttpServerRequest&, QHttpServerResponder&&) {});
  connect(http_.get(), &QAbstractHttpServer::newWebSocketConnection, this, [this] {
    while (http_->hasPendingWebSocketConnections()) Accept(http_->nextPendingWebSocketConnection());
  });
}

WebPanelServer::~WebPanelServer() {
  for (auto& client : clients_) client->socket->disconnect(this);
}

QString WebPanelServer::Listen() {
  if (!session_) return "no session to serve";
  if (!IsLoopback(options_.address) && options_.token.isEmpty())
    return "serving beyond this machine needs a token";
  const quint16 port = http_->listen(options_.address, options_.port);
  if (port == 0) return QString("cannot listen on %1:%2").arg(options_.address.toString()).arg(options_.port);
  port_ = port;
  return {};
}

QString WebPanelServer::Url() const {
  QHostAddress shown = options_.address;
  if (shown == QHostAddress::Any || shown == QHostAddress::AnyIPv4 || shown == QHostAddress::AnyIPv6) {
    // The first address of this machine a phone on the network can reach.
    shown = QHostAddress::LocalHost;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
      if (!a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLinkLocal()) {
        shown = a;
        break;
      }
  }
  const QString host = shown.protocol() == QAbstractSocket::IPv6Protocol ? "[" + shown.toString() + "]" : shown.toString();
  QString url = QString("http://%1:%2/").arg(host).arg(port_);
  if (!options_.token.isEmpty()) url += "?token=" + options_.token;
  return url;
}

// The Host a browser names must be this machine by number (or "localhost" on loopback): a
// page of another site whose name was pointed at this machine is not served.
bool WebPanelServer::HostAllowed(const QByteArray& hostHeader) const {
  QString host = QString::fromLatin1(hostHeader).trimmed();
  QString port;
  if (host.startsWith('[')) {
    const int close = host.indexOf(']');
    if (close < 0) return false;
    port = host.mid(close + 2);
    host = host.mid(1, close - 1);
  } else if (const int colon = host.lastIndexOf(':'); colon >= 0) {
    port = host.mid(colon + 1);
    host = host.left(colon);
  }
  if (port.isEmpty()) port = "80";
  if (port != QString::number(port_)) return false;
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return IsLoopback(options_.address);
  const QHostAddress address(host);
  if (address.isNull()) return false;
  if (IsLoopback(options_.address)) return address.isLoopback();
  if (options_.address == QHostAddress::Any || options_.address == QHostAddress::AnyIPv4 ||
      options_.address == QHostAddress::AnyIPv6)
    return address.isLoopback() || QNetworkInterface::allAddresses().contains(address);
  return address.isEqual(options_.address, QHostAddress::TolerantConversion);
}

QString WebPanelServer::RefusalOf(QWebSocket& socket) const {
  const QUrl url = socket.requestUrl();
  if (url.path() != "/ws") return "wrong path";
  const QByteArray host = socket.request().rawHeader("Host");
  if (!HostAllowed(host)) return "this address is not served";
  if (!options_.token.isEmpty() &&
      !SameSecret(QUrlQuery(url).queryItemValue("token").toUtf8(), options_.token.toUtf8()))
    return "missing or wrong token";
  // Only the panel's own page: its origin is this very host and port.
  if (socket.origin() != "http://" + QString::fromLatin1(host)) return "foreign origin";
  return {};
}

void WebPanelServer::Accept(std::unique_ptr<QWebSocket> socket) {
  if (!socket) return;
  const QString peer = socket->peerAddress().toString();
  if (const QString why = RefusalOf(*socket); !why.isEmpty()) {
    emit ClientRefused(peer, why);
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated, why);
    QWebSocket* s = socket.release();
    s->setParent(this);  // gone with the server at the latest
    connect(s, &QWebSocket::disconnected, s, &QObject::deleteLater);
    QTimer::singleShot(5000, s, &QObject::deleteLater);
    return;
  }
  // A longer message closes the socket (code 1009) before any of it is read.
  socket->setMaxAllowedIncomingMessageSize(core::WebMessageLimit);
  socket->setMaxAllowedIncomingFrameSize(core::WebMessageLimit);
  auto client = std::make_unique<Client>(options_.editIntervalMs);
  Client* c = client.get();
  client->socket = std::move(socket);
  connect(c->socket.get(), &QWebSocket::textMessageReceived, this, [this, c](const QString& text) { OnMessage(*c, text); });
  connect(c->socket.get(), &QWebSocket::binaryMessageReceived, this, [this, c](const QByteArray&) {
    Send(*c, {{"type", "refused"}, {"reason", "binary messages are not read"}});
  });
  connect(c->socket.get(), &QWebSocket::disconnected, this, [this, c] { Drop(c); });
  connect(&c->held, &QTimer::timeout, this, [this, c] { FlushHeld(*c); });
  clients_.push_back(std::move(client));
  emit ClientAccepted(peer);
  Send(*c, StateMessage());
}

void WebPanelServer::Drop(Client* client) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (it->get() != client) continue;
    // The last value of a drag is never lost with its page.
    for (const auto& [address, value] : client->pacer.TakeAll(clock_.elapsed())) Edit(address, value);
    EndGesture(*client);
    QWebSocket* socket = client->socket.release();
    socket->disconnect(this);
    socket->setParent(this);
    socket->deleteLater();
    clients_.erase(it);
    return;
  }
}

void WebPanelServer::OnMessage(Client& client, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  const core::WebParse parse = core::ParseWebMessage(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  QJsonObject reply{{"type", parse.command ? "ok" : "refused"}};
  if (parse.id) reply["id"] = static_cast<double>(*parse.id);
  if (!parse.command) {
    reply["reason"] = Q(parse.reason);
    Send(client, reply);
    return;
  }
  Send(client, reply);
  Apply(client, *parse.command);
}

void WebPanelServer::Apply(Client& client, const core::WebCommand& command) {
  switch (command.kind) {
    case core::WebCommandKind::Set:
      if (client.pacer.Offer(command.address, command.value, clock_.elapsed()))
        Edit(command.address, command.value);
      else
        ArmHeldTimer(client);
      break;
    case core::WebCommandKind::Undo: session_->Undo(); break;
    case core::WebCommandKind::Redo: session_->Redo(); break;
    case core::WebCommandKind::Connect:
      if (!session_->Online() && !session_->Busy()) session_->CheckPorts();
      break;
    case core::WebCommandKind::Answer: session_->Answer(command.question, command.yes); break;
    case core::WebCommandKind::Copy:
      // Checked when read; what the session still refuses (a transfer running) is told as a notice.
      session_->CopyMode(command.from, command.to);
      break;
    case core::WebCommandKind::Gesture:
      if (command.yes && !client.gesture) {
        client.gesture = true;
        if (gestures_++ == 0) session_->BeginGesture();
      } else if (!command.yes) {
        // What the drag left held belongs to its step.
        for (const auto& [address, value] : client.pacer.TakeAll(clock_.elapsed())) Edit(address, value);
        client.held.stop();
        EndGesture(client);
      }
      break;
  }
}

void WebPanelServer::EndGesture(Client& client) {
  if (!client.gesture) return;
  client.gesture = false;
  if (--gestures_ == 0) session_->EndGesture();
}

void WebPanelServer::Edit(std::uint16_t address, std::int32_t value) { session_->SetParam(address, value); }

void WebPanelServer::FlushHeld(Client& client) {
  for (const auto& [address, value] : client.pacer.Due(clock_.elapsed())) Edit(address, value);
  ArmHeldTimer(client);
}

void WebPanelServer::ArmHeldTimer(Client& client) {
  const auto due = client.pacer.NextDue();
  if (!due) return;
  if (!client.held.isActive()) client.held.start(static_cast<int>(std::max<qint64>(0, *due - clock_.elapsed())));
}

// --- what the clients are told -----------------------------------------------------------

QJsonObject WebPanelServer::ValueEntry(const core::ParamDef& def) const {
  const std::int32_t v = session_->Value(def.address);
  return {{"a", def.address}, {"v", v}, {"t", Q(core::ShownValue(def, v))}};
}

QJsonObject WebPanelServer::StateMessage() {
  QJsonArray params;
  for (const core::ParamDef& def : core::Catalogue()) {
    const PanelName name = PanelNameOf(def);
    QJsonObject p = ValueEntry(def);
    p["en"] = Q(name.en);
    p["zh"] = Q(name.zh);
    p["kind"] = KindWord(def.kind);
    p["min"] = def.min;
    p["max"] = def.max;
    p["group"] = def.group();
    p["page"] = PageOf(def);
    if (def.eq >= 0) p["eq"] = def.eq;
    if (def.band > 0) p["band"] = def.band;
    // The shown text of every value, for a page that shows a slider's text while it moves.
    if (def.max - def.min <= 256) {
      QJsonArray texts;
      for (std::int32_t v = def.min; v <= def.max; ++v) texts.append(Q(core::ShownValue(def, v)));
      p["texts"] = texts;
    }
    params.append(p);
  }
  QJsonArray curves;
  for (int eq = 0; eq < core::EqCount; ++eq) curves.append(CurvesMessage(eq));
  return {{"type", "state"}, {"params", params},  {"link", LinkMessage()},
          {"history", HistoryMessage()}, {"curves", curves}, {"axis", QJsonObject{{"decades", eq::AxisDecades}, {"span", eq::AxisSpan}}}};
}

QJsonObject WebPanelServer::LinkMessage() const {
  return {{"type", "link"},
          {"online", session_->Online()},
          {"busy", session_->Busy()},
          {"caption", Q(caption_)},
          {"activity", QJsonObject{{"en", ActivityText(activity_, blocks_, total_, true)},
                                   {"zh", ActivityText(activity_, blocks_, total_, false)}}},
          {"progress", progress_},
          {"result", QJsonObject{{"en", Q(core::TransferResultText(result_, true))},
                                 {"zh", Q(core::TransferResultText(result_, false))}}}};
}

QJsonObject WebPanelServer::HistoryMessage() const {
  const core::SessionHistory& h = session_->history();
  return {{"type", "history"},
          {"canUndo", h.CanUndo()},
          {"canRedo", h.CanRedo()},
          {"undo", QJsonObject{{"en", Q(h.UndoText(true))}, {"zh", Q(h.UndoText(false))}}},
          {"redo", QJsonObject{{"en", Q(h.RedoText(true))}, {"zh", Q(h.RedoText(false))}}}};
}

QJsonObject WebPanelServer::CurvesMessage(int eq) {
  const int group = core::EqGroup[static_cast<std::size_t>(eq)];
  const int mode = session_->CurrentMode()[static_cast<std::size_t>(group)];
  const eq::EqCurves& c = curves_.Compute(session_->image(), eq, mode, eq::CurveStateFromImage(session_->image(), eq, mode));
  auto points = [](const std::array<float, eq::CurvePoints>& ys) {
    QJsonArray a;
    for (const float y : ys) a.append(std::isfinite(y) ? std::round(y * 100.0) / 100.0 : 0.0);
    return a;
  };
  QJsonArray markers;
  for (const eq::MarkerPoint& m : c.markers) markers.append(QJsonArray{m.x, std::round(m.y * 100.0) / 100.0});
  QJsonObject out{{"type", "curves"}, {"eq", eq}, {"first", points(c.first)}, {"markers", markers}};
  if (c.hasSecond) out["second"] = points(c.second);
  return out;
}

void WebPanelServer::Send(Client& client, const QJsonObject& message) {
  client.socket->sendTextMessage(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

void WebPanelServer::Broadcast(const QJsonObject& message) {
  if (clients_.empty()) return;
  const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
  for (auto& client : clients_) client->socket->sendTextMessage(text);
}

void WebPanelServer::Changed(std::uint16_t address) {
  const core::ParamDef* def = core::FindParam(address);
  if (!def) return;
  changed_.insert(address);
  if (def->eq >= 0) curvesStale_.insert(def->eq);
  if (def->kind == core::Kind::ModeSelector) curvesStale_.insert(def->selects - 1);
  ScheduleFlush();
}

void WebPanelServer::ScheduleFlush() {
  if (clients_.empty()) {  // a page that comes later gets the whole state anyway
    changed_.clear();
    curvesStale_.clear();
    linkChanged_ = historyChanged_ = false;
    return;
  }
  if (!flush_.isActive()) flush_.start();
}

// Everything that changed since the last turn of the event loop, to every client at once.
void WebPanelServer::Flush() {
  if (clients_.empty()) return ScheduleFlush();
  if (!changed_.empty()) {
    QJsonArray values;
    for (const std::uint16_t address : changed_) values.append(ValueEntry(*core::FindParam(address)));
    changed_.clear();
    Broadcast({{"type", "values"}, {"values", values}});
  }
  for (const int eq : curvesStale_) Broadcast(CurvesMessage(eq));
  curvesStale_.clear();
  if (linkChanged_) Broadcast(LinkMessage());
  if (historyChanged_) Broadcast(HistoryMessage());
  linkChanged_ = historyChanged_ = false;
}

// --- the session's events ------------------------------------------------------------------

void WebPanelServer::StatusEntered(core::LinkActivity activity, int blocks, int total) {
  activity_ = activity;
  blocks_ = blocks;
  total_ = total;
  linkChanged_ = true;
  ScheduleFlush();
}

void WebPanelServer::CaptionChanged(const std::string& status) {
  caption_ = status;
  linkChanged_ = true;
  ScheduleFlush();
}

void WebPanelServer::Progress(int percent) {
  progress_ = percent;
  linkChanged_ = true;
  ScheduleFlush();
}

void WebPanelServer::TransferEnded(const core::TransferResult& result) {
  result_ = result;
  linkChanged_ = true;
  ScheduleFlush();
}

void WebPanelServer::NoticeShown(const core::Notice& notice) {
  // A banner on every page; nothing waits for it.
  const char* kind = notice.kind == core::NoticeKind::Error ? "error" : notice.kind == core::NoticeKind::Note ? "note" : "information";
  Broadcast({{"type", "notice"}, {"kind", kind}, {"text", Q(notice.text)}, {"title", Q(notice.title)}});
}

void WebPanelServer::QuestionAsked(const core::Question& question) {
  Broadcast({{"type", "question"}, {"question", question.id}, {"text", Q(question.text)}, {"title", Q(question.title)}});
}

void WebPanelServer::ValueShown(std::uint16_t address, std::int32_t) { Changed(address); }
void WebPanelServer::ValueStored(std::uint16_t address, std::int32_t) { Changed(address); }

void WebPanelServer::BypassesShown() {
  for (int eq = 0; eq < core::EqCount; ++eq) curvesStale_.insert(eq);
  ScheduleFlush();
}

void WebPanelServer::HistoryChanged() {
  historyChanged_ = true;
  ScheduleFlush();
}

}  // namespace web
