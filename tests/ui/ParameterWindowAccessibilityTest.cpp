// The parameter window as assistive tools see it: every editing control named in the language
// shown and unique on its page, labels tied to their controls, the steppers' values exposed.
#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include "ParameterWindowFixture.h"
#include "ProgramFixture.h"

namespace {

using testing_support::IsEditingControl;
using testing_support::ParameterWindowTest;
using testing_support::ProgramFixture;

QString AccessibleName(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face ? face->text(QAccessible::Name) : QString();
}

class AccessibleNames : public ProgramFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(AccessibleNames, EveryShownControlHasANameOfItsOwnOnEveryPage) {
  Start();
  const bool english = GetParam();
  if (english) frame().SwitchLanguage(frame().englishItem);
  ui::ParameterWindow& window = *program->parameterWindow;
  program->mainFrame->ShowWindow(core::ChildWindow::Parameter);
  for (int page = 0; page < 4; ++page) {
    window.channelTabs->setCurrentIndex(page);
    std::map<QString, QString> owners;  // name -> control
    int controls = 0;
    for (QWidget* w : window.findChildren<QWidget*>()) {
      if (!IsEditingControl(w) || !w->isVisible()) continue;
      ++controls;
      const QString name = AccessibleName(w);
      EXPECT_FALSE(name.trimmed().isEmpty()) << "page " << page << ": " << w->objectName().toStdString();
      const auto [it, fresh] = owners.emplace(name, w->objectName());
      EXPECT_TRUE(fresh) << "page " << page << ": \"" << name.toStdString() << "\" names both "
                         << it->second.toStdString() << " and " << w->objectName().toStdString();
    }
    EXPECT_GT(controls, 20) << page;
  }
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AccessibleNames, ::testing::Bool());

TEST_F(ProgramFixture, NamesAndTooltipsFollowTheLanguageSwitch) {
  Start();
  ui::ParameterWindow& window = *program->parameterWindow;
  struct Case {
    const char* control;
    const char* chinese;
    const char* english;
  };
  const Case cases[] = {
      {"RzEdit3", "音乐 EQ 第 3 段 增益", "Music-EQ band 3 gain"},  // band 3's gain edit
      {"RzButton3", "超低音相位", "Sub Phase"},
      {"RzButton9", "系统静音 开", "MUTE on"},
      {"RzButton8", "系统静音 关", "MUTE off"},
      {"CheckBox13", "音乐 EQ 第 3 段 直通", "Music-EQ band 3 bypass"},
      {"UpDown42", "噪限门值", "Noise Gate"},
      {"UpDown20", "ECHO-A 音量", "ECHO-A Volume"},
      {"UpDown23", "ECHO-B 音量", "ECHO-B Volume"},
      {"RzButton1", "ECHO-A 相位", "ECHO-A Phase"},
  };
  for (bool english : {false, true, false}) {
    frame().SwitchLanguage(english ? frame().englishItem : frame().chineseItem);
    for (const Case& c : cases) {
      QWidget* w = window.Control(c.control);
      ASSERT_NE(w, nullptr) << c.control;
      EXPECT_EQ(AccessibleName(w), QString::fromUtf8(english ? c.english : c.chinese)) << c.control;
      // The tooltip gives the other language's name.
      EXPECT_TRUE(w->toolTip().startsWith(QString::fromUtf8(english ? c.chinese : c.english)))
          << c.control << ": " << w->toolTip().toStdString();
    }
  }
  // And the range of the value.
  EXPECT_TRUE(window.Control("UpDown42")->toolTip().endsWith(QStringLiteral("-90.0dB … -50.0dB")))
      << window.Control("UpDown42")->toolTip().toStdString();
  EXPECT_TRUE(window.Control("RzEdit3")->toolTip().endsWith(QStringLiteral("-12.0dB … 12.0dB")))
      << window.Control("RzEdit3")->toolTip().toStdString();
}

TEST_F(ParameterWindowTest, RowAndColumnLabelsNameTheirControls) {
  int tied = 0;
  for (QLabel* label : window->findChildren<QLabel*>()) {
    if (!label->objectName().startsWith("Label")) continue;
    QWidget* control = label->buddy();
    ASSERT_NE(control, nullptr) << label->objectName().toStdString();
    EXPECT_EQ(label->objectName().mid(5), control->objectName());
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
    bool labelled = false;
    for (const auto& [other, relation] : face->relations(QAccessible::Label))
      labelled = labelled || other->object() == label;
    EXPECT_TRUE(labelled) << label->objectName().toStdString();
    ++tied;
  }
  EXPECT_GT(tied, 50);
  // The equaliser's row labels and the output grid's row and column labels stand for a control too.
  for (const char* box : {"RzGroupBox1", "RzGroupBox7"}) {
    int buddies = 0;
    for (QLabel* label : W<QWidget>(box)->findChildren<QLabel*>()) buddies += label->buddy() != nullptr;
    EXPECT_GE(buddies, 4) << box;
  }
}

TEST_F(ParameterWindowTest, AStepperShowsItsValueAndStepsLikeItsArrowsForAssistiveTools) {
  auto* stepper = W<ui::Stepper>("UpDown13");  // Sub High Cut, 20..250
  GoOnline();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stepper);
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::SpinBox);
  QAccessibleValueInterface* value = face->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->minimumValue().toInt(), 20);
  EXPECT_EQ(value->maximumValue().toInt(), 250);
  EXPECT_EQ(value->currentValue().toInt(), stepper->Position());
  EXPECT_EQ(face->text(QAccessible::Value), stepper->Associate->text());

  const int start = stepper->Position();
  value->setCurrentValue(start + 2);
  EXPECT_EQ(stepper->Position(), start + 2);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012F, start + 1}, {0x012F, start + 2}}));
  const QString before = face->text(QAccessible::Value);
  face->actionInterface()->doAction(QAccessibleActionInterface::decreaseAction());
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012F, start + 1}}));
  EXPECT_NE(face->text(QAccessible::Value), before);
  EXPECT_EQ(face->text(QAccessible::Value), stepper->Associate->text());
}

}  // namespace
