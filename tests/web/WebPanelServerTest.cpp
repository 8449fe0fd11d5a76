// The web panel's server in-process, on a session with a fake port and a processor answering
// at its far end: what browsers are told, what reaches the wire, and what is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QWebSocket>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

#include "../session/SessionFixture.h"
#include "Browser.h"
#include "core/Frames.h"
#include "core/ModeCopy.h"
#include "core/session/ValueText.h"
#include "web/server/WebPanelServer.h"

namespace {

using web_test::Browser;
using web_test::WaitFor;

using session_test::Bytes;
using session_test::ValueFrame;

// A port that notes when each frame was written.
class TimedPort : public session_test::Port {
 public:
  // The time is taken before the frame is passed on. The flood test reads `times[i]` as the moment
  // of `written[i]`, so each write must add exactly one entry here and the two lists must not be
  // cleared apart.
  bool WriteBytes(const std::uint8_t* bytes, std::size_t count) override {
    times.push_back(std::chrono::steady_clock::now());
    return Port::WriteBytes(bytes, count);
  }
  std::vector<std::chrono::steady_clock::time_point> times;
};

// One server, one session and one fake processor per test, with hand-run timers: a download moves
// on only when a test calls its tick. Members are destroyed in reverse order, so the session goes
// before the server that observes it, and both go before the port and the timers the session works
// with.
class WebPanel : public ::testing::Test {
 protected:
  // The server is made first because the session takes it as its observer, and `Serve` then hands
  // the session back to the server. A failed assertion in here only leaves this helper, not the
  // test that called it.
  void Start(const QString& token = {}, bool online = true) {
    web::WebPanelOptions options;
    // Port 0 lets the system pick a free one, so the real number is known only after `Listen` and
    // has to be read with `Port()`.
    options.port = 0;
    options.token = token;
    server = std::make_unique<web::WebPanelServer>(options);
    core::SessionOptions searched;
    // The same name as the fake device's port, so that the search for a processor finds it.
    searched.firstPorts = {"COM1"};
    session = std::make_unique<core::Session>(port, core::SessionTimers{download, upload, portCheck, probe, reconnect},
                                              *server, searched);
    server->Serve(*session);
    ASSERT_EQ(server->Listen(), "");
    // Off-line tests stop here: pages can connect and edit, but nothing has looked for the
    // processor yet.
    if (!online) return;
    session->Connect();
    // Each round lets the processor answer what was written and then ticks the download if its
    // timer runs. The limit of 100 rounds turns a link that never comes up into a failed assertion
    // instead of a hang.
    for (int tick = 0; tick < 100 && !session->Online(); ++tick) {
      device.Answer();
      if (download.IsActive()) session->DownloadTick();
    }
    ASSERT_TRUE(session->Online());
  }
  // The processor answers and the link's timers tick until `done`, the pages' messages read.
  bool Drive(const std::function<bool()>& done) {
    // `done` is tested after each round, so it sees the effect of that round's ticks. The upload,
    // probe and reconnect timers are not ticked here; a test that needs an upload has to tick it
    // itself, as the copy test does.
    return WaitFor([&] {
      device.Answer();
      if (portCheck.IsActive()) session->PortCheckTick();
      if (download.IsActive()) session->DownloadTick();
      return done();
    });
  }
  QString Host() const { return QString("127.0.0.1:%1").arg(server->Port()); }
  QString Origin() const { return "http://" + Host(); }
  QString WsUrl(const QString& query = {}) const { return "ws://" + Host() + "/ws" + query; }
  // A browser on the panel's own page, with the whole state received.
  std::unique_ptr<Browser> Page(const QString& query = {}) {
    // The origin is the panel's own address, which the server asks of a page before it lets it in.
    // The check below is an EXPECT because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    auto b = std::make_unique<Browser>(Origin());
    b->Open(WsUrl(query));
    EXPECT_TRUE(b->WaitForType("state")) << "no state; closed: " << b->closed;
    return b;
  }
  // The value frames written since frame `from`.
  std::vector<Bytes> FramesSince(std::size_t from) const {
    // Takes a count noted earlier from `port.written.size()`. It is valid only while the list has
    // not been cleared since.
    return {port.written.begin() + static_cast<std::ptrdiff_t>(from), port.written.end()};
  }

  TimedPort port;
  // The far end of the same port. Its `image` is what the processor itself holds, which the tests
  // compare with the session's own image.
  session_test::Device device{port, "COM1"};
  core::ManualTimer download, upload, portCheck, probe, reconnect;
  std::unique_ptr<web::WebPanelServer> server;
  std::unique_ptr<core::Session> session;
};

TEST_F(WebPanel, ANewPageIsToldEveryParameterWithNamesRangesAndShownValuesAndTheCurves) {
  Start();
  auto page = Page();
  const QJsonObject& state = *page->Find("state");
  const QJsonArray params = state["params"].toArray();
  ASSERT_EQ(static_cast<std::size_t>(params.size()), core::Catalogue().size());
  std::set<std::pair<int, QString>> en, zh;  // (page, name)
  for (const auto& p : params) {
    const QJsonObject o = p.toObject();
    // An address the catalogue does not know gives null, so this lookup also catches a parameter
    // made up by the server.
    const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(o["a"].toInt()));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(o["v"].toInt(), session->Value(def->address));
    // The text on the page has to be the one the core makes for the same value, so the server may
    // not format values in its own way.
    EXPECT_EQ(o["t"].toString().toStdString(), core::ShownValue(*def, session->Value(def->address)));
    EXPECT_EQ(o["min"].toInt(), def->min);
    EXPECT_EQ(o["max"].toInt(), def->max);
    // Controls are found by name: one name per control on its page, in each language.
    EXPECT_TRUE(en.insert({o["page"].toInt(), o["en"].toString()}).second) << o["en"].toString().toStdString();
    EXPECT_TRUE(zh.insert({o["page"].toInt(), o["zh"].toString()}).second) << o["zh"].toString().toStdString();
  }
  // 0x0206 is 518 in decimal. Later tests send this gain as `"address":518` and expect it on the
  // wire as 0x0206.
  const auto band = std::find_if(params.begin(), params.end(), [](const auto& p) { return p.toObject()["a"] == 0x0206; });
  ASSERT_NE(band, params.end());
  EXPECT_EQ(band->toObject()["en"], "Mic-EQ band 3 gain");
  EXPECT_EQ(band->toObject()["zh"], "话筒 EQ 第 3 段 增益");
  EXPECT_EQ(band->toObject()["kind"], "eqgain");
  const QJsonArray curves = state["curves"].toArray();
  ASSERT_EQ(curves.size(), 3);
  for (const auto& c : curves) {
    EXPECT_EQ(c.toObject()["first"].toArray().size(), 256);
    EXPECT_EQ(c.toObject()["markers"].toArray().size(), 16);
  }
  // The third curve is the one required to carry a second line besides `first`.
  EXPECT_TRUE(curves[2].toObject().contains("second"));
  EXPECT_TRUE(state["link"].toObject()["online"].toBool());
}

TEST_F(WebPanel, AnEditGoesToTheWireAsTheSessionSendsItAndEveryPageIsToldOneUndoableStep) {
  Start();
  auto a = Page(), b = Page();
  // Both marks are taken after the pages have loaded, so the frames of the download and the
  // messages of the first state are not counted as effects of the edit.
  const std::size_t before = port.written.size(), seenByB = b->messages.size();
  a->Send(R"({"type":"set","name":"Mic-EQ band 3 gain","value":"+2.0dB","id":5})");
  ASSERT_TRUE(a->WaitForType("ok"));
  // The answer repeats the id of the message it belongs to, which lets a page match the two.
  EXPECT_EQ(a->Find("ok")->value("id").toInt(), 5);
  ASSERT_TRUE(WaitFor([&] { return b->LastValue(0x0206) == 140; }));
  // The shown value "+2.0dB" is the raw value 140, and the edit makes exactly one frame of it.
  EXPECT_EQ(FramesSince(before), std::vector<Bytes>{ValueFrame(0x0206, 140)});
  ASSERT_TRUE(b->WaitForType("curves", seenByB));
  EXPECT_EQ(b->Find("curves", seenByB)->value("eq").toInt(), 1);
  ASSERT_TRUE(WaitFor([&] {
    const QJsonObject* h = nullptr;
    // The loop runs on to the end on purpose: the newest history message counts, since an earlier
    // one may still say that nothing can be undone. The pointer is looked up afresh at each poll
    // because new messages may have come in.
    for (std::size_t i = seenByB; i < b->messages.size(); ++i)
      if (b->messages[i]["type"] == "history") h = &b->messages[i];
    return h && (*h)["canUndo"].toBool();
  }));
  // The other page's undo restores the processor and both pages.
  const std::size_t edited = port.written.size();
  // Nothing has called `device.Answer()` since the edit, so the processor's image still holds the
  // value from before it. That is the value the undo has to bring back. `CellIndex(2, 0, 6)` is
  // the cell of address 0x0206.
  const int old = static_cast<int>(device.image[core::CellIndex(2, 0, 6)]);
  b->Send(R"({"type":"undo"})");
  ASSERT_TRUE(WaitFor([&] { return a->LastValue(0x0206) == old && b->LastValue(0x0206) == old; }));
  EXPECT_EQ(FramesSince(edited), std::vector<Bytes>{ValueFrame(0x0206, old)});
}

TEST_F(WebPanel, ADragIsOneStepOfTheHistory) {
  Start();
  auto page = Page();
  const std::size_t steps = session->history().StepCount();
  // All edits between this message and the one with `"begin":false` belong to one step, even when
  // they touch different parameters, as the gain 0x0103 and the frequency 0x0105 do here.
  page->Send(R"({"type":"gesture","begin":true})");
  for (int gain : {130, 150, 170}) page->Send(QJsonObject{{"type", "set"}, {"address", 0x0103}, {"index", gain}});
  page->Send(R"({"type":"set","address":261,"index":700})");  // the band's frequency, 0x0105
  page->Send(R"({"type":"gesture","begin":false})");
  ASSERT_TRUE(WaitFor([&] { return page->LastValue(0x0103) == 170 && page->LastValue(0x0105) == 700; }));
  // Four edits of two parameters were sent, yet the history grows by one.
  EXPECT_EQ(session->history().StepCount(), steps + 1);
  EXPECT_EQ(session->Value(0x0103), 170);  // the last value of the drag, whatever was paced
}

TEST_F(WebPanel, ACopyOfAnEqualiserIsOneStepThatReachesTheProcessorAndUndoes) {
  Start();
  auto page = Page();
  // The processor answers whatever the copy writes (a block, or a few value frames).
  const auto settle = [&] {
    for (int i = 0; i < 400 && session->Busy(); ++i) {
      device.Answer();
      if (upload.IsActive()) session->UploadTick();
      QCoreApplication::processEvents();
    }
    return !session->Busy();
  };
  const int shown = session->CurrentMode()[core::MusicGroup];
  // The source is the mode after the one in use, counted round six: from mode 5 it is (5 + 1) % 6
  // = 0. So the two always differ and the copy changes the mode that is being heard.
  const core::ModePart to{core::MusicGroup, shown, true}, from{core::MusicGroup, (shown + 1) % 6, true};
  // Without a difference the waits below would hold before anything was copied, and the test would
  // prove nothing.
  ASSERT_FALSE(core::CopyDiff(session->image(), from, to).empty()) << "the factory modes differ";
  const core::ParamImage before = session->image();
  const std::size_t steps = session->history().StepCount(), written = port.written.size();
  page->Send(QJsonObject{{"type", "copy"},
                         {"from", QString("music:%1/eq").arg(from.mode + 1)},
                         {"to", QString("music:%1/eq").arg(to.mode + 1)}});
  // The session's image is waited for first. Calling `settle` straight after `Send` could find the
  // session not yet busy, as the message would still be on its way.
  ASSERT_TRUE(WaitFor([&] { return core::CopyDiff(session->image(), from, to).empty(); }));
  ASSERT_TRUE(settle());
  EXPECT_EQ(session->history().StepCount(), steps + 1);
  EXPECT_GT(port.written.size(), written);
  EXPECT_TRUE(core::CopyDiff(device.image, from, to).empty()) << "the processor holds the copy";

  page->Send(R"({"type":"undo"})");
  // The whole image is compared, not just the copied part, so an undo that disturbed any other
  // cell would fail here.
  ASSERT_TRUE(WaitFor([&] { return session->image() == before; }));
  ASSERT_TRUE(settle());
  EXPECT_FALSE(core::CopyDiff(device.image, from, to).empty()) << "the processor holds the old values again";

  // What cannot be copied is refused when read, and nothing is sent.
  const std::size_t now = port.written.size(), seen = page->messages.size();
  // The two parts belong to different groups, music and mic. `seen` makes the wait look only at
  // messages that came after this request.
  page->Send(R"({"type":"copy","from":"music:1","to":"mic:1"})");
  ASSERT_TRUE(page->WaitForType("refused", seen));
  EXPECT_EQ(port.written.size(), now);
}

TEST_F(WebPanel, MessagesTheCatalogueRefusesAreAnsweredWithAReasonAndNothingIsSent) {
  Start();
  auto page = Page();
  const std::size_t before = port.written.size();
  // `reason` is a piece of the expected text, not all of it. The two HPF cases show the order of
  // the checks: the bare name fits more than one parameter and is refused for that, while with
  // "music:" in front the name is settled and 19Hz itself is refused.
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"({"type":"set","name":"Music-PEQ band 11 gain","value":"0dB"})", "no parameter is called"},
      {R"({"type":"set","name":"Music-PEQ band 1 gain","index":241})", "out of range"},
      {R"({"type":"set","name":"HPF","value":"19Hz"})", "could be"},
      {R"({"type":"set","name":"music:HPF","value":"19Hz"})", "is no value of"},
      {R"({"type":"set","name":"Music-PEQ band 1 gain","index":12.5})", "whole number"},
      {R"({"type":"format c:"})", "unknown type"},
  };
  for (const auto& c : cases) {
    // Taken anew for each case, so that the refusal of the case before is not mistaken for this
    // one.
    const std::size_t from = page->messages.size();
    page->Send(QString::fromUtf8(c.text));
    ASSERT_TRUE(page->WaitForType("refused", from)) << c.text;
    EXPECT_NE(page->Find("refused", from)->value("reason").toString().toStdString().find(c.reason), std::string::npos)
        << c.text << " -> " << page->Find("refused", from)->value("reason").toString().toStdString();
  }
  // One check after the loop covers all the cases, because any frame written by one of them would
  // still be in the list.
  EXPECT_EQ(port.written.size(), before);
  EXPECT_FALSE(page->closed);
}

TEST_F(WebPanel, AMessageOfOneMegabyteClosesTheSocketUnread) {
  Start();
  auto page = Page();
  const std::size_t before = port.written.size();
  // The padding alone is 1 << 20 = 1048576 characters, so the message with its JSON is a little
  // over one megabyte. The rest is an ordinary edit, which would show on the wire if the message
  // were read.
  page->Send(R"({"type":"set","name":"Music-PEQ band 1 gain","index":200,"pad":")" + QString(1 << 20, 'x') + "\"}");
  ASSERT_TRUE(WaitFor([&] { return page->closed; }));
  EXPECT_EQ(page->socket().closeCode(), QWebSocketProtocol::CloseCodeTooMuchData);
  EXPECT_EQ(port.written.size(), before);
  // The server must also drop its own record of the page, not just close the socket.
  EXPECT_TRUE(WaitFor([&] { return server->ClientCount() == 0; }));
}

TEST_F(WebPanel, WithATokenOnlyThePagesOwnOriginWithTheRightTokenGetsIn) {
  const QString token = web::NewToken();
  Start(token);
  ASSERT_EQ(token.size(), 32);
  // Each refused case spoils one thing at a time: the token is wrong at full length or one
  // character short, or the token is right and the origin is another host or the same host on
  // another port. Only the last case has both right.
  const struct {
    QString origin;
    QString query;
    bool in;
  } cases[] = {
      {Origin(), "", false},
      {Origin(), "?token=" + QString(32, '0'), false},
      {Origin(), "?token=" + token.left(31), false},
      {"http://evil.example", "?token=" + token, false},
      {"http://127.0.0.1:1", "?token=" + token, false},
      {"", "?token=" + token, false},
      {Origin(), "?token=" + token, true},
  };
  for (const auto& c : cases) {
    Browser b(c.origin);
    b.Open(WsUrl(c.query));
    // Either outcome ends the wait, so a page let in by mistake fails at once on the next line and
    // not by running out of time.
    ASSERT_TRUE(WaitFor([&] { return b.closed || b.Find("state"); })) << c.origin.toStdString() << c.query.toStdString();
    EXPECT_EQ(b.Find("state") != nullptr, c.in) << c.origin.toStdString() << c.query.toStdString();
    if (!c.in) EXPECT_EQ(b.socket().closeCode(), QWebSocketProtocol::CloseCodePolicyViolated);
  }
  // The page itself, with and without the token.
  QNetworkAccessManager http;
  for (const auto& [query, status] : std::vector<std::pair<QString, int>>{{"", 403}, {"?token=x", 403}, {"?token=" + token, 200}}) {
    // The caller owns the reply. It is deleted at the end of each pass, before `http`, which as
    // the replies' parent would otherwise delete it too.
    std::unique_ptr<QNetworkReply> reply(http.get(QNetworkRequest(QUrl("http://" + Host() + "/" + query))));
    ASSERT_TRUE(WaitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status) << query.toStdString();
  }
}

TEST_F(WebPanel, OnLoopbackNoOtherSiteGetsIn) {
  Start();
  // A page of another site, or one whose name was pointed at this machine, is refused.
  for (const QString& origin : {QString("http://evil.example"), "http://evil.example:" + QString::number(server->Port()), QString("null")}) {
    Browser b(origin);
    b.Open(WsUrl());
    ASSERT_TRUE(WaitFor([&] { return b.closed || b.Has("state"); })) << origin.toStdString();
    EXPECT_FALSE(b.Has("state")) << origin.toStdString();
  }
  QNetworkAccessManager http;
  for (const auto& [host, status] : std::vector<std::pair<QString, int>>{
           {"evil.example:" + QString::number(server->Port()), 403}, {"localhost:" + QString::number(server->Port()), 200}, {Host(), 200}}) {
    QNetworkRequest request(QUrl("http://" + Host() + "/"));
    // All three requests go to the same loopback address and differ only in this header, just as a
    // request looks when a foreign name resolves to this machine. "localhost" is accepted beside
    // the numeric address.
    request.setRawHeader("Host", host.toLatin1());
    std::unique_ptr<QNetworkReply> reply(http.get(request));
    ASSERT_TRUE(WaitFor([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), status) << host.toStdString();
  }
}

TEST_F(WebPanel, ThePageAndItsFilesComeWithTheirTypesAndThePageWithItsSecurityHeaders) {
  Start();
  QNetworkAccessManager http;
  // Returns a finished reply, so headers and body can be read at once. The replies are deleted
  // before `http`, which is declared first.
  const auto get = [&](const QString& path) {
    auto reply = std::unique_ptr<QNetworkReply>(http.get(QNetworkRequest(QUrl("http://" + Host() + path))));
    EXPECT_TRUE(WaitFor([&] { return reply->isFinished(); })) << path.toStdString();
    return reply;
  };
  const auto page = get("/");
  EXPECT_EQ(page->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_EQ(page->rawHeader("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page->rawHeader("Cache-Control"), "no-store");
  EXPECT_EQ(page->rawHeader("Referrer-Policy"), "no-referrer");
  // Compared as a whole, so a page that needs a new source of scripts, images or connections has
  // to change the policy and this line together.
  EXPECT_EQ(page->rawHeader("Content-Security-Policy"), "default-src 'self'; connect-src 'self'; img-src 'self' data:");
  EXPECT_TRUE(page->readAll().contains("<html"));
  for (const auto& [path, type] : std::vector<std::pair<QString, QByteArray>>{
           {"/app.js", "text/javascript; charset=utf-8"}, {"/style.css", "text/css; charset=utf-8"},
           {"/manifest.webmanifest", "application/manifest+json"}, {"/icon.svg", "image/svg+xml"}}) {
    const auto file = get(path);
    EXPECT_EQ(file->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200) << path.toStdString();
    EXPECT_EQ(file->rawHeader("Content-Type"), type) << path.toStdString();
    EXPECT_FALSE(file->readAll().isEmpty()) << path.toStdString();
  }
  // A path that is not one of the panel's files gives 404.
  EXPECT_EQ(get("/secret.txt")->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
}

// Qt's transport answers a binary message with a refusal; the own one closes the socket (1003).
TEST_F(WebPanel, ABinaryMessageIsNeverRead) {
  Start();
  auto page = Page();
  const std::size_t seen = page->messages.size(), before = port.written.size();
  // The bytes are a well-formed edit of 0x0206 (518), so a server that treated them as text would
  // write a frame and fail the last check, whichever transport is in use.
  page->socket().sendBinaryMessage(R"({"type":"set","address":518,"index":100})");
  if (web::DefaultTransport() == web::TransportKind::Own) {
    ASSERT_TRUE(WaitFor([&] { return page->closed; }));
    EXPECT_EQ(page->socket().closeCode(), QWebSocketProtocol::CloseCodeDatatypeNotSupported);
  } else {
    ASSERT_TRUE(page->WaitForType("refused", seen));
    EXPECT_FALSE(page->closed);
  }
  EXPECT_EQ(port.written.size(), before);
}

TEST_F(WebPanel, AFloodOfEditsReachesTheWireAtMostOncePerDisplayFrameEndingOnTheLastValue) {
  Start();
  auto page = Page();
  const std::size_t before = port.written.size();
  QElapsedTimer clock;
  clock.start();
  for (int i = 0; i < 10000; ++i) {
    page->Send(QJsonObject{{"type", "set"}, {"address", 0x0206}, {"index", i % 241}});
    // Events run once per hundred edits, so the messages go out and are read in bursts, much
    // faster than the wire may be written.
    if (i % 100 == 0) QCoreApplication::processEvents();
  }
  // 241 * 41 = 9881, so the last value is 9999 - 9881 = 118.
  const int last = 9999 % 241;
  // The session's value alone is not enough: it may be ahead of the wire while a frame is held
  // back, so the last frame written has to carry the value as well.
  ASSERT_TRUE(WaitFor([&] { return session->Value(0x0206) == last && !port.written.empty() && port.written.back() == ValueFrame(0x0206, last); }, 60000));
  const auto flooded = clock.elapsed();
  const std::size_t sent = port.written.size() - before;
  // One frame per 16 ms, with two to spare for the ends of the span: a flood of 1000 ms may write
  // at most 1000 / 16 + 2 = 64 frames.
  EXPECT_LE(sent, static_cast<std::size_t>(flooded / 16 + 2));
  using Ms = std::chrono::duration<double, std::milli>;
  // Starts at the second frame of the flood, since the gap before the first one is not paced by
  // it. The limit of 15 ms leaves one millisecond for the timer's inaccuracy.
  for (std::size_t i = before + 1; i < port.written.size(); ++i)
    EXPECT_GE(Ms(port.times[i] - port.times[i - 1]).count(), 15.0) << i;
}

// --- questions, asked where the action started --------------------------------------------

// Off-line, a value edited that the processor holds otherwise: the download that follows asks
// whether to send the edit.
class Questions : public WebPanel {
 protected:
  void SetUp() override {
    // Listens without connecting, so the edit below is made while no processor is known.
    Start({}, false);
    a = Page();
    b = Page();
    c = Page();
    a->Send(R"({"type":"set","address":518,"index":140})");  // Mic-EQ band 3 gain, off-line
    ASSERT_TRUE(WaitFor([&] { return session->Value(0x0206) == 140 && c->LastValue(0x0206) == 140; }));
    // The question comes up only if the processor holds something other than the edit, so the
    // tests rest on this difference. The next line makes sure that the off-line edit wrote
    // nothing.
    ASSERT_NE(device.image[core::CellIndex(2, 0, 6)], 140u);
    ASSERT_TRUE(port.written.empty());
  }
  // The messages of `type` a page was told about question `id` (any id when 0).
  static int Told(const Browser& page, const QString& type, int id = 0) {
    // A message without a `question` field reads as 0, so it can never match a real id.
    return static_cast<int>(std::count_if(page.messages.begin(), page.messages.end(), [&](const QJsonObject& m) {
      return m["type"] == type && (id == 0 || m["question"].toInt() == id);
    }));
  }
  // Gives 0 when the page was not asked, which lets the tests use the id as a condition too.
  static int Asked(const Browser& page) {
    const QJsonObject* q = page.Find("question");
    return q ? q->value("question").toInt() : 0;
  }
  // Looks at the last frame only, because the download's own requests go through the same port.
  // Any later frame makes it false again, so it is best tested in `Drive`, which checks after
  // every round.
  bool EditSent() const { return !port.written.empty() && port.written.back() == ValueFrame(0x0206, 140); }
  std::unique_ptr<Browser> a, b, c;
};

TEST_F(Questions, AreAskedOnThePageWhoseConnectStartedTheDownloadAndShownAsWaitingOnTheOthers) {
  b->Send(R"({"type":"connect"})");
  ASSERT_TRUE(Drive([&] { return Asked(*b) != 0 && Told(*a, "pending") && Told(*c, "pending"); }));
  const int id = Asked(*b);
  EXPECT_EQ(Told(*a, "question"), 0);
  EXPECT_EQ(Told(*c, "question"), 0);
  // The waiting pages are given the same id as the page that was asked, so one `settled` message
  // can clear both kinds of banner.
  EXPECT_EQ(a->Find("pending")->value("question").toInt(), id);
  // Another page cannot answer it.
  const std::size_t seen = a->messages.size();
  a->Send(QJsonObject{{"type", "answer"}, {"question", id}, {"yes", true}});
  ASSERT_TRUE(a->WaitForType("refused", seen));
  EXPECT_NE(a->Find("refused", seen)->value("reason").toString().indexOf("elsewhere"), -1);
  // The refused answer must not have reached the session, which would have sent the edit.
  EXPECT_FALSE(EditSent());
  // The page that asked answers; every page lets the banner go.
  b->Send(QJsonObject{{"type", "answer"}, {"question", id}, {"yes", true}});
  ASSERT_TRUE(Drive([&] { return EditSent() && Told(*a, "settled", id) && Told(*b, "settled", id) && Told(*c, "settled", id); }));
}

// A front end told before the panel (the desktop's box) may answer a question at once: the
// pages are then not asked what is answered already.
TEST_F(WebPanel, AQuestionAnsweredBeforeThePanelHearsItIsNotShownOnThePages) {
  struct Desk : core::ISessionObserver {
    core::Session* session = nullptr;
    int asked = 0;
    // The answer is given inside the notification itself, before the session has told the next
    // observer. This is the case the server has to cope with.
    void QuestionAsked(const core::Question& q) override {
      ++asked;
      session->Answer(q.id, false);
    }
  } desk;
  web::WebPanelOptions options;
  options.port = 0;
  // `Start` is not used here because it makes the server the session's first observer, and this
  // test needs the desk to be told first.
  server = std::make_unique<web::WebPanelServer>(options);
  core::SessionOptions searched;
  searched.firstPorts = {"COM1"};
  session = std::make_unique<core::Session>(port, core::SessionTimers{download, upload, portCheck, probe, reconnect},
                                            desk, searched);
  // Set only now because the session needs its observer to be built. No question can come before
  // this, as nothing has connected yet.
  desk.session = session.get();
  // Added after the desk, so the server hears of the question when it has been answered already.
  session->AddObserver(*server);
  server->Serve(*session);
  ASSERT_EQ(server->Listen(), "");
  auto page = Page();
  page->Send(R"({"type":"set","address":518,"index":140})");  // off-line: asked about at the download
  ASSERT_TRUE(WaitFor([&] { return session->Value(0x0206) == 140; }));
  page->Send(R"({"type":"connect"})");
  ASSERT_TRUE(Drive([&] { return desk.asked == 1 && session->Online(); }));
  const std::size_t seen = page->messages.size();
  page->Send(R"({"type":"undo"})");  // a round trip: everything told before it has arrived
  ASSERT_TRUE(page->WaitForType("history", seen));
  EXPECT_FALSE(page->Has("question"));
  EXPECT_FALSE(page->Has("pending"));
}

TEST_F(Questions, OfADownloadNobodyStartedAreAskedEverywhereAndTheFirstAnswerCounts) {
  // Called directly and not through a page's message, so there is no page the question belongs to.
  session->CheckPorts();  // as ds521d does when it starts
  ASSERT_TRUE(Drive([&] { return Asked(*a) && Asked(*b) && Asked(*c); }));
  const int id = Asked(*a);
  EXPECT_EQ(Told(*a, "pending") + Told(*b, "pending") + Told(*c, "pending"), 0);
  c->Send(QJsonObject{{"type", "answer"}, {"question", id}, {"yes", false}});
  ASSERT_TRUE(WaitFor([&] { return Told(*a, "settled", id) && Told(*b, "settled", id); }));
  const std::size_t seen = a->messages.size();
  // The question was settled by c's "no", so this later "yes" is refused and cannot send the edit
  // after all.
  a->Send(QJsonObject{{"type", "answer"}, {"question", id}, {"yes", true}});
  ASSERT_TRUE(a->WaitForType("refused", seen));
  EXPECT_FALSE(EditSent());
  // "No" gives the edit up: the session takes over the value the processor holds.
  EXPECT_EQ(session->Value(0x0206), static_cast<std::int32_t>(device.image[core::CellIndex(2, 0, 6)]));
}

TEST_F(Questions, OfTheHostsOwnActionWaitOnEveryPageUntilTheHostSettlesThem) {
  // Has to come before the action, so that the question raised by it is put down to the host and
  // not shown to the pages as theirs to answer.
  server->LocalActionStarted();
  session->CheckPorts();
  ASSERT_TRUE(Drive([&] { return Told(*a, "pending") && Told(*b, "pending") && Told(*c, "pending"); }));
  const int id = a->Find("pending")->value("question").toInt();
  EXPECT_FALSE(server->AskedOnAPage(id));
  EXPECT_EQ(Told(*a, "question") + Told(*b, "question") + Told(*c, "question"), 0);
  // A page that comes now is told it is waiting, too.
  auto late = Page();
  ASSERT_TRUE(late->WaitForType("pending"));
  session->Answer(id, true);
  // The host answers the session itself and then tells the server, which passes `settled` on to
  // the pages, including one that came while the question was open.
  server->QuestionSettled(id);
  ASSERT_TRUE(Drive([&] { return EditSent() && Told(*a, "settled", id) && Told(*late, "settled", id); }));
}

TEST_F(Questions, GoToEveryOtherPageWhenThePageAskedGoes) {
  b->Send(R"({"type":"connect"})");
  ASSERT_TRUE(Drive([&] { return Asked(*b) && Told(*a, "pending") && Told(*c, "pending"); }));
  const int id = Asked(*b);
  EXPECT_TRUE(server->AskedOnAPage(id));
  b->socket().close();
  // The pages that were waiting are now asked the same question under the same id, so an answer
  // from either is accepted.
  ASSERT_TRUE(WaitFor([&] { return Asked(*a) == id && Asked(*c) == id; }));
  a->Send(QJsonObject{{"type", "answer"}, {"question", id}, {"yes", true}});
  ASSERT_TRUE(Drive([&] { return EditSent(); }));
}

// --- several processors -------------------------------------------------------------------

// One processor of several: its port, the processor at its far end and its session.
struct Rig {
  // The session's observer is what `AddProcessor` returns, so the server must exist before the rig
  // and outlive it. The session is declared last because it is built on the port and the timers
  // above it.
  Rig(web::WebPanelServer& server, const QString& name)
      : session(port, {download, upload, portCheck, probe, reconnect}, server.AddProcessor(name)) {}
  bool GoOnline() {
    session.Connect();
    for (int tick = 0; tick < 100 && !session.Online(); ++tick) {
      device.Answer();
      if (download.IsActive()) session.DownloadTick();
    }
    return session.Online();
  }
  session_test::Port port;
  session_test::Device device{port, "COM1"};
  core::ManualTimer download, upload, portCheck, probe, reconnect;
  core::Session session;
};

class Processors : public ::testing::Test {
 protected:
  void SetUp() override {
    web::WebPanelOptions options;
    options.port = 0;
    server = std::make_unique<web::WebPanelServer>(options);
    // Processors are numbered from 1 in the order they are added, so `room` is 1 and `other` is 2,
    // the numbers `Serve` is given below.
    room = std::make_unique<Rig>(*server, "Room 3");
    other = std::make_unique<Rig>(*server, "");
    server->Serve(1, room->session);
    server->Serve(2, other->session);
    ASSERT_EQ(server->Listen(), "");
    ASSERT_TRUE(room->GoOnline());
    ASSERT_TRUE(other->GoOnline());
    room->session.SetParam(0x0206, 100);  // the two processors told apart by one value
    other->session.SetParam(0x0206, 200);
    // Forgets the frames of the download and of the two edits above, so the tests can compare the
    // whole list with what they expect.
    room->port.written.clear();
    other->port.written.clear();
  }
  std::unique_ptr<Browser> Page(const QString& query = {}) {
    const QString host = QString("127.0.0.1:%1").arg(server->Port());
    auto b = std::make_unique<Browser>("http://" + host);
    b->Open("ws://" + host + "/ws" + query);
    EXPECT_TRUE(b->WaitForType("state")) << "no state; closed: " << b->closed;
    return b;
  }
  std::unique_ptr<web::WebPanelServer> server;
  // Declared after the server, so the rigs and their sessions are destroyed before it.
  std::unique_ptr<Rig> room, other;
};

TEST_F(Processors, APageSeesAndEditsOnlyTheProcessorItChose) {
  // Without a choice a page gets the first processor. A processor can be chosen by number or by
  // name, the name being URL-encoded: "Room%203" is "Room 3".
  auto first = Page(), second = Page("?processor=2"), byName = Page("?processor=Room%203");
  const QJsonObject& state = *second->Find("state");
  EXPECT_EQ(state["processor"].toInt(), 2);
  const QJsonArray names = state["processors"].toArray();
  ASSERT_EQ(names.size(), 2);
  EXPECT_EQ(names[0].toObject()["name"], "Room 3");
  EXPECT_EQ(names[1].toObject()["name"], "Processor 2");
  EXPECT_EQ(first->LastValue(0x0206), 100);
  EXPECT_EQ(second->LastValue(0x0206), 200);
  EXPECT_EQ(byName->Find("state")->value("processor").toInt(), 1);

  // The edit names the processor it was meant for, which the server checks against the one the
  // page is on.
  second->Send(R"({"type":"set","address":518,"index":210,"processor":2})");
  ASSERT_TRUE(WaitFor([&] { return second->LastValue(0x0206) == 210; }));
  EXPECT_EQ(other->port.written, std::vector<Bytes>{ValueFrame(0x0206, 210)});
  EXPECT_TRUE(room->port.written.empty());
  // The other processor's page hears nothing of it.
  first->Send(R"({"type":"undo","processor":1})");  // undoes Room 3's own edit
  // The step undone is the 100 set in `SetUp`. Each processor has its own history, so the newer
  // edit of processor 2 is left alone.
  ASSERT_TRUE(WaitFor([&] { return first->LastValue(0x0206) != 100; }));
  // A message without a `processor` field counts as one of processor 1, hence the default of 1.
  for (const QJsonObject& m : first->messages) EXPECT_NE(m["processor"].toInt(1), 2) << m["type"].toString().toStdString();
  EXPECT_EQ(other->session.Value(0x0206), 210);
  EXPECT_EQ(other->port.written.size(), 1u);
}

TEST_F(Processors, AChoiceTurnsThePageToAnotherProcessorAndAnEditMeantForTheFirstIsRefused) {
  auto page = Page();
  std::size_t seen = page->messages.size();
  page->Send(R"({"type":"processor","processor":2})");
  ASSERT_TRUE(page->WaitForType("state", seen));
  EXPECT_EQ(page->Find("state", seen)->value("processor").toInt(), 2);
  EXPECT_EQ(page->LastValue(0x0206), 200);
  // An edit made on the old view, sent after the choice: refused, nothing written anywhere.
  seen = page->messages.size();
  // The page is on processor 2 by now, so this edit would land on the wrong one if the server
  // ignored the number in it.
  page->Send(R"({"type":"set","address":518,"index":10,"processor":1})");
  ASSERT_TRUE(page->WaitForType("refused", seen));
  EXPECT_NE(page->Find("refused", seen)->value("reason").toString().indexOf("processor 1"), -1);
  seen = page->messages.size();
  // There are two processors, so 3 names none.
  page->Send(R"({"type":"processor","processor":3})");
  ASSERT_TRUE(page->WaitForType("refused", seen));
  EXPECT_TRUE(room->port.written.empty());
  EXPECT_TRUE(other->port.written.empty());
  // A drag left open on the first processor ends with its last value there when the page turns.
  page->Send(R"({"type":"processor","processor":1})");
  page->Send(R"({"type":"gesture","begin":true})");
  for (int gain : {101, 102, 103}) page->Send(QJsonObject{{"type", "set"}, {"address", 0x0206}, {"index", gain}});
  // No message ends the gesture; turning the page has to do it, or the first processor's history
  // would stay inside the drag.
  page->Send(R"({"type":"processor","processor":2})");
  ASSERT_TRUE(WaitFor([&] { return room->session.Value(0x0206) == 103 && !room->session.history().InGesture(); }));
  EXPECT_EQ(room->port.written.back(), ValueFrame(0x0206, 103));
  EXPECT_TRUE(other->port.written.empty());
}

TEST(ServeAddress, ReadsAddressAndPortAndRefusesTheRest) {
  const struct {
    const char* text;
    const char* address;
    int port;
  } cases[] = {{"8080", "127.0.0.1", 8080},        {"0.0.0.0:9000", "0.0.0.0", 9000}, {"192.168.1.5", "192.168.1.5", 8521},
               {"[::1]:8522", "::1", 8522},         {"", "127.0.0.1", 8521},          {"70000", nullptr, 0},
               {"host.example:80", nullptr, 0},     {"[::1", nullptr, 0},             {"1.2.3.4:x", nullptr, 0}};
  for (const auto& c : cases) {
    const web::ServeAddress a = web::ParseServeAddress(c.text);
    EXPECT_EQ(a.error.isEmpty(), c.address != nullptr) << c.text << ": " << a.error.toStdString();
    // For a refused text only the error counts; address and port are not looked at.
    if (!c.address) continue;
    EXPECT_EQ(a.address, QHostAddress(c.address)) << c.text;
    EXPECT_EQ(a.port, c.port) << c.text;
  }
}

TEST(ServeAddress, BeyondLoopbackNeedsAToken) {
  core::ManualTimer t1, t2, t3, t4, t5;
  session_test::Port port;
  web::WebPanelOptions options;
  // Listens on every IPv4 interface, and no token is set. `Listen` has to answer with an error
  // instead of opening the panel to the network.
  options.address = QHostAddress::AnyIPv4;
  options.port = 0;
  web::WebPanelServer server(options);
  core::Session session(port, {t1, t2, t3, t4, t5}, server);
  server.Serve(session);
  EXPECT_NE(server.Listen(), "");
  EXPECT_TRUE(web::SameSecret("abc", "abc"));
  EXPECT_FALSE(web::SameSecret("abc", "abd"));
  // A secret that merely begins with the other one is not the same.
  EXPECT_FALSE(web::SameSecret("abc", "abcd"));
  EXPECT_NE(web::NewToken(), web::NewToken());
}

}  // namespace

int main(int argc, char** argv) {
  // Qt's sockets and timers need an application object for their events, so it is made before any
  // test runs and lives until the last has ended.
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
