// ds521d: the DS521 processor's session, headless, with its web panel for phones and tablets.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

#include "Daemon.h"
#include "Options.h"
#include "ui/platform/StopOnSignal.h"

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
  // Ctrl+C and kill: the processor hears the closing notice before the daemon ends.
  ui::StopOnSignal(&daemon, [&daemon] { daemon.Stop(); });
  if (!daemon.Start()) return 1;
  return app.exec();
}
