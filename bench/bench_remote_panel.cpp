// The remote panel's other direction, in-process: from an edit on the window program's control
// (a slider moved, offscreen) to a page of the panel on loopback being told the new value. The
// browser's own time from the message to its next frame is not in this figure.
#include <benchmark/benchmark.h>

#if __has_include(<QApplication>) && defined(AEC_HAVE_WEB)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QWebSocket>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

#include "CountingPort.h"
#include "EventLoop.h"
#include "Figures.h"
#include "QtApplication.h"
#include "core/Link.h"
#include "tests/ui/ProgramInternals.h"
#include "ui/platform/Dialogs.h"
#include "ui/widgets/ControlWidgets.h"
#include "ui/windows/ControlIds.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"
#include "ui/windows/RemotePanel.h"

namespace {

using testing_support::Inside;

using bench::RunUntil;

// Answers each dialog at once, with No or an empty file name, and skips pauses, so no box can hold
// up the event loop during a timed edit.
class QuietDialogs final : public ui::IDialogs {
 public:
  void Message(QWidget*, const QString&, const QString&, ui::MessageKind) override {}
  void Notify(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return false; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&) override { return {}; }
  void Pause(int) override {}
};

// Builds the program on a counting port, starts its panel and connects a web socket as a page
// would. Each iteration then moves one slider and runs the event loop until the message handler
// has stored the new value in told. Setup and connection stay outside the timed part.
void BM_DesktopToPage(benchmark::State& state) {
  bench::EnsureApplication();
  // The cast gives null for a plain QCoreApplication, under which no widget can be created.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
    return state.SkipWithError("another benchmark made an application without windows first");
  bench::CountingPort port;
  QuietDialogs dialogs;
  ui::ProgramOptions options;
  options.languageFolder = QDir::tempPath() + "/ds521-bench-remote-panel";
  options.configFolder = options.languageFolder;
  QDir().mkpath(options.languageFolder);
  auto program = std::make_unique<ui::Program>(port, dialogs, options);
  program->mainFrame()->show();
  // Set directly, with no connection exchange run first.
  Inside(*program).link().LinkState = core::LinkOnline;
  if (!program->remotePanel().Start(false, 0).isEmpty()) return state.SkipWithError("cannot listen");
  const QString url = program->remotePanel().Url();  // http://127.0.0.1:N/
  QWebSocket page(url.chopped(1));
  int told = -1;  // the value the page was last told of the slider's address
  const core::ParamDef* def = ui::FindParamByControl("RzTrackBar40");
  auto* slider = program->parameterWindow()->findChild<ui::TrackBar*>("RzTrackBar40");
  // Must come before the handler below is connected, since that dereferences def.
  if (!def || !slider) return state.SkipWithError("no compressor slider");
  bool ready = false;
  // Values are read from messages of every type, so the first state fills told as well. A message
  // without a values array gives an empty one and leaves told alone.
  QObject::connect(&page, &QWebSocket::textMessageReceived, [&](const QString& text) {
    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
    if (m["type"] == "state") ready = true;
    for (const auto& e : m["values"].toArray())
      if (e.toObject()["a"].toInt() == def->address) told = e.toObject()["v"].toInt();
  });
  page.open(QUrl(QString(url).replace("http://", "ws://") + "ws"));
  if (!RunUntil([&] { return ready; }, 10000)) return state.SkipWithError("no state from the panel");
  for (auto _ : state) {
    // Jumps between the two ends, so each edit is a real change: on a range of 0 to 40, a slider
    // at 15 goes to 0, then 40, then 0. From the second round on, the value told last can never
    // pass for the new one.
    const int value = slider->value() == slider->minimum() ? slider->maximum() : slider->minimum();
    QElapsedTimer t;
    t.start();
    slider->setValue(value);
    if (!RunUntil([&] { return told == value; }, 5000)) return state.SkipWithError("the page was not told");
    const double ns = static_cast<double>(t.nsecsElapsed());
    // The benchmark library takes seconds: 2,000,000 ns is passed as 0.002.
    state.SetIterationTime(ns / 1e9);
    bench::Record("desktop_to_page", ns);
  }
  program->remotePanel().Stop();
}
BENCHMARK(BM_DesktopToPage)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

const bool registered = [] {
  bench::AddFigure("desktop_to_page_ms", [] { return bench::Recorded("desktop_to_page") / 1e6; });
  return true;
}();

}  // namespace
#endif
