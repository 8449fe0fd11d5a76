// What the user waits for on a page change and on the language switch: the switch itself and
// the repaint it causes, on a shown window (offscreen), as medians of many switches. Also the
// paint events and painted pixels per page switch, and how many switches miss a 60 Hz frame.
#include <benchmark/benchmark.h>

// Built only where the Qt side is (its include paths come with the window library).
#if __has_include(<QApplication>)
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QTabWidget>
#include <QThread>
#include <algorithm>
#include <memory>
#include <vector>

#include "CountingPort.h"
#include "Figures.h"
#include "QtApplication.h"
#include "core/Catalogue.h"
#include "core/Link.h"
#include "core/Params.h"
#include "core/Timer.h"
#include "ui/platform/Dialogs.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"
#include "ui/windows/Program.h"

namespace {

using bench::EnsureApplication;

constexpr double FrameMs = 1000.0 / 60.0;

// Paint events and their area while it is installed.
class PaintCounter : public QObject {
 public:
  PaintCounter() { qApp->installEventFilter(this); }
  ~PaintCounter() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* o, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      ++events;
      if (getenv("DUMP_PAINTS")) {
        auto* w = static_cast<QWidget*>(o);
        fprintf(stderr, "P %s %s %d %d\n", w->metaObject()->className(), qPrintable(w->objectName()),
                static_cast<QPaintEvent*>(event)->rect().width(), static_cast<QPaintEvent*>(event)->rect().height());
      }
      for (const QRect& r : static_cast<QPaintEvent*>(event)->region()) pixels += double(r.width()) * r.height();
    }
    return false;
  }
  long events = 0;
  double pixels = 0;
};

// Delivers the repaint a change has asked for, as the event loop would before the next frame.
void Repaint() {
  QApplication::sendPostedEvents();
  QApplication::processEvents();
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void RecordSamples(const char* key, const std::vector<double>& ms) {
  bench::Record(std::string(key) + "_median", Median(ms) * 1e6);
  const auto slow = std::count_if(ms.begin(), ms.end(), [](double t) { return t > FrameMs; });
  bench::Record(std::string(key) + "_slow", ms.empty() ? 0 : 100.0 * double(slow) / double(ms.size()));
}

struct ShownWindow {
  ShownWindow() {
    window.SetHooks({.pause = [](int) {}});
    window.BindControlAddresses();
    core::BringStartImageIntoRange(image);  // as the program starts
    params.RefreshView(0);
    window.show();
    Repaint();
  }
  core::ParamImage image;
  bench::CountingPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
  ui::ParameterWindow window{params};
};

// Music, microphone, effect, music ...: each switch and the paint that follows it.
void BM_PageSwitch(benchmark::State& state) {
  EnsureApplication();
  ShownWindow w;
  std::vector<double> samples;
  long events = 0;
  double pixels = 0;
  int page = 0;
  for (auto _ : state) {
    page = (page + 1) % 3;
    PaintCounter counter;
    QElapsedTimer clock;
    clock.start();
    w.window.ChannelTabs()->setCurrentIndex(page);
    if (getenv("DUMP_PAINTS")) fprintf(stderr, "--- switch to %d\n", page);
    Repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1e3);
    samples.push_back(ms);
    events += counter.events;
    pixels += counter.pixels;
  }
  RecordSamples("page_switch", samples);
  bench::Record("page_switch_paints", samples.empty() ? 0 : double(events) / double(samples.size()));
  bench::Record("page_switch_mpixels", samples.empty() ? 0 : pixels / 1e6 / double(samples.size()));
}
BENCHMARK(BM_PageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(300);

// Message boxes that never block; nothing is asked during a language switch.
class SilentDialogs final : public ui::IDialogs {
 public:
  void Message(QWidget*, const QString&, const QString&, ui::MessageKind) override {}
  void Notify(QWidget*, const QString&, const QString&) override {}
  bool AskYesNo(QWidget*, const QString&, const QString&) override { return true; }
  QString OpenFileName(QWidget*, const QString&) override { return {}; }
  QString SaveFileName(QWidget*, const QString&) override { return {}; }
  void Pause(int) override {}
};

// The whole program shown, switching English, Chinese, English ... from the menu.
void BM_LanguageSwitch(benchmark::State& state) {
  EnsureApplication();
  bench::CountingPort port;
  SilentDialogs dialogs;
  ui::ProgramOptions options;
  options.languageFolder = QDir::tempPath() + "/ds521-bench-language";
  options.configFolder = options.languageFolder;
  auto program = std::make_unique<ui::Program>(port, dialogs, options);
  program->mainFrame()->show();
  program->mainFrame()->ShowWindow(core::ChildWindow::Parameter);
  Repaint();
  std::vector<double> samples;
  bool english = false;
  for (auto _ : state) {
    english = !english;
    QElapsedTimer clock;
    clock.start();
    program->mainFrame()->SwitchLanguage(english ? program->mainFrame()->englishItem : program->mainFrame()->chineseItem);
    Repaint();
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1e3);
    samples.push_back(ms);
  }
  RecordSamples("language_switch", samples);
}
BENCHMARK(BM_LanguageSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(60);

const bool registered = [] {
  bench::AddFigure("offscreen_page_switch_ms", [] { return bench::Recorded("page_switch_median") / 1e6; });
  bench::AddFigure("offscreen_page_switch_over_one_frame_pct", [] { return bench::Recorded("page_switch_slow"); });
  bench::AddFigure("offscreen_page_switch_paint_events", [] { return bench::Recorded("page_switch_paints"); });
  bench::AddFigure("offscreen_page_switch_mpixels", [] { return bench::Recorded("page_switch_mpixels"); });
  bench::AddFigure("offscreen_language_switch_ms", [] { return bench::Recorded("language_switch_median") / 1e6; });
  bench::AddFigure("offscreen_language_switch_over_one_frame_pct", [] { return bench::Recorded("language_switch_slow"); });
  return true;
}();

}  // namespace
#endif
