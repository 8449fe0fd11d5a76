// What a click costs the parameter window beyond what it changes: the window's activation told
// to every control, and cached panels copied on the raster engine's thread pool.
#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QSet>
#include <QTest>

#include "PaintChecks.h"
#include "ProgramFixture.h"
#include "ui/widgets/PixmapCache.h"
#include "ui/windows/MainFrame.h"
#include "ui/windows/ParameterWindow.h"

namespace {

using testing_support::LargestChannelDifference;
using testing_support::ProgramFixture;

// The widgets inside `inside` that are told of an activation or a deactivation.
class ActivationReceivers : public QObject {
 public:
  explicit ActivationReceivers(QWidget* inside) : inside_(inside) { qApp->installEventFilter(this); }
  ~ActivationReceivers() override { qApp->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool activation = event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate;
    if (activation && watched->isWidgetType() && inside_->isAncestorOf(static_cast<QWidget*>(watched)))
      told.insert(static_cast<QWidget*>(watched));
    return false;
  }
  QSet<QWidget*> told;

 private:
  QWidget* inside_;
};

void ActivateAgain(QWidget* window) {
  QApplication::setActiveWindow(nullptr);
  QApplication::processEvents();
  QApplication::setActiveWindow(window);
  QApplication::processEvents();
}

TEST_F(ProgramFixture, AnActivationReachesTheFocusedControlAndNotEveryControlOfTheWindow) {
  Start();
  frame().ShowWindow(core::ChildWindow::Parameter);
  ui::ParameterWindow& window = *program->parameterWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame()));
  auto* edit = window.Control<QLineEdit>("RzEdit3");  // a band's gain edit, on the shown page
  ASSERT_TRUE(edit && edit->isVisible());
  edit->setFocus(Qt::OtherFocusReason);
  QApplication::setActiveWindow(&frame());
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, 5000));

  {
    ActivationReceivers receivers(&window);
    ActivateAgain(&frame());
    EXPECT_TRUE(receivers.told.contains(edit)) << "the edit with the focus blinks its cursor again";
    EXPECT_LE(receivers.told.size(), 2) << "of the window's controls, only the focused one is told";
    EXPECT_EQ(QApplication::focusWidget(), edit);
  }
  // Where the look changes between active and inactive windows, every control is told, so that
  // each repaints itself.
  QPalette greyWhenInactive = window.palette();
  greyWhenInactive.setColor(QPalette::Inactive, QPalette::Base, Qt::lightGray);
  window.setPalette(greyWhenInactive);
  {
    ActivationReceivers receivers(&window);
    ActivateAgain(&frame());
    EXPECT_TRUE(receivers.told.contains(edit));
    EXPECT_TRUE(receivers.told.contains(window.Control("RzTrackBar1"))) << "a slider without the focus";
    EXPECT_GT(receivers.told.size(), 50);
  }
}

// A panel copied as far as the clip reaches gives the pixels of one whole copy, wherever it
// stands, whatever its shape and the painter's clip.
TEST(PixmapCopy, AsFarAsTheClipReachesGivesThePixelsOfOneWholeCopy) {
  struct Case {
    const char* what;
    QRect rect;
    QRect clip;  // empty: none
    qreal ratio;
  };
  const Case cases[] = {
      {"a tall frame", QRect(3, 5, 584, 273), {}, 1.0},
      {"a wide strip", QRect(0, 0, 1030, 17), {}, 1.0},
      {"one column", QRect(7, 2, 1, 300), {}, 1.0},
      {"a slider's sliver of a box", QRect(2, 2, 584, 273), QRect(100, 40, 24, 150), 1.0},
      {"at twice the pixels", QRect(1, 1, 300, 200), {}, 2.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPixmap pixmap((QSizeF(c.rect.size()) * c.ratio).toSize());
    pixmap.setDevicePixelRatio(c.ratio);
    pixmap.fill(Qt::transparent);
    {
      // A frame's look: an antialiased outline over a translucent fill, transparent elsewhere.
      QPainter p(&pixmap);
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(QPen(QColor(20, 40, 200, 180), 1.5));
      p.setBrush(QColor(250, 120, 0, 60));
      p.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(c.rect.size())).adjusted(1, 1, -1, -1), 3, 3);
    }
    const QSize canvas(c.rect.right() + 11, c.rect.bottom() + 11);
    QImage plain(canvas * c.ratio, QImage::Format_ARGB32_Premultiplied);
    plain.setDevicePixelRatio(c.ratio);
    plain.fill(QColor(166, 202, 240));
    QImage whole = plain.copy(), banded = plain.copy();
    {
      QPainter p(&whole);
      if (!c.clip.isEmpty()) p.setClipRect(c.clip);
      p.drawPixmap(c.rect.topLeft(), pixmap);
    }
    {
      QPainter p(&banded);
      if (!c.clip.isEmpty()) p.setClipRect(c.clip);
      ui::DrawPixmapClipped(&p, c.rect, pixmap);
    }
    EXPECT_EQ(LargestChannelDifference(whole, banded), 0);
    EXPECT_GT(LargestChannelDifference(whole, plain), 0) << "the copy shows";
  }
}

}  // namespace
