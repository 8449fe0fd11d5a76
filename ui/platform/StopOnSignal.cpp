// Signals turned into one event of the event loop, through a pipe (a signal handler may only write).
#include "ui/platform/StopOnSignal.h"

#include <QObject>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <unistd.h>

#include <csignal>
#endif

namespace ui {

#ifdef Q_OS_UNIX
namespace {
int signalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
}  // namespace
#endif

void StopOnSignal(QObject* context, std::function<void()> stop) {
#ifdef Q_OS_UNIX
  if (::pipe(signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, context);
  QObject::connect(notifier, &QSocketNotifier::activated, context, [stop = std::move(stop)] {
    char byte;
    [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
    stop();
  });
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
#else
  (void)context;
  (void)stop;
#endif
}

}  // namespace ui
