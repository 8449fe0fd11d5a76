// ds521d's sessions and panel.
#include "Daemon.h"

#include <QCoreApplication>
#include <QTimer>

#include <unistd.h>

#include <cstdio>

#include "core/session/Session.h"
#include "ui/platform/AnyPort.h"
#include "ui/platform/SessionClock.h"
#include "web/server/QrCode.h"

namespace daemon_tool {

namespace {
// Runs one session for each configured processor and one web panel for them all. Start creates the
// panel server, gets an observer from it for each processor, builds a Processor around that
// observer and hands its session back to the server; it then listens, and only after that sets the
// sessions going. Events pass from a session to its Processor, which forwards them to the panel
// and prints some of them here, flushed line by line so that a pipe or log sees them at once. Stop
// closes the sessions and ends the event loop.
void Line(const std::string& text) {
  std::fputs((text + "\n").c_str(), stdout);
  std::fflush(stdout);
}
}  // namespace

// One processor: its port, timers and session. Its events go to the panel and, where a person
// watching the daemon wants them, to the output, named when there are several processors.
class Daemon::Processor final : public core::ISessionObserver {
 public:
  // A configured port is the only one handed to the session; without one the session gets a
  // function that lists the system's ports, so it can ask again later.
  Processor(const ProcessorOption& option, const Options& options, core::ISessionObserver& panel, std::string prefix)
      : panel_(panel), prefix_(std::move(prefix)) {
    core::SessionOptions session;
    if (option.port.empty())
      session.systemPorts = [] { return ui::AnyPort::PortNames(); };
    else
      session.firstPorts = {option.port};
    session.baudText = options.baud;
    session.english = true;
    // The session receives references to the port, the clock's timers and this object, so all of
    // them must exist before it and outlive it.
    session_ = std::make_unique<core::Session>(
        port_, clock_.Timers(), *this, session);
    clock_.Drive(*session_);
  }
  // The session is destroyed by hand because members go only after this body has run; otherwise
  // the port would be closed under a live session.
  ~Processor() override {
    session_.reset();
    port_.ClosePort();
  }
  core::Session& session() { return *session_; }

  // The panel hears of every activity, the output only of going on-line or off-line.
  void StatusEntered(core::LinkActivity activity, int blocks, int total) override {
    panel_.StatusEntered(activity, blocks, total);
    if (activity == core::LinkActivity::Online) Say("on-line on " + session_->PortText());
    if (activity == core::LinkActivity::Offline) Say("off-line");
  }
  void TransferEnded(const core::TransferResult& result) override {
    panel_.TransferEnded(result);
    // An empty text means that this result has nothing to report, and no line is printed.
    if (const std::string text = core::TransferResultText(result, true); !text.empty()) Say(text);
  }
  void NoticeShown(const core::Notice& notice) override {
    panel_.NoticeShown(notice);
    Say("notice: " + notice.text);
  }
  // From here on the events go to the panel alone.
  void CaptionChanged(const std::string& status) override { panel_.CaptionChanged(status); }
  void Progress(int percent) override { panel_.Progress(percent); }
  void DownloadFinished() override { panel_.DownloadFinished(); }
  void QuestionAsked(const core::Question& question) override { panel_.QuestionAsked(question); }
  void ValueShown(std::uint16_t address, std::int32_t value) override { panel_.ValueShown(address, value); }
  void ValueStored(std::uint16_t address, std::int32_t value) override { panel_.ValueStored(address, value); }
  void BypassesShown() override { panel_.BypassesShown(); }
  void HistoryChanged() override { panel_.HistoryChanged(); }

 private:
  void Say(const std::string& text) { Line(prefix_ + text); }

  core::ISessionObserver& panel_;
  std::string prefix_;
  ui::AnyPort port_;
  ui::SessionClock clock_;  // before the session, which holds its timers
  std::unique_ptr<core::Session> session_;
};

Daemon::Daemon(Options options, QObject* parent) : QObject(parent), options_(std::move(options)) {}

Daemon::~Daemon() {
  // The panel first: it holds no session once its clients are gone.
  server_.reset();
  processors_.clear();
}

// On failure the reason is on standard error and false is returned; whatever was created by then
// stays until the destructor.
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
  const bool network = !web::IsLoopback(where.address);
  if (network) panel.token = web::NewToken();
  server_ = std::make_unique<web::WebPanelServer>(panel);
  const bool several = options_.processors.size() > 1;
  for (const ProcessorOption& option : options_.processors) {
    core::ISessionObserver& observer = server_->AddProcessor(QString::fromStdString(option.name));
    // Read after the processor was added, so it counts from 1; it serves both as the default name,
    // "Processor 1", and as the number passed to Serve.
    const int number = server_->ProcessorCount();
    const std::string name = option.name.empty() ? "Processor " + std::to_string(number) : option.name;
    // Each Processor is allocated on its own, so the session reference given to the server stays
    // valid when the vector grows.
    processors_.push_back(std::make_unique<Processor>(option, options_, observer, several ? name + ": " : ""));
    server_->Serve(number, processors_.back()->session());
  }
  // Connected before Listen, so that the first client is reported too.
  connect(server_.get(), &web::WebPanelServer::ClientAccepted, this,
          [](const QString& peer) { Line("panel: client " + peer.toStdString() + " connected"); });
  connect(server_.get(), &web::WebPanelServer::ClientRefused, this, [](const QString& peer, const QString& why) {
    Line("panel: client " + peer.toStdString() + " refused: " + why.toStdString());
  });
  if (const QString error = server_->Listen(); !error.isEmpty()) {
    std::fprintf(stderr, "ds521d: %s\n", error.toUtf8().constData());
    return false;
  }
  const std::string url = server_->Url().toStdString();
  Line("web panel: " + url);
  // A phone opens the address from the terminal's QR code.
  if (network) Line(web::QrTerminalText(web::QrEncode(url), isatty(STDOUT_FILENO) != 0));
  // Left until the panel listens: if Listen fails, Start has returned before any port is checked.
  for (auto& p : processors_) {
    p->session().ShowAll();
    p->session().CheckPorts();
  }
  return true;
}

void Daemon::Stop() {
  // A second call does nothing, so the sessions are closed and the exit is queued only once.
  if (stopped_) return;
  stopped_ = true;
  for (auto& p : processors_) p->session().Close();
  // Runs from the event loop, after the caller has returned. An exit called directly before the
  // loop had started would have no effect.
  QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

}  // namespace daemon_tool
