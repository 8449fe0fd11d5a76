// Cost of the edit history in the parameter window: undoing or redoing one step (the image
// written, every control refreshed, the curves redrawn, the frame sent), and an A/B switch of a
// whole equaliser with the blocks' sending left out.
#include <benchmark/benchmark.h>

#if __has_include(<QApplication>)
#include <QApplication>

#include "CountingPort.h"
#include "Figures.h"
#include "QtApplication.h"
#include "core/Link.h"
#include "core/Params.h"
#include "core/Timer.h"
#include "core/session/SessionHistory.h"
#include "ui/windows/ParameterWindow.h"

namespace {

// What the history needs around it: the blocks it sends are counted, not written.
struct Host final : core::IHistoryHost {
  bool HistoryBusy() const override { return false; }
  bool HistoryEnglish() const override { return true; }
  void SendBlocks(const std::string&, std::vector<int> numbers) override { blocks += static_cast<int>(numbers.size()); }
  void HistoryChanged() override {}
  void AskSendUnsent(const std::string&, std::function<void(bool)>) override {}
  int blocks = 0;
};

struct Model {
  core::ParamImage image;
  bench::CountingPort port;
  core::ManualTimer probe;
  core::Link link{image, port, probe};
  core::Params params{image, link};
};

// The parameter window over a model, on-line, with its edit history.
struct Editing {
  Editing() {
    window.BindControlAddresses();
    model.params.RefreshView(0);
    model.link.LinkState = core::LinkOnline;
  }
  bool application = (bench::EnsureApplication(), true);  // before the first widget
  Model model;
  ui::ParameterWindow window{model.params};
  Host host;
  core::SessionHistory history{model.params, host};
};

void BM_UndoStep(benchmark::State& state) {
  Editing editing;
  auto& [application, model, window, host, history] = editing;
  window.Equaliser().ColumnOf(0, 2).gainSlider->setValue(180);  // one band gain: one step, one frame back
  history.CloseStep();
  const long writes = model.port.writes;
  bool undo = true;
  for (auto _ : state) {
    if (undo) history.Undo();
    else history.Redo();
    undo = !undo;
  }
  if (model.port.writes - writes != static_cast<long>(state.iterations())) state.SkipWithError("not one frame a step");
}
BENCHMARK(BM_UndoStep)->Unit(benchmark::kMillisecond);

void BM_AbSwitch(benchmark::State& state) {
  Editing editing;
  auto& [application, model, window, host, history] = editing;
  history.CopyLiveToOther();
  // A's music equaliser differs from B's in every band value: one block to send, left out here.
  for (int cell = 0; cell < 30; ++cell)
    model.params.SendParam(static_cast<std::uint16_t>(0x0100 + cell), cell % 3 == 2 ? 100 + 50 * cell : 30 + cell);
  history.CloseStep();
  host.blocks = 0;
  history.SwitchSlots();
  for (auto _ : state) history.Undo(), history.Redo();
  if (host.blocks != 1 + 2 * static_cast<int>(state.iterations())) state.SkipWithError("not one block a switch");
}
BENCHMARK(BM_AbSwitch)->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("undo_step_ms", [] { return bench::Recorded("BM_UndoStep") / 1e6; });
  // Each iteration switches twice.
  bench::AddFigure("ab_switch_ms", [] { return bench::Recorded("BM_AbSwitch") / 2e6; });
  return true;
}();

}  // namespace
#endif
