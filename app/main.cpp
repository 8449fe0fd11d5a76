// audio-effect-controller: the DS521's front panel on the PC.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QEvent>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string_view>

#include "ui/platform/AnyPort.h"
#include "ui/platform/HotPlug.h"
#include "ui/platform/StartupTrace.h"
#include "ui/widgets/ProgramStyle.h"
#include "ui/windows/ProcessorSet.h"
#include "ui/windows/Program.h"
#ifdef AEC_HAVE_WEB_PANEL
#include "ui/windows/RemotePanel.h"
#endif

#ifdef AEC_HAVE_SIM
#include "app/DemoProcessor.h"
#endif

namespace {

// With AEC_REPORT_SHOWN in the environment, "shown" goes to standard output once the first
// window has been painted: what the start-up benchmark waits for.
class ShownReporter : public QObject {
 public:
  // Installed on the application, so it sees the events of all objects on the main thread and has
  // to pick out paints of widgets. It removes itself at the first one, which keeps "shown" to a
  // single line. Returning false lets the paint go on to the widget; true would swallow it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QCoreApplication::instance()->removeEventFilter(this);
      ui::StartupMark("first paint");
      // The filter runs before the widget handles its paint event, so the report is put off until
      // control is back in the event loop.
      QTimer::singleShot(0, [] {  // after the paint
        ui::StartupMark("shown");
        std::fputs("shown\n", stdout);
        // Standard output into a pipe is buffered in blocks; without the flush a waiting script
        // would not see the line while the program runs.
        std::fflush(stdout);
      });
    }
    return false;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ui::StartupMark("main");
  // --help and --version answer on the terminal, also where no display is available.
  bool infoOnly = false;
  // Looks through argv by hand because the parser needs an application object, and which kind to
  // make is just what is being decided here. One match is enough: "--demo --help" gives infoOnly
  // true.
  for (int i = 1; i < argc; ++i) {
    const std::string_view a(argv[i]);
    infoOnly = infoOnly || a == "-h" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version";
  }
  // QApplication ends the process when it cannot reach a display; QCoreApplication needs none. The
  // style below belongs to widgets and is left out with it.
  std::unique_ptr<QCoreApplication> app =
      infoOnly ? std::make_unique<QCoreApplication>(argc, argv) : std::make_unique<QApplication>(argc, argv);
  ui::StartupMark("application");
  if (!infoOnly) ui::UseProgramStyle();
  // Has to be set before AppConfigLocation is asked for below, since that path contains the
  // application name.
  QCoreApplication::setApplicationName(QStringLiteral("Audio Effect"));
  QCoreApplication::setApplicationVersion(QStringLiteral(AEC_VERSION_TEXT));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral(
      "Remote front panel of the DS521 karaoke effects processor. At start it tries every serial port "
      "until the processor answers."));
  parser.addHelpOption();
  parser.addVersionOption();
  const QCommandLineOption portOption(
      QStringLiteral("port"),
      QStringLiteral("Try this port first and list it first (a name such as COM3 or ttyUSB0, or a full "
                     "device path such as /dev/serial/by-id/...), or a serial device server: tcp:HOST:PORT or "
                     "rfc2217:HOST:PORT. May be given more than once."),
      QStringLiteral("NAME"));
  const QCommandLineOption demoOption(
      QStringLiteral("demo"),
      QStringLiteral("Start a simulated processor inside the program and connect to it, to try the program "
                     "without the hardware. It remembers its settings between runs. Linux and macOS only: "
                     "it speaks on a pseudo-terminal."));
  const QCommandLineOption processorOption(
      QStringLiteral("processor"),
      QStringLiteral("A processor of several, one room each: its name, and the port to try first for it (\"Room "
                     "3=/dev/ttyUSB2\", or \"Room 3=\" to let its port check find it). May be given more than "
                     "once; the processor menu picks the one shown. The run then has exactly these, and the set "
                     "remembered for runs without this option stays as it is. --port and --demo go to the first."),
      QStringLiteral("NAME=PORT"));
  parser.addOption(portOption);
  parser.addOption(processorOption);
  parser.addOption(demoOption);
#ifdef AEC_HAVE_WEB_PANEL
  const QCommandLineOption serveOption(
      QStringLiteral("serve"),
      QStringLiteral("Serve the web panel on this session from the start, as the menu Control > Remote panel "
                     "does: [ADDR:]PORT, on 127.0.0.1:8521 by default. An address beyond this machine "
                     "(0.0.0.0:8521) needs the token printed in the panel's address."),
      QStringLiteral("[ADDR:]PORT"));
  parser.addOption(serveOption);
#endif
  // Prints and exits by itself for --help, --version and unknown options, so each option must have
  // been added before this call.
  parser.process(*app);

  ui::ProgramOptions options;
  for (const QString& p : parser.values(portOption)) options.firstPorts.push_back(p.toStdString());
  // A function rather than a list, so that each call looks at the ports present at that moment.
  options.systemPorts = [] { return ui::AnyPort::PortNames(); };
  options.languageFolder = QCoreApplication::applicationDirPath();
  options.configFolder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  // When the folder is missing and cannot be made, settingsFile stays empty, and the
  // processors.ini path below is then left unset too.
  if (!options.configFolder.isEmpty() && QDir().mkpath(options.configFolder))
    options.settingsFile = options.configFolder + QStringLiteral("/settings.ini");
  options.buildWorkingWindowsLater = true;

#ifdef AEC_HAVE_SIM
  // Declared before the processor set, so it is destroyed after it: the simulated device stays
  // there until the windows using it are gone.
  std::unique_ptr<app::DemoProcessor> demo;
  if (parser.isSet(demoOption)) {
    demo = std::make_unique<app::DemoProcessor>();
    // A folder that cannot be made shows when the settings are first written.
    QString stateFile;
    if (!options.configFolder.isEmpty()) {
      QDir().mkpath(options.configFolder);
      stateFile = options.configFolder + QStringLiteral("/demo-processor.state");
    }
    // Must run before the port lists are filled, as the device name is taken from the started
    // processor. The file name may still be empty here; Start accepts that and keeps the message
    // for Attach.
    if (const std::string error = demo->Start(stateFile); !error.empty()) {
      std::fprintf(stderr, "audio-effect-controller: the simulated processor did not start: %s\n", error.c_str());
      return 1;
    }
    // Goes in front of the --port names: with --port COM3 the list becomes the demo's device, then
    // COM3.
    options.firstPorts.insert(options.firstPorts.begin(), demo->Device());
    options.transientPorts.push_back(demo->Device());
  }
#else
  if (parser.isSet(demoOption)) {
    std::fprintf(stderr,
                 "audio-effect-controller: --demo runs the simulated processor on a pseudo-terminal, which only "
                 "Linux and macOS have; on this system connect a processor, or try the demo on a Linux or macOS "
                 "machine\n");
    return 1;
  }
#endif

  ui::StartupMark("options");
  // Lives in main and is declared before the processor set, which gets its address through the
  // options and so must be destroyed first.
  ui::HotPlugMonitor hotPlug;  // adapters plugged in and out: a lost one comes back by itself
  hotPlug.Start();
  options.hotPlug = &hotPlug;
  ui::ProcessorSetOptions setOptions;
  // Takes the options as they are now; anything set in options after this line would not reach the
  // processors.
  setOptions.program = options;
  if (!options.settingsFile.isEmpty()) setOptions.setFile = options.configFolder + QStringLiteral("/processors.ini");
  for (const QString& p : parser.values(processorOption)) {
    // Splits at the first equals sign, so later ones stay in the port. "Room 3=/dev/ttyUSB2" has
    // it at index 6: the name is "Room 3", the port "/dev/ttyUSB2". "Room 3=" and plain "Room 3"
    // both give an empty port.
    const qsizetype equals = p.indexOf(QLatin1Char('='));
    setOptions.named.push_back({equals < 0 ? p : p.left(equals), equals < 0 ? std::string() : p.mid(equals + 1).toStdString()});
  }
  // Each processor's own port: a local serial port, or tcp:/rfc2217: on the network.
  setOptions.makePort = [] { return std::make_unique<ui::AnyPort>(); };
  setOptions.makeDialogs = [] { return std::make_unique<ui::QtDialogs>(); };
  ui::StartupMark("dialogs");
  ui::ProcessorSet processors(std::move(setOptions));
  // A reference into processors, used by the web panel and by the delayed Attach call, so
  // processors must outlive both.
  ui::Program& program = processors.At(0);  // the web panel's and the simulated processor's
  ui::StartupMark("program");
  ShownReporter shownReporter;
  // Installed before Show, so that the first paint cannot be missed.
  if (qEnvironmentVariableIsSet("AEC_REPORT_SHOWN")) app->installEventFilter(&shownReporter);
  processors.Show();
  ui::StartupMark("show");
#ifdef AEC_HAVE_WEB_PANEL
  if (parser.isSet(serveOption)) {
    // A panel asked for on the command line that cannot be served ends the program with code 2,
    // apart from the 1 of a demo that did not start.
    if (const QString error = program.remotePanel().Serve(parser.value(serveOption)); !error.isEmpty()) {
      std::fprintf(stderr, "audio-effect-controller: --serve: %s\n", error.toUtf8().constData());
      return 2;
    }
    // The address is asked for only once Serve has succeeded, and flushed because the event loop
    // below may run for hours before the buffer is written.
    std::printf("web panel: %s\n", program.remotePanel().Url().toUtf8().constData());
    std::fflush(stdout);
  }
#endif
#ifdef AEC_HAVE_SIM
  // Its questions come once the frame is up, in the language it shows.
  if (demo) QTimer::singleShot(0, [&demo, &program] { demo->Attach(program); });
#endif
  // The delayed Attach runs in here. After it returns, the locals go in reverse order: processors,
  // then hotPlug and the demo, and the application object last.
  return QApplication::exec();
}
