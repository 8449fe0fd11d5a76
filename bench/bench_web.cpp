// The web panel's edit path, in-process on loopback: from a WebSocket client sending one edit
// (what the page does on its input event) to the session writing the frame to the port. The
// browser's own time from the event to its send is not in this figure.
#include <benchmark/benchmark.h>

#if defined(AEC_HAVE_WEB)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWebSocket>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "CountingPort.h"
#include "EventLoop.h"
#include "Figures.h"
#include "core/Catalogue.h"
#include "core/Link.h"
#include "core/Timer.h"
#include "core/session/Session.h"
#include "web/server/WebPanelServer.h"

namespace {

using bench::RunUntil;

// Every edit's time, in ms: the figure is their median.
std::vector<double>& Samples() {
  static std::vector<double> samples;
  return samples;
}

void BM_WebEditToWire(benchmark::State& state) {
  if (!QCoreApplication::instance()) {
    static int argc = 1;
    static char name[] = "ds521-bench";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
  }
  bench::CountingPort port;
  core::ManualTimer t1, t2, t3, t4, t5;
  web::WebPanelOptions options;
  options.port = 0;
  web::WebPanelServer server(options);
  core::Session session(port, {t1, t2, t3, t4, t5}, server);
  server.Serve(session);
  if (!server.Listen().isEmpty()) return state.SkipWithError("cannot listen");
  session.link().LinkState = core::LinkOnline;
  const QString host = QString("127.0.0.1:%1").arg(server.Port());
  QWebSocket page("http://" + host);
  bool ready = false;
  QObject::connect(&page, &QWebSocket::textMessageReceived, [&ready](const QString&) { ready = true; });
  page.open(QUrl("ws://" + host + "/ws"));
  if (!RunUntil([&] { return ready; }, 10000)) return state.SkipWithError("no state from the server");
  // Band gains of every equaliser in turn, so that no edit waits for the pacing of its parameter.
  std::vector<std::uint16_t> gains;
  for (const core::ParamDef& def : core::Catalogue())
    if (def.kind == core::Kind::EqGain) gains.push_back(def.address);
  std::size_t i = 0;
  for (auto _ : state) {
    const std::uint16_t address = gains[i % gains.size()];
    const int value = session.Value(address) == 150 ? 90 : 150;
    ++i;
    const long before = port.writes;
    QElapsedTimer t;
    t.start();
    page.sendTextMessage(QString(R"({"type":"set","address":%1,"index":%2})").arg(address).arg(value));
    page.flush();
    if (!RunUntil([&] { return port.writes > before; }, 5000)) return state.SkipWithError("the frame was not written");
    const double ns = static_cast<double>(t.nsecsElapsed());
    state.SetIterationTime(ns / 1e9);
    Samples().push_back(ns / 1e6);
  }
}
BENCHMARK(BM_WebEditToWire)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

const bool registered = [] {
  bench::AddFigure("web_edit_to_wire_ms", [] {
    std::vector<double> v = Samples();
    if (v.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2), v.end());
    return v[v.size() / 2];
  });
  return true;
}();

}  // namespace
#endif
