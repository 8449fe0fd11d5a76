// Several processors at once as the user waits for them: the wall time of one `ds521-ctl push`
// run, from its start to its exit, to four simulated processors (four pseudo-terminals) against
// the same run to one. Each run starts from the factory settings, so every processor gets the
// same blocks written.
#include <benchmark/benchmark.h>

#if defined(AEC_HAVE_E2E) && defined(AEC_CTL_PATH) && !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Figures.h"
#include "SimProcess.h"
#include "core/Preset.h"
#include "sim/Factory.h"

extern char** environ;

namespace {

// A preset unlike the factory's in every block.
bool WriteRoomPreset(const std::string& path) {
  core::ParamImage room = sim::FactorySettings();
  for (int g = 0; g < core::GroupCount; ++g)
    for (int m = 0; m <= core::HighestMode[static_cast<std::size_t>(g)]; ++m)
      room[core::CellIndex(g, m, 31)] = (g * 7 + m) % 26;
  return core::SavePresetFile(path, room).ok;
}

// Seconds from the start of `ds521-ctl --port P... push FILE` to its exit; < 0 when it failed.
double PushSeconds(const std::vector<std::string>& ports, const std::string& file) {
  std::vector<std::string> args{AEC_CTL_PATH};
  for (const std::string& p : ports) args.insert(args.end(), {"--port", p});
  args.insert(args.end(), {"push", file});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return -1;
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? took.count() : -1;
}

void BM_PushToProcessors(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string file = (std::filesystem::temp_directory_path() / "ds521-bench-push.dat").string();
  if (!WriteRoomPreset(file)) return state.SkipWithError("cannot write the preset");
  double total = 0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::unique_ptr<e2e::SimProcess>> sims;
    std::vector<std::string> ports;
    for (std::size_t i = 0; i < count; ++i) {
      sims.push_back(std::make_unique<e2e::SimProcess>());
      if (!sims.back()->Started()) return state.SkipWithError(sims.back()->Error().c_str());
      ports.push_back(sims.back()->DevicePath());
    }
    state.ResumeTiming();
    const double seconds = PushSeconds(ports, file);
    if (seconds < 0) return state.SkipWithError("ds521-ctl push did not succeed");
    state.SetIterationTime(seconds);
    total += seconds;
    ++runs;
  }
  bench::Record(count == 1 ? "push1" : "push4", total / runs * 1e9);
}
BENCHMARK(BM_PushToProcessors)
    ->ArgName("processors")
    ->Arg(1)
    ->Arg(4)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("push4_vs_push1", [] { return bench::Recorded("push4") / bench::Recorded("push1"); });
  return true;
}();

}  // namespace

#endif
