// What a preset that differs from the processor in one block costs on-line: the whole program
// (offscreen, the real serial port) against the simulated processor on a pseudo-terminal at
// 57600 baud, from the load command (file chosen, question answered) until the upload is
// accepted. Compared with bench_link's upload of the whole image (upload_s).
#include <benchmark/benchmark.h>

#if __has_include(<QApplication>) && defined(AEC_HAVE_SIM) && !defined(_WIN32)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <memory>

#include "Figures.h"
#include "QtApplication.h"
#include "core/Preset.h"
#include "sim/Factory.h"
#include "sim/Serve.h"
#include "tests/ui/ProgramInternals.h"
#include "ui/platform/Dialogs.h"
#include "ui/platform/QtSerialPort.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/Program.h"
#include "ui/windows/SystemWindow.h"

namespace {

using testing_support::Inside;

// Says Yes to the load question; counts the boxes; no pause is asked on this path.
class YesDialogs final : public ui::IDialogs {
 public:
  void Message(QWidget*, const QString& text, const QString&, ui::MessageKind) override { messages << text; }
  void Notify(QWidget*, const QString& text, const QString&) override { messages << text; }
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return ++questions, true; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&) override { return {}; }
  void Pause(int) override {}
  QStringList messages;
  int questions = 0;
};

bool Wait(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer waited;
  waited.start();
  while (!done() && waited.elapsed() < limitMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return done();
}

// Seconds from the load command to the end of its upload; negative when it went wrong.
double UploadOneBlock() {
  sim::ServedProcessor processor;
  if (!processor.Start(sim::FactorySettings(), sim::FactorySettings()).empty()) return -1;
  ui::QtSerialPort serialPort;
  YesDialogs dialogs;
  ui::ProgramOptions options;
  options.firstPorts = {processor.Device()};
  options.languageFolder = QDir::tempPath() + "/ds521-bench-no-language";
  auto program = std::make_unique<ui::Program>(serialPort, dialogs, options);
  program->mainFrame()->show();
  if (!Wait([&] { return dialogs.messages.contains("Connection is successful!"); }, 30000)) return -1;

  // The processor's settings with one value of one mode changed: one block differs.
  QTemporaryDir folder;
  core::ParamImage room = Inside(*program).image();
  room[core::CellIndex(core::EffectGroup, 6, 33)] ^= 1;
  const QString path = folder.filePath("room.dat");
  if (!core::SavePresetFile(core::PathFromUtf8(path.toStdString()), room).ok) return -1;

  QElapsedTimer clock;
  clock.start();
  program->systemWindow()->LoadPresetFile(path);
  if (!Wait([&] { return !Inside(*program).uploadTimer().IsActive(); }, 30000)) return -1;
  const double seconds = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
  const bool ok = dialogs.questions == 1 && dialogs.messages.size() == 1 && Inside(*program).image() == room;
  return ok ? seconds : -1;
}

void BM_PresetUploadOneBlock(benchmark::State& state) {
  bench::EnsureApplication();
  for (auto _ : state) {
    const double seconds = UploadOneBlock();
    if (seconds < 0) {
      state.SkipWithError("the one-block preset did not upload against the simulator");
      return;
    }
    bench::Record("preset_upload_one_block", seconds * 1e9);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PresetUploadOneBlock)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("upload_one_block_s", [] { return bench::Recorded("preset_upload_one_block") * 1e-9; });
  // Needs bench_link's whole upload in the same run (both benchmarks selected).
  bench::AddFigure("upload_one_block_vs_all", [] {
    return bench::Recorded("preset_upload_one_block") / bench::Recorded("link_upload");
  });
  return true;
}();

}  // namespace

#endif
