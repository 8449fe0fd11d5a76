// Cost of the parameter window: building ParameterWindow with every control, and a RefreshView of all
// groups into it (what follows every download and preset load).
#include <benchmark/benchmark.h>

// Built only where the Qt side is (its include paths come with the window library).
#if __has_include(<QApplication>)
#include <QApplication>
#include <QImage>
#include <memory>

#include "CountingPort.h"
#include "Figures.h"
#include "QtApplication.h"
#include "core/Link.h"
#include "core/Params.h"
#include "core/SerialPort.h"
#include "core/Timer.h"
#include "ui/windows/ParameterWindow.h"

namespace {

using bench::EnsureApplication;
using NullPort = bench::CountingPort;

struct Model {
  core::ParamImage image;
  NullPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
};

void BM_ParameterWindowBuild(benchmark::State& state) {
  EnsureApplication();
  Model model;
  for (auto _ : state) {
    auto window = std::make_unique<ui::ParameterWindow>(model.params);
    window->BindControlAddresses();
    benchmark::DoNotOptimize(window.get());
  }
}
BENCHMARK(BM_ParameterWindowBuild)->Unit(benchmark::kMillisecond);

// Alternates between two images that differ in every shown cell and in the modes, so that
// every slider moves, every mode selector switches its block and every text is rewritten.
void RefreshAll(benchmark::State& state, bool paint) {
  EnsureApplication();
  Model model;
  ui::ParameterWindow window(model.params);
  window.BindControlAddresses();
  // Not shown: a shown window makes the static application object crash at exit. The
  // painted run renders the whole window instead, as its next repaint would.
  QImage canvas(window.size(), QImage::Format_RGB32);
  model.params.RefreshView(0);
  core::ParamImage images[2];
  for (int k = 0; k < 2; ++k) {
    images[k] = model.image;
    for (int group = 1; group <= 3; ++group)
      for (int mode = 0; mode <= core::HighestMode[static_cast<std::size_t>(group)]; ++mode)
        for (int offset = 30; offset < 53; ++offset)
          images[k][core::CellIndex(group, mode, offset)] = (offset * 7 + mode + k * 13) % 40 + 20;
    for (int offset = 4; offset <= 28; ++offset) images[k][core::CellIndex(0, 0, offset)] = (offset + k) % 3;
    images[k][core::CellIndex(0, 0, 16)] = 80;
  }
  model.link.LinkState = core::LinkOnline;
  int k = 0;
  for (auto _ : state) {
    state.PauseTiming();
    model.image = images[k];
    k ^= 1;
    state.ResumeTiming();
    model.params.RefreshView(0);
    if (paint) window.render(&canvas);
  }
  if (model.port.writes != 0) state.SkipWithError("a refresh sent frames");
}

void BM_RefreshAll(benchmark::State& state) { RefreshAll(state, false); }
BENCHMARK(BM_RefreshAll)->Unit(benchmark::kMillisecond);
void BM_RefreshAllRendered(benchmark::State& state) { RefreshAll(state, true); }
BENCHMARK(BM_RefreshAllRendered)->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("parameter_window_build_ms", [] { return bench::Recorded("BM_ParameterWindowBuild") / 1e6; });
  bench::AddFigure("refresh_all_ms", [] { return bench::Recorded("BM_RefreshAll") / 1e6; });
  bench::AddFigure("refresh_all_rendered_ms", [] { return bench::Recorded("BM_RefreshAllRendered") / 1e6; });
  return true;
}();

}  // namespace
#endif
