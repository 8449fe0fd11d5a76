// The link through a serial device server as the user waits for it: the whole program
// (offscreen, the port it opens by name) against the simulated processor, once on its
// pseudo-terminal directly and once through Debian's ser2net on loopback in front of that
// terminal, tuned (chardelay off, TCP_NODELAY) and with ser2net's defaults. From the
// program's creation to "Connection is successful!".
#include <benchmark/benchmark.h>

#if __has_include(<QApplication>) && defined(AEC_HAVE_SIM) && defined(AEC_HAVE_E2E) && !defined(_WIN32)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <memory>
#include <optional>

#include "Figures.h"
#include "QtApplication.h"
#include "Ser2netProcess.h"
#include "sim/Factory.h"
#include "sim/Serve.h"
#include "ui/platform/AnyPort.h"
#include "ui/platform/Dialogs.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"

namespace {

enum class Route { Direct, Ser2netTuned, Ser2netDefaults };

// Boxes answered at once and counted; the program's pauses are real, as the user's are.
class CountingDialogs final : public ui::IDialogs {
 public:
  void Message(QWidget*, const QString& text, const QString&, ui::MessageKind) override {
    successes += text == QStringLiteral("Connection is successful!");
    ++shown;
  }
  void Notify(QWidget*, const QString&, const QString&) override { ++shown; }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&) override { return {}; }
  void Pause(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
  int successes = 0;
  int shown = 0;
};

// Seconds from the program's creation to on-line; nullopt when it did not get there.
std::optional<double> OnlineSeconds(Route route, std::string& error) {
  sim::ServedProcessor processor;
  if (const std::string e = processor.Start(sim::FactorySettings(), sim::FactorySettings()); !e.empty()) {
    error = "the simulator did not start: " + e;
    return std::nullopt;
  }
  std::unique_ptr<e2e::Ser2netProcess> server;
  std::string port = processor.Device();
  if (route != Route::Direct) {
    server = std::make_unique<e2e::Ser2netProcess>(processor.Device(),
                                                   e2e::Ser2netProcess::Options{false, route == Route::Ser2netTuned});
    if (!server->Started()) {
      error = server->Error();
      return std::nullopt;
    }
    port = server->PortName();
  }
  ui::AnyPort serialPort;
  CountingDialogs dialogs;
  ui::ProgramOptions options;
  options.firstPorts = {port};
  options.languageFolder = QDir::tempPath() + "/ds521-bench-no-language";

  QElapsedTimer clock;
  clock.start();
  auto program = std::make_unique<ui::Program>(serialPort, dialogs, options);
  program->mainFrame()->show();  // its first showing starts the port check
  while (dialogs.shown == 0) {
    if (clock.elapsed() > 30000) break;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
  if (dialogs.successes != 1) {
    error = "the program did not go on-line through " + port;
    return std::nullopt;
  }
  return seconds;
}

void BM_OnlineThroughSer2net(benchmark::State& state) {
  bench::EnsureApplication();
  const auto route = static_cast<Route>(state.range(0));
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    std::string error;
    const std::optional<double> seconds = OnlineSeconds(route, error);
    if (!seconds) {
      state.SkipWithError(error.c_str());
      return;
    }
    total += *seconds;
    ++runs;
    state.SetIterationTime(*seconds);
  }
  const char* key[] = {"online_pty", "online_ser2net_tuned", "online_ser2net_defaults"};
  bench::Record(key[state.range(0)], total / runs * 1e9);
}
BENCHMARK(BM_OnlineThroughSer2net)
    ->ArgName("route")  // 0 the pseudo-terminal, 1 ser2net tuned, 2 ser2net's defaults
    ->DenseRange(0, 2)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("online_ser2net_vs_pty",
                   [] { return bench::Recorded("online_ser2net_tuned") / bench::Recorded("online_pty"); });
  bench::AddFigure("online_ser2net_defaults_vs_pty",
                   [] { return bench::Recorded("online_ser2net_defaults") / bench::Recorded("online_pty"); });
  return true;
}();

}  // namespace

#endif
