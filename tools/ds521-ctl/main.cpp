// ds521-ctl: the DS521 processor from the command line, on the controller's session.
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Controller.h"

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
  const ctl::ParsedArguments parsed = ctl::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "ds521-ctl: %s\nTry 'ds521-ctl --help'.\n", parsed.error.c_str());
    return ctl::ExitUsage;
  }
  if (parsed.arguments.help) {
    std::fputs(ctl::HelpText().c_str(), stdout);
    return ctl::ExitOk;
  }

  QCoreApplication app(argc, argv);
  ctl::Controller controller(parsed.arguments);
#ifdef Q_OS_UNIX
  // Ctrl+C and kill end the run the orderly way: the processor hears the closing notice.
  if (::pipe(signalPipe) == 0) {
    auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &controller, [&controller] {
      char byte;
      [[maybe_unused]] const auto got = ::read(signalPipe[0], &byte, 1);
      controller.Stop();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
  }
#endif
  QTimer::singleShot(0, &controller, [&controller] { controller.Start(); });
  return app.exec();
}
