// Start-up of the program against a plain Qt window: each iteration starts the hello program and
// then the program (offscreen), and takes the time from the start of the process until it
// reports its first window painted. Both are timed alternately in the same iterations, so that
// a busy machine weighs on both alike, and the figure is the median of the pairs' ratios.
#include <benchmark/benchmark.h>

#if defined(AEC_PROGRAM_PATH) && defined(AEC_HELLO_PATH) && defined(__unix__)
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Figures.h"

extern char** environ;

namespace {

// Nanoseconds from the spawn of `path` until it writes "shown"; negative when it never does.
double TimeToShown(const char* path) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<std::string> env{"QT_QPA_PLATFORM=offscreen", "AEC_REPORT_SHOWN=1"};
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QT_QPA_PLATFORM=", 16) != 0) env.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char* argv[] = {const_cast<char*>(path), nullptr};
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, path, &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipeFds[1]);
  double ns = -1;
  if (spawned == 0) {
    std::string seen;
    char buffer[256];
    ssize_t got = 0;
    while (seen.find("shown\n") == std::string::npos && (got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
      seen.append(buffer, static_cast<std::size_t>(got));
    if (seen.find("shown\n") != std::string::npos)
      ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  close(pipeFds[0]);
  return ns;
}

void BM_StartProgramAndHello(benchmark::State& state) {
  for (auto _ : state) {
    const double hello = TimeToShown(AEC_HELLO_PATH);
    const double program = TimeToShown(AEC_PROGRAM_PATH);
    if (hello < 0 || program < 0) {
      state.SkipWithError("a program did not report its window");
      break;
    }
    bench::Record("StartHello", hello);
    bench::Record("StartProgram", program);
    bench::Record("StartRatio", program / hello);  // a pair started back to back shares the machine's state
    state.SetIterationTime(program * 1e-9);
  }
}
BENCHMARK(BM_StartProgramAndHello)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool registered = [] {
  bench::AddFigure("offscreen_start_hello_ms", [] { return bench::Recorded("StartHello") / 1e6; });
  bench::AddFigure("offscreen_start_program_ms", [] { return bench::Recorded("StartProgram") / 1e6; });
  // The median of the pairs' ratios: the machine's speed drifts over a run, and each pair sees
  // one speed.
  bench::AddFigure("offscreen_start_vs_hello", [] { return bench::Recorded("StartRatio"); });
  return true;
}();

}  // namespace
#endif
