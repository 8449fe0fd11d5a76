// ds521-ctl: the DS521 processor from the command line, on the controller's session.
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

#include "Arguments.h"
#include "Controller.h"
#include "MultiRun.h"
#include "Output.h"
#include "Plan.h"
#include "ui/platform/StopOnSignal.h"

int main(int argc, char** argv) {
  const ctl::ParsedArguments parsed = ctl::ParseArguments(std::vector<std::string>(argv + 1, argv + argc));
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "ds521-ctl: %s\nTry 'ds521-ctl --help'.\n", parsed.error.c_str());
    return ctl::ExitUsage;
  }
  const ctl::Arguments& arguments = parsed.arguments;
  if (arguments.help) {
    std::fputs(ctl::HelpText().c_str(), stdout);
    return ctl::ExitOk;
  }

  QCoreApplication app(argc, argv);
  // Names, values and files are checked once, before any port is opened.
  // ds521-report beside this program (ds521-report.exe on Windows).
  const bool reportTool =
      !QStandardPaths::findExecutable(QStringLiteral("ds521-report"), {QCoreApplication::applicationDirPath()}).isEmpty();
  const ctl::PreparedPlan prepared = ctl::PreparePlan(arguments, reportTool);
  ctl::StreamOutput output(arguments.json);
  if (prepared.code != ctl::ExitOk) {
    output.Failure(prepared.code, prepared.reason);
    return prepared.code;
  }
  if (!prepared.findings.empty()) output.Note(prepared.findings);

  if (arguments.ports.size() > 1) {
    ctl::MultiRun run(arguments, prepared.plan);
    ui::StopOnSignal(&run, [&run] { run.Stop(); });
    QTimer::singleShot(0, &run, [&run] { run.Start(); });
    return app.exec();
  }
  ctl::Controller controller(arguments, prepared.plan, output, [](int code) { QCoreApplication::exit(code); });
  // Ctrl+C and kill end the run the orderly way: the processor hears the closing notice.
  ui::StopOnSignal(&controller, [&controller] { controller.Stop(); });
  QTimer::singleShot(0, &controller, [&controller] { controller.Start(); });
  return app.exec();
}
