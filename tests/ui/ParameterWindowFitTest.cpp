// The layout holds both languages: every label's text fits its rectangle and no two widgets
// side by side overlap, in Chinese and in English, at 100 % and (in a child process) at 125 %
// and 150 % scaling.
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTabWidget>

#include "ParameterWindowFixture.h"
#include "ui/windows/MainFrame.h"

namespace {

using testing_support::ParameterWindowTest;

std::string Where(const QWidget* w) {
  return (w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName()).toStdString() + " \"" +
         (qobject_cast<const QLabel*>(w) ? qobject_cast<const QLabel*>(w)->text().toStdString() : std::string()) + "\"";
}

class LayoutFit : public ParameterWindowTest, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    if (GetParam()) {
      ui::SwapCaptionsAndHints(window.get());
      window->ApplyAccessibleTexts(true);
    }
    window->show();
  }

  // Every page in turn, so that each widget is checked where it shows.
  template <class Check>
  void OnEveryPage(Check check) {
    for (int page = 0; page < 4; ++page) {
      window->ChannelTabs()->setCurrentIndex(page);
      QApplication::processEvents();
      check();
    }
  }
};

TEST_P(LayoutFit, EveryLabelTextFitsItsRectangle) {
  OnEveryPage([&] {
    for (QLabel* label : window->findChildren<QLabel*>()) {
      if (!label->isVisible() || label->text().isEmpty()) continue;
      const QRect room = label->contentsRect();
      const QRect used = label->wordWrap() ? label->fontMetrics().boundingRect(room, Qt::TextWordWrap, label->text())
                                           : QRect(0, 0, label->fontMetrics().horizontalAdvance(label->text()),
                                                   label->fontMetrics().height());
      EXPECT_LE(used.width(), room.width()) << Where(label) << " needs " << used.width() << " px, has " << room.width();
      EXPECT_LE(used.height(), room.height())
          << Where(label) << " needs " << used.height() << " px high, has " << room.height();
    }
    for (QGroupBox* box : window->findChildren<QGroupBox*>()) {
      if (!box->isVisible() || box->title().isEmpty()) continue;
      QStyleOptionGroupBox option;
      option.initFrom(box);
      option.text = box->title();
      option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
      const QRect title = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
      EXPECT_LE(title.right(), box->width()) << box->objectName().toStdString();
      // No control of the box stands on its title.
      for (QWidget* child : box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (child->isVisible()) {
          EXPECT_FALSE(child->geometry().intersects(title))
              << box->objectName().toStdString() << " title under " << Where(child);
        }
      }
    }
  });
}

TEST_P(LayoutFit, NoTwoSiblingsOverlap) {
  OnEveryPage([&] {
    for (QWidget* parent : window->findChildren<QWidget*>()) {
      if (!parent->isVisible() || qobject_cast<QTabWidget*>(parent)) continue;
      std::vector<QWidget*> kids;
      // Overlays that let the mouse through (a range mark's frame) lie over their control on purpose.
      for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w->isVisible() && !w->isWindow() && !w->testAttribute(Qt::WA_TransparentForMouseEvents)) kids.push_back(w);
      for (std::size_t i = 0; i < kids.size(); ++i)
        for (std::size_t j = i + 1; j < kids.size(); ++j)
          EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
              << "in " << parent->objectName().toStdString() << ": " << Where(kids[i]) << " over " << Where(kids[j]);
      // And nothing reaches out of its parent.
      for (QWidget* w : kids)
        EXPECT_TRUE(parent->rect().contains(w->geometry()))
            << Where(w) << " leaves " << parent->objectName().toStdString();
    }
  });
}

// The widest text a display can be given, not only the one it shows now.
TEST_P(LayoutFit, EveryValueFitsItsDisplay) {
  int checked = 0;
  for (const core::ParamDef& def : core::Catalogue()) {
    if (def.kind != core::Kind::Stepper && def.kind != core::Kind::ModeSelector &&
        def.kind != core::Kind::PowerModeSelector && def.kind != core::Kind::ValueSlider)
      continue;
    QWidget* display = window->Control(ui::IdsOf(def).displays.front());
    ASSERT_NE(display, nullptr) << def.name;
    int room = display->contentsRect().width();
    if (auto* edit = qobject_cast<QLineEdit*>(display)) {
      // QLineEdit keeps two pixels each side inside its frame.
      room = edit->width() - 2 * edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, edit) - 4;
    }
    for (int v = def.min; v <= def.max; ++v) {
      const QString text = QString::fromStdString(core::FormatValue(def, v));
      EXPECT_LE(display->fontMetrics().horizontalAdvance(text), room)
          << def.name << ": \"" << text.toStdString() << "\" in " << room << " px";
    }
    ++checked;
  }
  EXPECT_EQ(checked, 39 + 8);  // the steppers and mode selectors, and the compressor sliders
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, LayoutFit, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "English" : "Chinese"; });

// The same checks in a copy of this program scaled as a display set to 125 % or 150 % would.
TEST(LayoutFitScaled, HoldsAt125And150Percent) {
  if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) GTEST_SKIP() << "already the scaled copy";
  for (const char* factor : {"1.25", "1.5"}) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_SCALE_FACTOR", factor);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=BothLanguages/LayoutFit.*"});
    ASSERT_TRUE(child.waitForFinished(60000)) << factor;
    const QByteArray out = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << "at " << factor << ":\n" << out.right(4000).toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 6 tests.")) << "at " << factor << ":\n" << out.right(1000).toStdString();
  }
}

}  // namespace
