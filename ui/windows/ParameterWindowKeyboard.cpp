// Keyboard use of the parameter window: which widgets take focus, the Tab order in reading
// order (box by box, each box row by row), and Ctrl+Tab between the channel pages.
#include <QComboBox>
#include <QGroupBox>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>
#include <vector>

#include "ui/windows/ParameterWindow.h"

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

}  // namespace

void ParameterWindow::SetUpKeyboard() {
  // Displays show what a stepper or slider holds; the control itself is the stop.
  for (HintEdit* edit : findChildren<HintEdit*>())
    if (edit->isReadOnly()) edit->setFocusPolicy(Qt::NoFocus);
  // The strip's tab row is never shown; a focus there would be lost from sight.
  functionPages->setFocusPolicy(Qt::NoFocus);
  functionPages->tabBar()->setFocusPolicy(Qt::NoFocus);
  placeholderEdit->setFocusPolicy(Qt::NoFocus);
  channelTabs->tabBar()->setFocusPolicy(Qt::TabFocus);

  // One chain for the whole window; Tab passes over what is hidden, so each page's part of it
  // is walked only while that page shows.
  std::vector<QWidget*> chain{channelTabs->tabBar()};
  for (const char* name : {"MusicVolBar", "MicVolBar", "EffectVolBar"}) chain.push_back(Control(name));
  for (int page = 0; page < channelTabs->count(); ++page) {
    const std::vector<QWidget*> part = PageOrder(channelTabs->widget(page));
    chain.insert(chain.end(), part.begin(), part.end());
  }
  for (QWidget* button : {static_cast<QWidget*>(eqResetButton), static_cast<QWidget*>(eqBypassButton),
                          static_cast<QWidget*>(eqBypassButtonB)})
    chain.push_back(button);
  for (int page = 0; page < functionPages->count(); ++page) {
    const std::vector<QWidget*> part = PageOrder(functionPages->widget(page));
    chain.insert(chain.end(), part.begin(), part.end());
  }
  const std::vector<QWidget*> system = PageOrder(SystemPage);
  chain.insert(chain.end(), system.begin(), system.end());
  for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
  channelTabs->tabBar()->setFocus();  // where the walk starts when the window first shows

  auto switchPage = [this](int delta) {
    const int count = channelTabs->count();
    channelTabs->setCurrentIndex((channelTabs->currentIndex() + delta + count) % count);
    channelTabs->tabBar()->setFocus(Qt::TabFocusReason);
  };
  auto* next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Tab), this, [switchPage] { switchPage(1); });
  auto* previous =
      new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), this, [switchPage] { switchPage(-1); });
  auto* previousTab =
      new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), this, [switchPage] { switchPage(-1); });
  for (QShortcut* s : {next, previous, previousTab}) s->setContext(Qt::WidgetWithChildrenShortcut);
}

}  // namespace ui
