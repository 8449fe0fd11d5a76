// With AEC_STARTUP_TRACE in the environment, the start-up's milestones go to standard error,
// each with the milliseconds since the first mark (and the monotonic clock once, so that a
// spawner can tell the time before main()). Without it a mark costs the test of a flag.
#pragma once

#include <QElapsedTimer>
#include <cstdio>
#include <cstdlib>

namespace ui {

inline void StartupMark(const char* what) {
  static const bool on = std::getenv("AEC_STARTUP_TRACE") != nullptr;
  if (!on) return;
  static QElapsedTimer clock = [] {
    QElapsedTimer t;
    t.start();
    std::fprintf(stderr, "aec-trace clock %lld\n", static_cast<long long>(t.msecsSinceReference()));
    return t;
  }();
  std::fprintf(stderr, "aec-trace %8.3f %s\n", clock.nsecsElapsed() / 1e6, what);
}

}  // namespace ui
