// How long the link takes as the user sees it: the whole program (offscreen, the real serial
// port) against the simulated processor on a pseudo-terminal, paced at 57600 baud. From the
// program's creation to "Connection is successful!", and a whole preset uploaded on-line.
#include <benchmark/benchmark.h>

// Built where the Qt side and the simulator are, on systems with pseudo-terminals.
#if __has_include(<QApplication>) && defined(AEC_HAVE_SIM) && !defined(_WIN32)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

#include "EventLoop.h"
#include "Figures.h"
#include "QtApplication.h"
#include "core/Frames.h"
#include "sim/Factory.h"
#include "sim/Serve.h"
#include "tests/ui/ProgramInternals.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/QtSerialPort.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"

namespace {

using testing_support::Inside;

using bench::RunUntil;

// The bytes of a whole download on the wire at 10 bits a byte: 21 blocks, the connection
// request and 21 acknowledgements.
double WireSecondsOfDownload() {
  const double bytes = core::BlockTotal * core::BlockFrameSize + (core::BlockTotal + 1) * core::CommandFrameSize;
  return bytes * 10.0 / 57600.0;
}

// Message boxes that do not block, recorded; the program's pauses are real.
class RecordingDialogs final : public ui::IDialogs {
 public:
  void Message(QWidget*, const QString& text, const QString&, ui::MessageKind) override { messages << text; }
  void Notify(QWidget*, const QString& text, const QString&) override { messages << text; }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&) override { return {}; }
  void Pause(int ms) override { QThread::msleep(static_cast<unsigned long>(ms)); }
  QStringList messages;
};

// One run: the program started, on-line, then the image uploaded. Times in seconds.
struct LinkRun {
  double online = 0, upload = 0;
  bool ok = false;
};

LinkRun RunOnce() {
  LinkRun run;
  sim::ServedProcessor processor;
  if (!processor.Start(sim::FactorySettings(), sim::FactorySettings()).empty()) return run;
  ui::QtSerialPort serialPort;
  RecordingDialogs dialogs;
  ui::ProgramOptions options;
  options.firstPorts = {processor.Device()};
  options.languageFolder = QDir::tempPath() + "/ds521-bench-no-language";

  QElapsedTimer clock;
  clock.start();
  auto program = std::make_unique<ui::Program>(serialPort, dialogs, options);
  program->mainFrame()->show();  // its first showing starts the port check
  if (!RunUntil([&] { return dialogs.messages.contains("Connection is successful!"); }, 30000, 5)) return run;
  run.online = static_cast<double>(clock.nsecsElapsed()) * 1e-9;

  clock.restart();
  Inside(*program).linkControl()->StartUpload();
  if (!RunUntil([&] { return !Inside(*program).uploadTimer().IsActive(); }, 30000, 5)) return run;
  run.upload = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
  run.ok = dialogs.messages.size() == 1;  // no "Time out!" or other trouble on the way
  return run;
}

void BM_LinkOnlineAndUpload(benchmark::State& state) {
  bench::EnsureApplication();
  double online = 0, upload = 0;
  int runs = 0;
  for (auto _ : state) {
    const LinkRun run = RunOnce();
    if (!run.ok) {
      state.SkipWithError("the program did not go on-line and upload against the simulator");
      return;
    }
    online += run.online;
    upload += run.upload;
    ++runs;
    state.SetIterationTime(run.online);
  }
  bench::Record("link_online", online / runs * 1e9);
  bench::Record("link_upload", upload / runs * 1e9);
}
BENCHMARK(BM_LinkOnlineAndUpload)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("inprocess_online_s", [] { return bench::Recorded("link_online") * 1e-9; });
  bench::AddFigure("inprocess_online_vs_wire",
                   [] { return bench::Recorded("link_online") * 1e-9 / WireSecondsOfDownload(); });
  bench::AddFigure("inprocess_upload_s", [] { return bench::Recorded("link_upload") * 1e-9; });
  return true;
}();

}  // namespace

#endif
