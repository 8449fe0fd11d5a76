// ds521d: the DS521 processor's session, headless, with its web panel for phones and tablets.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>

#include "Daemon.h"
#include "Options.h"

#ifdef Q_OS_UNIX
#include <unistd.h>

namespace {
int signalPipe[2] = {-1, -1};
void OnSignal(int) {
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}
}  // namespace
#endif

int main(int argc, char** argv) {
  const daemon_tool::ParsedOptions parsed =
      daemon_tool::ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "ds521d: %s\nTry 'ds521d --help'.\n", parsed.error.c_str());
    return 2;
  }
  if (parsed.options.help) {
    std::fputs(daemon_tool::HelpText().c_str(), stdout);
    return 0;
  }
  QCoreApplication app(argc, argv);
  daemon_tool::Daemon daemon(parsed.options);
#ifdef Q_OS_UNIX
  // Ctrl+C and kill: the processor hears the closing notice before the daemon ends.
  if (::pipe(signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &daemon, [&daemon] {
      char byte;
      [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
      daemon.Stop();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }
#endif
  if (!daemon.Start()) return 1;
  return app.exec();
}
