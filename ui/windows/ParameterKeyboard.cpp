#include "ui/windows/ParameterKeyboard.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <vector>

#include "ui/widgets/ControlWidgets.h"
#include "ui/widgets/ProgramStyle.h"

namespace ui {

namespace {

// Widgets whose tops lie this close count as one row.
constexpr int RowTolerance = 8;

QPoint PlaceIn(const QWidget* widget, const QWidget* area) { return widget->mapTo(area, QPoint(0, 0)); }

bool TakesTabFocus(const QWidget* widget) {
  if ((widget->focusPolicy() & Qt::TabFocus) == 0) return false;
  // A combo box's own edit is reached through the combo box.
  for (const QWidget* p = widget->parentWidget(); p; p = p->parentWidget())
    if (qobject_cast<const QComboBox*>(p)) return false;
  return true;
}

// The focusable widgets inside `area`, row by row from the top, each row left to right.
std::vector<QWidget*> InReadingOrder(QWidget* area, const std::vector<QWidget*>& widgets) {
  std::vector<QWidget*> byTop = widgets;
  std::stable_sort(byTop.begin(), byTop.end(),
                   [area](QWidget* a, QWidget* b) { return PlaceIn(a, area).y() < PlaceIn(b, area).y(); });
  std::vector<QWidget*> ordered;
  for (std::size_t first = 0; first < byTop.size();) {
    const int rowTop = PlaceIn(byTop[first], area).y();
    std::size_t end = first;
    while (end < byTop.size() && PlaceIn(byTop[end], area).y() <= rowTop + RowTolerance) ++end;
    std::stable_sort(byTop.begin() + static_cast<std::ptrdiff_t>(first),
                     byTop.begin() + static_cast<std::ptrdiff_t>(end),
                     [area](QWidget* a, QWidget* b) { return PlaceIn(a, area).x() < PlaceIn(b, area).x(); });
    ordered.insert(ordered.end(), byTop.begin() + static_cast<std::ptrdiff_t>(first),
                   byTop.begin() + static_cast<std::ptrdiff_t>(end));
    first = end;
  }
  return ordered;
}

// The group boxes directly on `page`, column by column from the left, each column from the top;
// the focusable widgets of each box in reading order.
std::vector<QWidget*> PageOrder(QWidget* page) {
  std::vector<QWidget*> boxes;
  for (QGroupBox* box : page->findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) boxes.push_back(box);
  std::stable_sort(boxes.begin(), boxes.end(),
                   [](QWidget* a, QWidget* b) { return a->x() != b->x() ? a->x() < b->x() : a->y() < b->y(); });
  std::vector<QWidget*> order;
  for (QWidget* box : boxes) {
    std::vector<QWidget*> inBox;
    for (QWidget* w : box->findChildren<QWidget*>())
      if (TakesTabFocus(w)) inBox.push_back(w);
    const std::vector<QWidget*> rows = InReadingOrder(box, inBox);
    order.insert(order.end(), rows.begin(), rows.end());
  }
  return order;
}

// A stop of the walk now: shown, enabled, taking Tab, and of an exclusive radio group only the
// chosen button.
bool IsStop(const QWidget* w) {
  if (!w->isVisible() || !w->isEnabled() || (w->focusPolicy() & Qt::TabFocus) == 0) return false;
  const auto* radio = qobject_cast<const QRadioButton*>(w);
  return !radio || !radio->autoExclusive() || radio->isChecked();
}

// Tab and Shift+Tab along one list, forwards and backwards, wrapping round: the same stops in
// opposite orders, whatever the toolkit's chain would do with hidden pages and compound widgets.
class TabWalk : public QObject {
 public:
  TabWalk(QWidget* window, std::vector<QWidget*> stops) : QObject(window), stops_(std::move(stops)) {
    for (QWidget* w : window->findChildren<QWidget*>())
      if (w->focusPolicy() != Qt::NoFocus) w->installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const bool shift = key->modifiers() & Qt::ShiftModifier;
    if (key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && shift)) return Step(watched, false);
    if (key->key() == Qt::Key_Tab) return Step(watched, true);
    return false;
  }

 private:
  bool Step(QObject* from, bool forward) {
    const auto n = static_cast<std::ptrdiff_t>(stops_.size());
    std::ptrdiff_t at = -1;
    for (QObject* o = from; o && at < 0; o = o->parent()) {
      const auto it = std::find(stops_.begin(), stops_.end(), o);
      if (it != stops_.end()) at = it - stops_.begin();
    }
    for (std::ptrdiff_t k = 1; k <= n; ++k) {
      const std::ptrdiff_t i = at < 0 ? (forward ? k - 1 : n - k) : ((at + (forward ? k : -k)) % n + n) % n;
      QWidget* stop = stops_[static_cast<std::size_t>(i)];
      if (IsStop(stop)) {
        stop->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
      }
    }
    return false;
  }

  std::vector<QWidget*> stops_;
};

}  // namespace

// Remembers the control the user was on, and puts the focus back there (or on the page tabs, the
// walk's start) when it went to the frame around the child windows without the user's doing: the
// window was enabled or shown again (a transfer disables it, and the toolkit hands the focus on
// to whatever comes next in the frame, the status bar's "A"), the frame became active again
// after a dialog, or the menu bar was left with Escape.
class FocusKeeper : public QObject {
 public:
  FocusKeeper(QWidget* window, QWidget* start) : QObject(window), window_(window), start_(start) {
    setObjectName("FocusKeeper");
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget* now) {
      if (now && window_->isAncestorOf(now)) last_ = now;
      // The frame active again, or the menu bar left: the toolkit picks the next widget it finds.
      else if ((!old || qobject_cast<QMenuBar*>(old)) && now && InFrameOutsideChildWindows(now))
        QTimer::singleShot(0, this, [this] { Return(); });
    });
  }

  void Return() {
    QWidget* target = last_ && last_->isVisible() && last_->isEnabled() ? last_.data() : start_;
    if (!window_->isVisible() || !window_->isEnabled() || !target->isVisible()) return;
    QWidget* now = QApplication::focusWidget();
    if (now == target) return;
    // Where the user went on purpose stays: another child window, a menu, a dialog.
    if (now && (!InFrameOutsideChildWindows(now) || QApplication::activePopupWidget() ||
                QApplication::activeModalWidget()))
      return;
    target->setFocus(Qt::OtherFocusReason);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == window_ && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show) &&
        window_->isEnabled())
      QTimer::singleShot(0, this, [this] { Return(); });  // once the toolkit has moved the focus
    return false;
  }

 private:
  // In the window that holds this one (the frame) but in none of its child windows: the status
  // bar, the area between the windows. The menu bar is gone to on purpose.
  bool InFrameOutsideChildWindows(const QWidget* w) const {
    if (w->window() != window_->window() || w->window() == window_ || qobject_cast<const QMenuBar*>(w)) return false;
    for (const QWidget* p = w; p; p = p->parentWidget())
      if (qobject_cast<const QMdiSubWindow*>(p)) return false;
    return true;
  }

  QWidget* window_;
  QWidget* start_;
  QPointer<QWidget> last_;
};


void ParameterKeyboard::ReturnFocus() { keeper_->Return(); }

ParameterKeyboard::ParameterKeyboard(QWidget* window, const Areas& areas) {
  QTabWidget* channelTabs = areas.channelTabs;
  QTabWidget* functionPages = areas.functionPages;
  // Displays show what a stepper or slider holds; the control itself is the stop.
  for (HintEdit* edit : window->findChildren<HintEdit*>())
    if (edit->isReadOnly()) edit->setFocusPolicy(Qt::NoFocus);
  // The strip's tab row is never shown; a focus there would be lost from sight.
  functionPages->setFocusPolicy(Qt::NoFocus);
  functionPages->tabBar()->setFocusPolicy(Qt::NoFocus);
  areas.placeholderEdit->setFocusPolicy(Qt::NoFocus);
  channelTabs->tabBar()->setFocusPolicy(Qt::TabFocus);

  // One chain for the whole window; Tab passes over what is hidden, so each page's part of it
  // is walked only while that page shows.
  std::vector<QWidget*> chain{channelTabs->tabBar()};
  chain.insert(chain.end(), areas.volumeSliders.begin(), areas.volumeSliders.end());
  for (int page = 0; page < channelTabs->count(); ++page) {
    const std::vector<QWidget*> part = PageOrder(channelTabs->widget(page));
    chain.insert(chain.end(), part.begin(), part.end());
  }
  chain.insert(chain.end(), areas.eqButtons.begin(), areas.eqButtons.end());
  for (int page = 0; page < functionPages->count(); ++page) {
    const std::vector<QWidget*> part = PageOrder(functionPages->widget(page));
    chain.insert(chain.end(), part.begin(), part.end());
  }
  const std::vector<QWidget*> system = PageOrder(areas.systemPage);
  chain.insert(chain.end(), system.begin(), system.end());
  for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
  new TabWalk(window, chain);
  keeper_ = new FocusKeeper(window, channelTabs->tabBar());
  channelTabs->tabBar()->setFocus();  // where the walk starts when the window first shows

  // The steppers draw their own focus frame, in the highlight colour: the program's ring colour.
  for (Stepper* stepper : window->findChildren<Stepper*>()) {
    QPalette pal = stepper->palette();
    pal.setColor(QPalette::Highlight, FocusRingColor());
    stepper->setPalette(pal);
  }

  auto switchPage = [channelTabs](int delta) {
    const int count = channelTabs->count();
    channelTabs->setCurrentIndex((channelTabs->currentIndex() + delta + count) % count);
    channelTabs->tabBar()->setFocus(Qt::TabFocusReason);
  };
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), window, [switchPage] { switchPage(1); });
  auto* previous =
      new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), window, [switchPage] { switchPage(-1); });
  auto* previousTab =
      new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), window, [switchPage] { switchPage(-1); });
  auto* pageDown = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageDown), window, [switchPage] { switchPage(1); });
  auto* pageUp = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_PageUp), window, [switchPage] { switchPage(-1); });
  for (QShortcut* s : {next, previous, previousTab, pageDown, pageUp}) s->setContext(Qt::WidgetWithChildrenShortcut);
}

}  // namespace ui
