// The web panel's server: routes, the WebSocket's checks, the messages out and in.
#include "web/server/WebPanelServer.h"

#include <QFile>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

#include "core/session/ValueText.h"
#include "web/server/PanelNames.h"

// Resources of a static library are registered by name, outside any namespace.
static void RegisterPanelResources() { Q_INIT_RESOURCE(panel); }

namespace web {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The word sent as `kind` with each parameter of the state message. A value outside the listed
// kinds ends as "stepper".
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

// A `total` of 0 means that no block count was told, and core::BlockTotal stands in for it.
QString ActivityText(core::LinkActivity activity, int blocks, int total, bool english) {
  return Q(core::LinkActivityText(activity, blocks, english, total > 0 ? total : core::BlockTotal));
}

}  // namespace

// Takes an address, a port, or both, with an IPv6 address in brackets when a port follows. A part
// that is not given keeps the default of ServeAddress. On failure the third member holds the error
// text and the address is null.
ServeAddress ParseServeAddress(const QString& text) {
  ServeAddress out;
  QString host = text.trimmed(), port;
  if (host.startsWith('[')) {  // [v6]:port
    const int close = host.indexOf(']');
    if (close < 0) return {QHostAddress(), 0, "\"" + text + "\": ']' missing"};
    // For "[v6]:8080" the bracket is at 3: the port part becomes ":8080" and the host "v6". The
    // colon is dropped only after it has been checked, and "[v6]" alone leaves the port empty.
    port = host.mid(close + 1);
    host = host.mid(1, close - 1);
    if (!port.isEmpty() && !port.startsWith(':')) return {QHostAddress(), 0, "\"" + text + "\": ':' expected after ']'"};
    port = port.mid(1);
  } else if (const int colon = host.lastIndexOf(':'); colon >= 0 && host.count(':') == 1) {
    // Exactly one colon separates a host from its port. A bare IPv6 address has several, so it
    // matches neither this branch nor the next and stays whole as the host.
    port = host.mid(colon + 1);
    host = host.left(colon);
  } else if (!host.contains('.') && !host.contains(':')) {
    // Text without a dot or a colon is read as a port: "8080" sets the port and leaves the address
    // at its default, and a word such as "localhost" ends in the port error below.
    port = host;  // a port alone
    host.clear();
  }
  if (!port.isEmpty()) {
    bool ok = false;
    const uint p = port.toUInt(&ok);
    if (!ok || p > 65535) return {QHostAddress(), 0, "\"" + port + "\" is no port number (0 to 65535)"};
    out.port = static_cast<quint16>(p);
  }
  // setAddress() reads numeric addresses only and looks up no names.
  if (!host.isEmpty() && !out.address.setAddress(host))
    return {QHostAddress(), 0, "\"" + host + "\" is no IP address"};
  return out;
}

bool IsLoopback(const QHostAddress& address) { return address.isLoopback(); }

// Fills 16 bytes as four 32-bit words from the system's random generator and writes them as 32 hex
// digits, which need no escaping in the URL's query.
QString NewToken() {
  QByteArray bytes(16, '\0');
  QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
  return QString::fromLatin1(bytes.toHex());
}

// Differences are gathered in `diff` with no early return, so the time taken does not show where
// the first wrong byte is. Unequal lengths start it at 1: "abc" against "abcd" stays false
// although the shared bytes match.
bool SameSecret(const QByteArray& a, const QByteArray& b) {
  // The length is no secret; the contents are compared in full whatever they hold.
  unsigned char diff = a.size() == b.size() ? 0 : 1;
  const qsizetype n = std::min(a.size(), b.size());
  for (qsizetype i = 0; i < n; ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// One connected page. clients_ holds it by unique_ptr, so its address stays the same while the
// list changes, and Processor and the signal handlers can keep plain pointers to it. Leave() must
// run before it goes, so that the processor stops using them.
struct WebPanelServer::Client {
  std::unique_ptr<PanelSocket> socket;
  Processor* processor = nullptr;  // the one it looks at
  // Spaces out this client's edits: Offer() tells whether one may go now, and the others wait
  // until Due() or TakeAll() hands them over.
  core::EditPacer pacer;
  QTimer held;  // fires when the next held edit is due
  // Whether this client is counted in its processor's `gestures`; it counts once at most.
  bool gesture = false;
  explicit Client(int intervalMs) : pacer(intervalMs) { held.setSingleShot(true); }
};

// One processor served: its session, what its clients were told and what changed since, and
// where its questions are asked.
struct WebPanelServer::Processor final : core::ISessionObserver {
  Processor(WebPanelServer& server, int number, QString name) : server(server), number(number), name(std::move(name)) {
    flush.setSingleShot(true);
    // With an interval of 0 the flush runs when control is back in the event loop, so all changes
    // of one turn go out together.
    flush.setInterval(0);
    QObject::connect(&flush, &QTimer::timeout, &server, [this] { Flush(); });
  }

  WebPanelServer& server;
  const int number;
  const QString name;
  // Null until Serve(). Listen() refuses to start while a processor has none, so the code that
  // runs for clients uses it unchecked.
  core::Session* session = nullptr;
  // The session's gesture begins when this leaves 0 and ends when it returns to 0, so pages that
  // drag at the same time share one gesture.
  int gestures = 0;  // clients holding a gesture open

  // Who started what the link does now: a question it raises later is theirs.
  enum class Actor { Nobody, Host, Page } actor = Actor::Nobody;
  // To be read only while `actor` is Page: Forget() resets the actor when the client leaves but
  // does not clear this pointer.
  Client* actingPage = nullptr;  // Actor::Page
  // Set by Apply() while a command runs, so that a question raised inside the call finds its
  // client. It takes precedence over `actor`.
  Client* commanding = nullptr;  // the client whose command runs now
  struct Asked {
    Client* to = nullptr;  // nullptr: every client; with `host`, none
    bool host = false;
    core::QuestionKind kind = core::QuestionKind::LoadPreset;
    QJsonObject message;
  };
  // The open questions by id. They are kept here so that a client that arrives or switches over
  // later is told of them too; Settled() removes them.
  std::map<int, Asked> questions;

  // What changed since the last flush, told to every client at once.
  std::set<std::uint16_t> changed;
  // The EQs whose curves must be computed anew. As a set it holds each once: ten edits of one EQ
  // in a turn cost one computation.
  std::set<int> curvesStale;
  bool linkChanged = false;
  bool historyChanged = false;
  QTimer flush;
  eq::EqCurveCalculator curves;

  // The link as the page shows it.
  core::LinkActivity activity = core::LinkActivity::Offline;
  int blocks = 0, total = 0, progress = 0;
  std::string caption;
  core::TransferResult result;

  bool HasClients() const {
    return std::any_of(server.clients_.begin(), server.clients_.end(), [this](const auto& c) { return c->processor == this; });
  }
  // `message` is a copy, so the processor's number can be added without touching the caller's
  // object.
  void Send(Client& client, QJsonObject message) {
    message["processor"] = number;
    server.Send(client, message);
  }
  // The text is made once and the same text goes to each client of this processor, apart from
  // `except`.
  void Broadcast(QJsonObject message, const Client* except = nullptr) {
    message["processor"] = number;
    const QString text = QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact));
    for (auto& client : server.clients_)
      if (client->processor == this && client.get() != except) client->socket->SendText(text);
  }

  void Edit(std::uint16_t address, std::int32_t value) { session->SetParam(address, value); }

  // --- what the clients are told ---------------------------------------------------------

  QJsonObject ValueEntry(const core::ParamDef& def) const {
    const std::int32_t v = session->Value(def.address);
    return {{"a", def.address}, {"v", v}, {"t", Q(core::ShownValue(def, v))}};
  }

  // The whole state, for a client that arrives or switches processor. The later messages carry
  // only changes, so whatever a page needs from the start must be in here.
  QJsonObject StateMessage() {
    QJsonArray params;
    for (const core::ParamDef& def : core::Catalogue()) {
      const PanelName panelName = PanelNameOf(def);
      QJsonObject p = ValueEntry(def);
      p["en"] = Q(panelName.en);
      p["zh"] = Q(panelName.zh);
      p["kind"] = KindWord(def.kind);
      p["min"] = def.min;
      p["max"] = def.max;
      p["group"] = def.group();
      p["page"] = PageOf(def);
      // A negative `eq` and a `band` of 0 mean that the parameter has none; the key is then left
      // out.
      if (def.eq >= 0) p["eq"] = def.eq;
      if (def.band > 0) p["band"] = def.band;
      // The shown text of every value, for a page that shows a slider's text while it moves.
      if (def.max - def.min <= 256) {
        // The text for value v stands at index v - min. A range of -12 to 12 gives 25 texts; the
        // widest range that still gets a list, with a difference of 256, gives 257.
        QJsonArray texts;
        for (std::int32_t v = def.min; v <= def.max; ++v) texts.append(Q(core::ShownValue(def, v)));
        p["texts"] = texts;
      }
      params.append(p);
    }
    QJsonArray curveList;
    for (int eq = 0; eq < core::EqCount; ++eq) curveList.append(CurvesMessage(eq));
    QJsonArray processors;
    // Lists the server's processors, not just this one, so that a page can offer the choice
    // between them.
    for (const auto& p : server.processors_) processors.append(QJsonObject{{"number", p->number}, {"name", p->name}});
    return {{"type", "state"},
            {"params", params},
            {"link", LinkMessage()},
            {"history", HistoryMessage()},
            {"curves", curveList},
            {"processors", processors},
            {"axis", QJsonObject{{"decades", eq::AxisDecades}, {"span", eq::AxisSpan}}}};
  }

  // `online` and `busy` are read from the session at this moment. The other fields are what the
  // latest events left behind, kept so that a page that connects between two events sees them as
  // well.
  QJsonObject LinkMessage() const {
    return {{"type", "link"},
            {"online", session->Online()},
            {"busy", session->Busy()},
            {"caption", Q(caption)},
            {"activity", QJsonObject{{"en", ActivityText(activity, blocks, total, true)},
                                     {"zh", ActivityText(activity, blocks, total, false)}}},
            {"progress", progress},
            {"result", QJsonObject{{"en", Q(core::TransferResultText(result, true))},
                                   {"zh", Q(core::TransferResultText(result, false))}}}};
  }

  QJsonObject HistoryMessage() const {
    const core::SessionHistory& h = session->history();
    return {{"type", "history"},
            {"canUndo", h.CanUndo()},
            {"canRedo", h.CanRedo()},
            {"undo", QJsonObject{{"en", Q(h.UndoText(true))}, {"zh", Q(h.UndoText(false))}}},
            {"redo", QJsonObject{{"en", Q(h.RedoText(true))}, {"zh", Q(h.RedoText(false))}}}};
  }

  // The EQ's group gives the mode in force, and that mode decides which values of the session's
  // image the curves are computed from. This is why a mode change makes curves stale just as an
  // edit does.
  QJsonObject CurvesMessage(int eq) {
    const int group = core::EqGroup[static_cast<std::size_t>(eq)];
    const int mode = session->CurrentMode()[static_cast<std::size_t>(group)];
    const eq::EqCurves& c = curves.Compute(session->image(), eq, mode, eq::CurveStateFromImage(session->image(), eq, mode));
    auto points = [](const std::array<float, eq::CurvePoints>& ys) {
      QJsonArray a;
      // Two decimals keep the message short: 3.14159 becomes 314 and then 3.14. JSON has no NaN or
      // infinity, so such a point is sent as 0.
      for (const float y : ys) a.append(std::isfinite(y) ? std::round(y * 100.0) / 100.0 : 0.0);
      return a;
    };
    QJsonArray markers;
    for (const eq::MarkerPoint& m : c.markers) markers.append(QJsonArray{m.x, std::round(m.y * 100.0) / 100.0});
    QJsonObject out{{"type", "curves"}, {"eq", eq}, {"first", points(c.first)}, {"markers", markers}};
    if (c.hasSecond) out["second"] = points(c.second);
    return out;
  }

  // An address outside the catalogue is dropped here. Flush() relies on that, as it uses the
  // result of FindParam() without a check.
  void Changed(std::uint16_t address) {
    const core::ParamDef* def = core::FindParam(address);
    if (!def) return;
    changed.insert(address);
    if (def->eq >= 0) curvesStale.insert(def->eq);
    // `selects` counts from 1 and the EQs from 0: a selector with `selects` 2 makes EQ 1 stale.
    if (def->kind == core::Kind::ModeSelector) curvesStale.insert(def->selects - 1);
    ScheduleFlush();
  }

  void ScheduleFlush() {
    if (!HasClients()) {  // a page that comes later gets the whole state anyway
      changed.clear();
      curvesStale.clear();
      linkChanged = historyChanged = false;
      return;
    }
    // A timer already running is left alone; further changes join the sets and go out with the
    // same flush.
    if (!flush.isActive()) flush.start();
  }

  // Everything that changed since the last turn of the event loop, to every client at once.
  void Flush() {
    // The last client may have left after the timer was started. ScheduleFlush() then only clears
    // what was gathered.
    if (!HasClients()) return ScheduleFlush();
    if (!changed.empty()) {
      QJsonArray values;
      // The value is read now and not when it changed, so several changes of one address in a turn
      // are sent as one entry with the latest value.
      for (const std::uint16_t address : changed) values.append(ValueEntry(*core::FindParam(address)));
      changed.clear();
      Broadcast({{"type", "values"}, {"values", values}});
    }
    for (const int eq : curvesStale) Broadcast(CurvesMessage(eq));
    curvesStale.clear();
    if (linkChanged) Broadcast(LinkMessage());
    if (historyChanged) Broadcast(HistoryMessage());
    linkChanged = historyChanged = false;
  }

  // --- questions ---------------------------------------------------------------------------

  // The question as a client of this processor sees it: to answer, or waiting elsewhere.
  void Tell(Client& client, const Asked& asked) {
    // Only the type differs between the two forms; text and id stay. Without `host` and with no
    // `to`, each client gets the real question and any of them may answer.
    QJsonObject m = asked.message;
    if (asked.host || (asked.to && asked.to != &client)) m["type"] = "pending";
    Send(client, m);
  }
  void TellEveryone(const Asked& asked, const Client* except = nullptr) {
    for (auto& client : server.clients_)
      if (client->processor == this && client.get() != except) Tell(*client, asked);
  }
  // Erasing an unknown id gives 0 and nothing is sent, so a question may be settled from two
  // sides, by the page's answer and by QuestionSettled(), and the pages still hear of it once.
  void Settled(int id) {
    if (questions.erase(id)) Broadcast({{"type", "settled"}, {"question", id}});
  }
  // A client turns away: what was asked of it goes to everyone, what it started is nobody's.
  void Forget(Client& client) {
    if (actor == Actor::Page && actingPage == &client) actor = Actor::Nobody;
    if (commanding == &client) commanding = nullptr;
    for (auto& [id, asked] : questions)
      if (asked.to == &client) {
        asked.to = nullptr;
        // The client that turns away is still in clients_ and still points to this processor here,
        // so it has to be skipped by name.
        TellEveryone(asked, &client);
      }
  }

  // --- the session's events ----------------------------------------------------------------

  void StatusEntered(core::LinkActivity a, int b, int t) override {
    activity = a;
    blocks = b;
    total = t;
    linkChanged = true;
    ScheduleFlush();
  }
  void CaptionChanged(const std::string& status) override {
    caption = status;
    linkChanged = true;
    ScheduleFlush();
  }
  // Several steps within one turn of the event loop become one link message with the last
  // percentage.
  void Progress(int percent) override {
    progress = percent;
    linkChanged = true;
    ScheduleFlush();
  }
  void TransferEnded(const core::TransferResult& r) override {
    result = r;
    linkChanged = true;
    // A connection that failed ends what was started; a download that worked ends at
    // DownloadFinished, after its question.
    using core::TransferOutcome;
    if (r.outcome == TransferOutcome::NoDevice || r.outcome == TransferOutcome::DownloadFailed ||
        r.outcome == TransferOutcome::PortLost || r.outcome == TransferOutcome::Silent)
      actor = Actor::Nobody;
    ScheduleFlush();
  }
  // From here on, a question raised outside a command belongs to nobody in particular and is put
  // to every client.
  void DownloadFinished() override { actor = Actor::Nobody; }
  // Sent at once and not with the flush, so a notice can reach the page before value changes of
  // the same turn.
  void NoticeShown(const core::Notice& notice) override {
    // A banner on every page; nothing waits for it.
    const char* kind = notice.kind == core::NoticeKind::Error  ? "error"
                       : notice.kind == core::NoticeKind::Note ? "note"
                                                               : "information";
    Broadcast({{"type", "notice"}, {"kind", kind}, {"text", Q(notice.text)}, {"title", Q(notice.title)}});
  }
  void QuestionAsked(const core::Question& question) override {
    // Answered already by a front end told before the panel (the desktop's own box).
    if (session && !session->Asking(question.id)) return;
    // A newer question about off-line edits replaces the older one in the session.
    if (question.kind == core::QuestionKind::SendOfflineEdits) {
      // The ids are gathered first because Settled() erases from `questions`, which would
      // invalidate the iterator of the loop over it.
      std::vector<int> replaced;
      for (const auto& [id, asked] : questions)
        if (asked.kind == core::QuestionKind::SendOfflineEdits) replaced.push_back(id);
      for (const int id : replaced) Settled(id);
    }
    Asked asked;
    asked.kind = question.kind;
    // The running command comes first, then whoever started the link's current work. With neither,
    // `to` stays null and everyone is asked.
    if (commanding) {
      asked.to = commanding;
    } else if (actor == Actor::Page) {
      asked.to = actingPage;
    } else if (actor == Actor::Host) {
      asked.host = true;
    }
    asked.message = {{"type", "question"}, {"question", question.id}, {"text", Q(question.text)}, {"title", Q(question.title)}};
    const Asked& kept = questions[question.id] = asked;
    TellEveryone(kept);
  }
  // The value passed along is not used, since Flush() reads the session itself. An address both
  // shown and stored in one turn is therefore sent once.
  void ValueShown(std::uint16_t address, std::int32_t) override { Changed(address); }
  void ValueStored(std::uint16_t address, std::int32_t) override { Changed(address); }
  void BypassesShown() override {
    // The event names no EQ, so the curves of all of them are sent again.
    for (int eq = 0; eq < core::EqCount; ++eq) curvesStale.insert(eq);
    ScheduleFlush();
  }
  void HistoryChanged() override {
    historyChanged = true;
    ScheduleFlush();
  }
};

// Sets up the routes and the WebSocket path; no port is opened before Listen().
WebPanelServer::WebPanelServer(WebPanelOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), transport_(MakePanelTransport()) {
  // Must come before file() is used below: the ":/web/" paths of a static library's resources are
  // not found until they are registered.
  RegisterPanelResources();
  // The one time base, in milliseconds, for every client's pacer and held timer.
  clock_.start();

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
    // A resource that cannot be opened gives an empty array, not an error.
    QFile f(QString::fromLatin1(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  };
  auto refused = [](const char* why, int status) {
    return PanelReply{status, "text/plain; charset=utf-8", QByteArray(why), {}};
  };
  // The host is checked before the token, so a request under a foreign name is turned away without
  // the token being compared.
  transport_->Serve("/", [this, file, refused](const PanelRequest& request) {
    if (!HostAllowed(request.host)) return refused("This address is not served.\n", 403);
    if (!options_.token.isEmpty() &&
        !SameSecret(QUrlQuery(request.url).queryItemValue("token").toUtf8(), options_.token.toUtf8()))
      return refused("Open the panel with the address ds521d printed, token included.\n", 403);
    return PanelReply{200,
                      "text/html; charset=utf-8",
                      file(":/web/index.html"),
                      {{"Cache-Control", "no-store"},
                       {"Referrer-Policy", "no-referrer"},  // the token stays out of other sites' logs
                       {"Content-Security-Policy", "default-src 'self'; connect-src 'self'; img-src 'self' data:"}}};
  });
  for (const Asset& a : assets) {
    // Read once at start and kept in the handler, unlike index.html, which is read for each
    // request.
    const QByteArray body = file(a.file), type = a.type;
    // These files need the right Host but no token; the token is asked for by the page and by the
    // WebSocket.
    transport_->Serve(QString::fromLatin1(a.path), [this, body, type, refused](const PanelRequest& request) {
      if (!HostAllowed(request.host)) return refused("This address is not served.\n", 403);
      return PanelReply{200, type, body, {}};
    });
  }
  // An empty text from the first callback lets the client in; any other text refuses it and is
  // also reported through ClientRefused.
  transport_->AcceptSockets(
      "/ws", core::WebMessageLimit,
      [this](const PanelRequest& request) {
        const QString why = RefusalOf(request);
        if (!why.isEmpty()) emit ClientRefused(request.peer, why);
        return why;
      },
      [this](std::unique_ptr<PanelSocket> socket, const PanelRequest& request) { Accept(std::move(socket), request); });
}

WebPanelServer::~WebPanelServer() {
  // Sockets that close while the members are being destroyed would otherwise still call Drop() on
  // a server that is half gone.
  for (auto& client : clients_) client->socket->disconnect(this);
}

// Numbers start at 1 and are the index plus one, and no processor is ever removed, so a number
// stays valid. The returned reference does too, as the vector holds pointers and may grow.
core::ISessionObserver& WebPanelServer::AddProcessor(const QString& name) {
  const int number = static_cast<int>(processors_.size()) + 1;
  processors_.push_back(std::make_unique<Processor>(*this, number, name.isEmpty() ? QString("Processor %1").arg(number) : name));
  return *processors_.back();
}

void WebPanelServer::Serve(int processor, core::Session& session) {
  // A number outside 1 to the count makes at() throw std::out_of_range; 0 does so as well, because
  // the cast turns -1 into a huge index.
  processors_.at(static_cast<std::size_t>(processor - 1))->session = &session;
}

void WebPanelServer::Serve(core::Session& session) { First().session = &session; }

// Creates a processor when there is none yet, so a program with a single session need not call
// AddProcessor().
WebPanelServer::Processor& WebPanelServer::First() {
  if (processors_.empty()) AddProcessor({});
  return *processors_.front();
}

// "2" or "Room 3"; nullptr for neither.
WebPanelServer::Processor* WebPanelServer::ProcessorNamed(const QString& text) const {
  // Text that reads as a number is compared with the numbers only, so a processor named "7" is not
  // found by that name. An absent parameter gives empty text, which matches none, since
  // AddProcessor() replaces empty names.
  bool number = false;
  const int n = text.toInt(&number);
  for (const auto& p : processors_)
    if (number ? p->number == n : p->name == text) return p.get();
  return nullptr;
}

// Marks the host's own front end as the one that started the link's work. Questions raised by it
// later show as pending on the pages, until the download finishes, the transfer fails or a page
// starts something.
void WebPanelServer::LocalActionStarted(int processor) {
  Processor& p = *processors_.at(static_cast<std::size_t>(processor - 1));
  p.actor = Processor::Actor::Host;
  p.actingPage = nullptr;
}

void WebPanelServer::QuestionSettled(int questionId, int processor) {
  processors_.at(static_cast<std::size_t>(processor - 1))->Settled(questionId);
}

// `commanding` is set only inside Apply(), so the first test matters to callers reached from a
// running command; the second covers work that goes on after it.
bool WebPanelServer::PageStartedTheAction(int processor) const {
  const Processor& p = *processors_.at(static_cast<std::size_t>(processor - 1));
  return p.commanding != nullptr || p.actor == Processor::Actor::Page;
}

// False for a question that is settled or was raised by the host's own action.
bool WebPanelServer::AskedOnAPage(int questionId, int processor) const {
  const Processor& p = *processors_.at(static_cast<std::size_t>(processor - 1));
  const auto found = p.questions.find(questionId);
  return found != p.questions.end() && !found->second.host;
}

// Returns an empty text on success, otherwise the reason. The checks come before the port is
// opened, so a refused setup never listens, and an address beyond loopback is accepted only with a
// token.
QString WebPanelServer::Listen() {
  if (processors_.empty()) return "no session to serve";
  for (const auto& p : processors_)
    if (!p->session) return "no session to serve for " + p->name;
  if (!IsLoopback(options_.address) && options_.token.isEmpty())
    return "serving beyond this machine needs a token";
  const quint16 port = transport_->Listen(options_.address, options_.port);
  if (port == 0) return QString("cannot listen on %1:%2").arg(options_.address.toString()).arg(options_.port);
  // The port really opened, which differs from the option when that is 0 and the system picks one.
  // Url() and HostAllowed() depend on it.
  port_ = port;
  return {};
}

// The address to open in a browser. "Any" is no address a phone could open, so the first IPv4
// address that is neither loopback nor link-local takes its place; with none found, it stays at
// the local host.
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
  // IPv6 needs brackets in a URL, because its own colons would run into the one before the port.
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
    // Skips "]:". For "[v6]:8080" the bracket is at 3 and the port starts at 5; for "[v6]" alone
    // the port comes out empty.
    port = host.mid(close + 2);
    host = host.mid(1, close - 1);
  } else if (const int colon = host.lastIndexOf(':'); colon >= 0) {
    port = host.mid(colon + 1);
    host = host.left(colon);
  }
  // Browsers leave the port out of Host when it is 80, the default for http.
  if (port.isEmpty()) port = "80";
  if (port != QString::number(port_)) return false;
  if (host.compare("localhost", Qt::CaseInsensitive) == 0) return IsLoopback(options_.address);
  // Only numeric addresses are read here; any name other than "localhost" gives a null address and
  // is refused.
  const QHostAddress address(host);
  if (address.isNull()) return false;
  if (IsLoopback(options_.address)) return address.isLoopback();
  // When listening on all interfaces, any address this machine has now will do. The list is read
  // anew for each request, so an address gained later is accepted too.
  if (options_.address == QHostAddress::Any || options_.address == QHostAddress::AnyIPv4 ||
      options_.address == QHostAddress::AnyIPv6)
    return address.isLoopback() || QNetworkInterface::allAddresses().contains(address);
  // Tolerant, so that an IPv4 address equals the same one written in its IPv6-mapped form.
  return address.isEqual(options_.address, QHostAddress::TolerantConversion);
}

// Empty when the client may come in, otherwise the reason of the first check that failed. The
// order matters for the last one: the origin is compared with the Host header, which proves
// something only after HostAllowed() has accepted that header.
QString WebPanelServer::RefusalOf(const PanelRequest& request) const {
  if (request.url.path() != "/ws") return "wrong path";
  if (!HostAllowed(request.host)) return "this address is not served";
  if (!options_.token.isEmpty() &&
      !SameSecret(QUrlQuery(request.url).queryItemValue("token").toUtf8(), options_.token.toUtf8()))
    return "missing or wrong token";
  // Only the panel's own page: its origin is this very host and port.
  if (QString::fromUtf8(request.origin) != "http://" + QString::fromLatin1(request.host)) return "foreign origin";
  return {};
}

void WebPanelServer::Accept(std::unique_ptr<PanelSocket> socket, const PanelRequest& request) {
  const QString peer = request.peer;
  auto client = std::make_unique<Client>(options_.editIntervalMs);
  // The handlers below keep this pointer. It holds until Drop(), which disconnects the socket
  // before the client is destroyed.
  Client* c = client.get();
  // The address may name the processor ("?processor=2"); an unknown one shows the first.
  Processor* chosen = ProcessorNamed(QUrlQuery(request.url).queryItemValue("processor", QUrl::FullyDecoded));
  c->processor = chosen ? chosen : processors_.front().get();
  client->socket = std::move(socket);
  connect(c->socket.get(), &PanelSocket::TextReceived, this, [this, c](const QString& text) { OnMessage(*c, text); });
  connect(c->socket.get(), &PanelSocket::BinaryReceived, this, [this, c] {
    Send(*c, {{"type", "refused"}, {"reason", "binary messages are not read"}});
  });
  connect(c->socket.get(), &PanelSocket::Disconnected, this, [this, c] { Drop(c); });
  connect(&c->held, &QTimer::timeout, this, [this, c] { FlushHeld(*c); });
  clients_.push_back(std::move(client));
  emit ClientAccepted(peer);
  // The state goes first and the open questions after it, so the page already has its values when
  // a question appears. The same order is kept when a client switches processor.
  c->processor->Send(*c, c->processor->StateMessage());
  for (const auto& [id, asked] : c->processor->questions) c->processor->Tell(*c, asked);
}

// Unties a client from its processor, on disconnect and before a switch. Held edits go first,
// while the gesture is still open, so they count as part of it. `client.processor` must still be
// the old one throughout.
void WebPanelServer::Leave(Client& client) {
  Processor& p = *client.processor;
  // The last value of a drag is never lost with its page.
  for (const auto& [address, value] : client.pacer.TakeAll(clock_.elapsed())) p.Edit(address, value);
  client.held.stop();
  EndGesture(client);
  p.Forget(client);
}

void WebPanelServer::Drop(Client* client) {
  for (auto it = clients_.begin(); it != clients_.end(); ++it) {
    if (it->get() != client) continue;
    Leave(*client);
    // This runs inside the socket's own Disconnected signal, so the socket must not be destroyed
    // here. It is taken out of the client and deleted from the event loop, or with the server if
    // that comes first.
    PanelSocket* socket = client->socket.release();
    socket->disconnect(this);
    socket->setParent(this);
    socket->deleteLater();
    // Destroys the client and its timer and invalidates `it`, so the loop must not go on.
    clients_.erase(it);
    emit ClientLeft();
    return;
  }
}

// Each message gets exactly one reply, "ok" or "refused", with its id when one was read. The
// checks after parsing refuse by clearing `parse.command` and setting the reason; only a command
// that is left goes to Apply().
void WebPanelServer::OnMessage(Client& client, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  core::WebParse parse = core::ParseWebMessage(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  // In a Choose command the processor is the one to switch to and not the one the page shows, so
  // it is exempt from the comparison below. The range check relies on the parser giving Choose its
  // processor.
  const bool choosing = parse.command && parse.command->kind == core::WebCommandKind::Choose;
  if (parse.command && parse.processor && !choosing && *parse.processor != client.processor->number) {
    // Meant for the processor the page showed before: never applied to another.
    parse.command.reset();
    parse.reason = QString("meant for processor %1, but this client now shows processor %2")
                       .arg(*parse.processor).arg(client.processor->number).toStdString();
  }
  if (choosing && *parse.processor > ProcessorCount()) {
    parse.command.reset();
    parse.reason = QString("no processor %1 (1 to %2)").arg(*parse.processor).arg(ProcessorCount()).toStdString();
  }
  if (parse.command && parse.command->kind == core::WebCommandKind::Answer) {
    // Another client or the host may have settled the question while this answer was on its way.
    const auto& questions = client.processor->questions;
    const auto asked = questions.find(parse.command->question);
    if (asked == questions.end()) {
      parse.command.reset();
      parse.reason = "that question is no longer asked";
    } else if (asked->second.host || (asked->second.to && asked->second.to != &client)) {
      parse.command.reset();
      parse.reason = "that question is asked elsewhere";
    }
  }
  QJsonObject reply{{"type", parse.command ? "ok" : "refused"}};
  if (parse.id) reply["id"] = static_cast<double>(*parse.id);
  if (!parse.command) {
    reply["reason"] = Q(parse.reason);
    Send(client, reply);
    return;
  }
  // Sent before the command runs, so the reply comes ahead of the messages the command causes.
  // "ok" means accepted, not finished.
  Send(client, reply);
  Apply(client, *parse.command, parse.processor.value_or(client.processor->number));
}

void WebPanelServer::Apply(Client& client, const core::WebCommand& command, int processor) {
  if (command.kind == core::WebCommandKind::Choose) {
    Processor* next = processors_.at(static_cast<std::size_t>(processor - 1)).get();
    // Choosing the processor already shown changes nothing and sends no new state.
    if (next == client.processor) return;
    // Must come before the pointer changes, since the held edits and the gesture belong to the old
    // processor.
    Leave(client);
    client.processor = next;
    next->Send(client, next->StateMessage());
    for (const auto& [id, asked] : next->questions) next->Tell(client, asked);
    return;
  }
  Processor& p = *client.processor;
  core::Session& session = *p.session;
  // A question the command raises at once is this client's.
  p.commanding = &client;
  switch (command.kind) {
    case core::WebCommandKind::Set:
      // "System Reset" ON reads the processor back after a second: that download is this client's.
      if (command.address == 0x0008 && command.value == 1 && session.Online()) {
        p.actor = Processor::Actor::Page;
        p.actingPage = &client;
      }
      // When the pacer does not let the edit through now, it keeps it, and the timer sends it once
      // it is due.
      if (client.pacer.Offer(command.address, command.value, clock_.elapsed()))
        p.Edit(command.address, command.value);
      else
        ArmHeldTimer(client);
      break;
    case core::WebCommandKind::Undo: session.Undo(); break;
    case core::WebCommandKind::Redo: session.Redo(); break;
    case core::WebCommandKind::Connect:
      // Does nothing when already online or busy. The actor is set before CheckPorts(), as events
      // raised inside that call already depend on it.
      if (!session.Online() && !session.Busy()) {
        p.actor = Processor::Actor::Page;
        p.actingPage = &client;
        session.CheckPorts();
      }
      break;
    case core::WebCommandKind::Answer: {
      const int id = command.question;
      p.commanding = nullptr;  // a question the answer raises is nobody's in particular
      session.Answer(id, command.yes);
      // Takes the question off every page. It does nothing if the question was already settled
      // during Answer().
      p.Settled(id);
      break;
    }
    case core::WebCommandKind::Copy:
      // Checked when read; what the session still refuses (a transfer running) is told as a notice.
      session.CopyMode(command.from, command.to);
      break;
    case core::WebCommandKind::Gesture:
      // A repeated begin is ignored, so it does not count the client twice.
      if (command.yes && !client.gesture) {
        client.gesture = true;
        if (p.gestures++ == 0) session.BeginGesture();
      } else if (!command.yes) {
        // What the drag left held belongs to its step.
        for (const auto& [address, value] : client.pacer.TakeAll(clock_.elapsed())) p.Edit(address, value);
        client.held.stop();
        EndGesture(client);
      }
      break;
    case core::WebCommandKind::Choose: break;
  }
  // Left set, it would tie later questions that this command did not raise to this client.
  p.commanding = nullptr;
}

void WebPanelServer::EndGesture(Client& client) {
  if (!client.gesture) return;
  client.gesture = false;
  // With two pages dragging, the count goes 1, 2, 1, 0: the session's gesture begins with the
  // first page and ends only here, when the second lets go.
  if (--client.processor->gestures == 0) client.processor->session->EndGesture();
}

// Sends the edits whose time has come. The timer fires once per start, so it is armed again for
// those still held.
void WebPanelServer::FlushHeld(Client& client) {
  for (const auto& [address, value] : client.pacer.Due(clock_.elapsed())) client.processor->Edit(address, value);
  ArmHeldTimer(client);
}

void WebPanelServer::ArmHeldTimer(Client& client) {
  const auto due = client.pacer.NextDue();
  if (!due) return;
  // A running timer is kept. With an edit due at 1200 and the clock at 1185 it waits 15 ms; with
  // the clock at 1210 the difference is negative and is raised to 0, which fires on the next turn.
  if (!client.held.isActive()) client.held.start(static_cast<int>(std::max<qint64>(0, *due - clock_.elapsed())));
}

void WebPanelServer::Send(Client& client, const QJsonObject& message) {
  client.socket->SendText(QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
}

// --- the first processor's events ------------------------------------------------------------

void WebPanelServer::StatusEntered(core::LinkActivity activity, int blocks, int total) { First().StatusEntered(activity, blocks, total); }
// The server is itself a session observer and passes the events to the first processor, which
// suits a program with one session. Events of further processors go to the observer that
// AddProcessor() returned for each.
void WebPanelServer::CaptionChanged(const std::string& status) { First().CaptionChanged(status); }
void WebPanelServer::Progress(int percent) { First().Progress(percent); }
void WebPanelServer::TransferEnded(const core::TransferResult& result) { First().TransferEnded(result); }
void WebPanelServer::DownloadFinished() { First().DownloadFinished(); }
void WebPanelServer::NoticeShown(const core::Notice& notice) { First().NoticeShown(notice); }
void WebPanelServer::QuestionAsked(const core::Question& question) { First().QuestionAsked(question); }
void WebPanelServer::ValueShown(std::uint16_t address, std::int32_t value) { First().ValueShown(address, value); }
void WebPanelServer::ValueStored(std::uint16_t address, std::int32_t value) { First().ValueStored(address, value); }
void WebPanelServer::BypassesShown() { First().BypassesShown(); }
void WebPanelServer::HistoryChanged() { First().HistoryChanged(); }

}  // namespace web
