// ds521-ctl: the DS521 processor from the command line, on the controller's session.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Controller.h"
#include "ui/platform/StopOnSignal.h"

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
  // Ctrl+C and kill end the run the orderly way: the processor hears the closing notice.
  ui::StopOnSignal(&controller, [&controller] { controller.Stop(); });
  QTimer::singleShot(0, &controller, [&controller] { controller.Start(); });
  return app.exec();
}
