// ds521probe: a Qt "generic" plugin that the screen benchmark loads into the programs it drives
// (QT_QPA_GENERIC_PLUGINS=ds521probe). It answers questions about widgets, one line each, on
// the socket named by AEC_PROBE_FD, so that the driver knows where to click and can check
// that a click did what it should. It is idle between questions: it paints nothing and filters
// no events.
//   rect NAME           the global rectangle "x y w h" of the visible widget NAME
//   tab NAME I          the global rectangle of tab I of the tab widget NAME
//   action NAME         the global rectangle of the action NAME (or of the menu NAME's entry)
//                       in a visible menu bar or menu
//   actiontext NAME     the text of the action NAME as shown, without its mnemonic
//   prop NAME PROPERTY  a property of the widget NAME, as text
//   button TEXT         the global rectangle of a visible message box's button TEXT (* any)
//   box                 the text of the visible message box
// Every answer is one line; "none" when there is no such thing. With AEC_PROBE_PAINTS set it
// also writes every paint event (widget, region) and the window events that cause repaints to
// standard error, with the milliseconds since the last press, to find what paints and why.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGenericPlugin>
#include <QMenu>
#include <QMenuBar>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPaintEvent>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTabBar>
#include <QTabWidget>
#include <cstdio>
#include <unistd.h>

namespace {

QString Rect(const QWidget* w, QRect r) {
  const QPoint at = w->mapToGlobal(r.topLeft());
  return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(r.width()).arg(r.height());
}

QWidget* Visible(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    if (w->objectName() == name && w->isVisible()) return w;
  return nullptr;
}

bool Names(const QAction* a, const QString& name) {
  return a->objectName() == name || (a->menu() && a->menu()->objectName() == name);
}

QString ActionRect(const QString& name) {
  for (QWidget* w : QApplication::allWidgets()) {
    if (!w->isVisible()) continue;
    if (auto* bar = qobject_cast<QMenuBar*>(w)) {
      for (QAction* a : bar->actions())
        if (Names(a, name)) return Rect(bar, bar->actionGeometry(a));
    } else if (auto* menu = qobject_cast<QMenu*>(w)) {
      for (QAction* a : menu->actions())
        if (Names(a, name)) return Rect(menu, menu->actionGeometry(a));
    }
  }
  return QStringLiteral("none");
}

// A caption as shown, without its mnemonic: "&Control" and "控制(&C)" give "Control" and "控制".
QString Shown(QString text) {
  static const QRegularExpression bracketed(QStringLiteral("\\(&[^&]\\)$"));
  text.remove(bracketed);
  QString shown;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    shown += text[i];
  }
  return shown;
}

QString ActionText(const QString& name) {
  for (QWidget* w : QApplication::allWidgets())
    for (QAction* a : w->actions())
      if (Names(a, name)) return Shown(a->text());
  return QStringLiteral("none");
}

QMessageBox* VisibleBox() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
  return nullptr;
}

QString Answer(const QString& line) {
  const QStringList words = line.split(' ', Qt::SkipEmptyParts);
  if (words.isEmpty()) return QStringLiteral("none");
  const QString& what = words[0];
  if (what == "rect" && words.size() == 2) {
    if (QWidget* w = Visible(words[1])) return Rect(w, w->rect());
  } else if (what == "tab" && words.size() == 3) {
    if (auto* tabs = qobject_cast<QTabWidget*>(Visible(words[1]))) {
      const QTabBar* bar = tabs->tabBar();
      return Rect(bar, bar->tabRect(words[2].toInt()));
    }
  } else if (what == "action" && words.size() == 2) {
    return ActionRect(words[1]);
  } else if (what == "actiontext" && words.size() == 2) {
    return ActionText(words[1]);
  } else if (what == "prop" && words.size() == 3) {
    if (QWidget* w = Visible(words[1])) return w->property(words[2].toUtf8().constData()).toString();
  } else if (what == "button" && words.size() == 2) {
    if (QMessageBox* box = VisibleBox())
      for (QAbstractButton* b : box->buttons())
        if (words[1] == "*" || b->text().remove('&') == words[1]) return Rect(b, b->rect());
  } else if (what == "box") {
    if (QMessageBox* box = VisibleBox()) return box->text();
  }
  return QStringLiteral("none");
}

class Probe : public QObject {
 public:
  explicit Probe(int fd) : fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, [this] { Read(); });
    clock_.start();  // since the plugin was loaded, then since the last press
    if (qEnvironmentVariableIsSet("AEC_PROBE_PAINTS")) QCoreApplication::instance()->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
      clock_.start();
      std::fprintf(stderr, "press\n");
    }
    switch (event->type()) {
      case QEvent::Expose:
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::PaletteChange:
      case QEvent::FontChange:
      case QEvent::StyleChange:
      case QEvent::ApplicationFontChange:
      case QEvent::ApplicationPaletteChange:
      case QEvent::WindowActivate:
      case QEvent::Show:
      case QEvent::Hide:
        if (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) ||
            event->type() == QEvent::Resize)
          std::fprintf(stderr, "%7.3f event %d %s %s\n", double(clock_.nsecsElapsed()) / 1e6, int(event->type()),
                       watched->metaObject()->className(), qPrintable(watched->objectName()));
        break;
      default:
        break;
    }
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      const QRect r = static_cast<QPaintEvent*>(event)->region().boundingRect();
      std::fprintf(stderr, "%7.3f paint %s %s %d,%d %dx%d (%d rects)\n",
                   double(clock_.nsecsElapsed()) / 1e6, watched->metaObject()->className(),
                   qPrintable(watched->objectName()), r.x(), r.y(), r.width(), r.height(),
                   int(static_cast<QPaintEvent*>(event)->region().rectCount()));
    }
    return false;
  }

 private:
  void Read() {
    char buffer[512];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) {
      notifier_.setEnabled(false);  // the driver has gone
      return;
    }
    pending_.append(buffer, static_cast<int>(got));
    for (int end; (end = pending_.indexOf('\n')) >= 0;) {
      const QString line = QString::fromUtf8(pending_.left(end));
      pending_.remove(0, end + 1);
      QByteArray reply = Answer(line).replace('\n', ' ').toUtf8() + '\n';
      for (qsizetype done = 0; done < reply.size();) {
        const ssize_t put = ::write(fd_, reply.constData() + done, static_cast<size_t>(reply.size() - done));
        if (put <= 0) return;
        done += put;
      }
    }
  }
  int fd_;
  QElapsedTimer clock_;
  QSocketNotifier notifier_;
  QByteArray pending_;
};

}  // namespace

class ProbePlugin : public QGenericPlugin {
  Q_OBJECT
  Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "probe.json")
 public:
  QObject* create(const QString& key, const QString&) override {
    bool ok = false;
    const int fd = qEnvironmentVariableIntValue("AEC_PROBE_FD", &ok);
    if (key.compare(QLatin1String("ds521probe"), Qt::CaseInsensitive) != 0 || !ok) return nullptr;
    return new Probe(fd);
  }
};

#include "Probe.moc"
