// ds521-hello: the plainest Qt widgets program that shows a maximised window with a caption,
// the yardstick of the program's start-up. With AEC_REPORT_SHOWN in the environment it writes
// "shown" to standard output once the window has been painted, as the program does.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <cstdio>

namespace {
class ShownReporter : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      QCoreApplication::instance()->removeEventFilter(this);
      QTimer::singleShot(0, [] {
        std::fputs("shown\n", stdout);
        std::fflush(stdout);
      });
    }
    return false;
  }
};
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ShownReporter shownReporter;
  if (qEnvironmentVariableIsSet("AEC_REPORT_SHOWN")) app.installEventFilter(&shownReporter);
  QLabel window(QStringLiteral("Hello"));
  window.setWindowTitle(QStringLiteral("Hello"));
  window.showMaximized();
  return QApplication::exec();
}
