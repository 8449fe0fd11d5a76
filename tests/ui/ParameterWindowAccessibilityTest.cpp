// The parameter window as assistive tools see it: every editing control named in the language
// shown and unique on its page, labels tied to their controls, the steppers' values exposed.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QMdiSubWindow>
#include <QStatusBar>
#include <QTest>
#include <QLabel>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>

#include "ParameterWindowFixture.h"
#include "ProgramFixture.h"
#include "ProgramInternals.h"

namespace {

using testing_support::Inside;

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
  ui::ParameterWindow& window = *program->parameterWindow();
  program->mainFrame()->ShowWindow(core::ChildWindow::Parameter);
  for (int page = 0; page < 4; ++page) {
    window.ChannelTabs()->setCurrentIndex(page);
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
  ui::ParameterWindow& window = *program->parameterWindow();
  struct Case {
    const char* control;
    const char* chinese;
    const char* english;
  };
  const Case cases[] = {
      {"RzEdit3", "音乐 EQ 第 3 段 增益", "Music-EQ band 3 gain"},  // band 3's gain edit
      {"RzButton3", "超低音相位 + 正相", "Sub Phase + normal"},  // the sign it shows, in words too
      {"RzButton9", "系统静音 开", "MUTE on"},
      {"RzButton8", "系统静音 关", "MUTE off"},
      {"CheckBox13", "音乐 EQ 第 3 段 直通", "Music-EQ band 3 bypass"},
      {"UpDown42", "噪限门值", "Noise Gate"},
      {"UpDown20", "ECHO-A 音量", "ECHO-A Volume"},
      {"UpDown23", "ECHO-B 音量", "ECHO-B Volume"},
      {"RzButton1", "ECHO-A 相位 + 正相", "ECHO-A Phase + normal"},
  };
  for (bool english : {false, true, false}) {
    frame().SwitchLanguage(english ? frame().englishItem : frame().chineseItem);
    for (const Case& c : cases) {
      QWidget* w = window.Control(c.control);
      ASSERT_NE(w, nullptr) << c.control;
      EXPECT_EQ(AccessibleName(w), QString::fromUtf8(english ? c.english : c.chinese)) << c.control;
      // The tooltip gives the other language's name (a phase button's without its sign).
      QString other = QString::fromUtf8(english ? c.chinese : c.english);
      other = other.section(" + ", 0, 0);
      EXPECT_TRUE(w->toolTip().startsWith(other))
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
  // A row label read in place of its first control's name says that control's whole name.
  auto* firstGain = W<QWidget>("RzEdit1");
  QStringList labelNames;
  for (const auto& [label, relation] : QAccessible::queryAccessibleInterface(firstGain)->relations(QAccessible::Label))
    labelNames << label->text(QAccessible::Name);
  EXPECT_TRUE(labelNames.contains(QStringLiteral("音乐 EQ 第 1 段 增益"))) << labelNames.join('|').toStdString();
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

// What a screen reader hears of one control, next to what the screen shows.
struct Heard {
  QString shown;        // the control's own text, or its display's
  QString value;        // "" where the value is not this table's concern
  int checked;          // -1 not checkable, else 0 or 1
  QString name, description;
  bool operator==(const Heard&) const = default;
};

void PrintTo(const Heard& h, std::ostream* os) {
  *os << "{shown \"" << h.shown.toStdString() << "\", value \"" << h.value.toStdString() << "\", checked "
      << h.checked << ", name \"" << h.name.toStdString() << "\", description \"" << h.description.toStdString()
      << "\"}";
}

struct StateRow {
  const char* control;
  const char* display;  // where the shown text stands, if not the control itself
  bool withValue;       // the value text is the shown text
  std::function<void(ui::ParameterWindow&)> edit;
  Heard zhBefore, zhAfter, enBefore, enAfter;
};

class AccessibleStates : public ProgramFixture, public ::testing::WithParamInterface<bool> {
 protected:
  Heard Hear(const StateRow& row) {
    ui::ParameterWindow& window = *program->parameterWindow();
    QWidget* w = window.Control(row.control);
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
    Heard h;
    QWidget* display = row.display ? window.Control(row.display) : w;
    if (auto* b = qobject_cast<QAbstractButton*>(display)) h.shown = b->text();
    else if (auto* e = qobject_cast<QLineEdit*>(display)) h.shown = e->text();
    else if (auto* l = qobject_cast<QLabel*>(display)) h.shown = l->text();
    h.value = row.withValue ? face->text(QAccessible::Value) : QString();
    const QAccessible::State state = face->state();
    h.checked = state.checkable ? int(state.checked) : -1;
    h.name = face->text(QAccessible::Name);
    h.description = face->text(QAccessible::Description);
    return h;
  }
};

// Each kind of control as a screen reader meets it, in the language shown only (the tooltip holds
// the other one), before and after one edit.
TEST_P(AccessibleStates, EachKindOfControlInTheLanguageShownBeforeAndAfterAnEdit) {
  Start();
  const bool english = GetParam();
  if (english) frame().SwitchLanguage(frame().englishItem);
  const auto click = [](const char* name) {
    return [name](ui::ParameterWindow& w) { w.Control<QAbstractButton>(name)->click(); };
  };
  const QString pair = QStringLiteral("亮起的一个是当前的值"), pairEn = "The lit one of OFF and ON is in effect";
  const QString phase = QStringLiteral("+ 为正相，− 为反相（选中）"), phaseEn = "+ normal, − inverted (checked)";
  const QString bypass = QStringLiteral("按下时此均衡器不计入响应曲线"),
                bypassEn = "Pressed: the equaliser is left out of the response";
  const QString band = QStringLiteral("勾选时此段不计入响应曲线"), bandEn = "Ticked: the band is left out of the response";
  const QString input = QStringLiteral("四选一：AUTO、AUX、BGM、OPTI"), inputEn = "One of AUTO, AUX, BGM, OPTI";
  const StateRow rows[] = {
      {"RzButton9", nullptr, false, click("RzButton9"),  // MUTE ON pressed
       {"ON", "", 0, QStringLiteral("系统静音 开"), pair}, {"ON", "", 1, QStringLiteral("系统静音 开"), pair},
       {"ON", "", 0, "MUTE on", pairEn}, {"ON", "", 1, "MUTE on", pairEn}},
      {"RzButton20", nullptr, false, click("RzButton21"),  // LOCK OFF, then its ON pressed
       {"OFF", "", 1, QStringLiteral("面板锁 关"), pair}, {"OFF", "", 0, QStringLiteral("面板锁 关"), pair},
       {"OFF", "", 1, "LOCK off", pairEn}, {"OFF", "", 0, "LOCK off", pairEn}},
      {"RzButton3", nullptr, false, click("RzButton3"),  // sub phase
       {"+", "", 0, QStringLiteral("超低音相位 + 正相"), phase}, {"-", "", 1, QStringLiteral("超低音相位 − 反相"), phase},
       {"+", "", 0, "Sub Phase + normal", phaseEn}, {"-", "", 1, "Sub Phase − inverted", phaseEn}},
      {"RzButton22", nullptr, false, click("RzButton22"),  // the music equaliser's bypass
       {"EQ Bypass", "", 0, "EQ Bypass", bypass}, {"EQ Bypass", "", 1, "EQ Bypass", bypass},
       {"EQ Bypass", "", 0, "EQ Bypass", bypassEn}, {"EQ Bypass", "", 1, "EQ Bypass", bypassEn}},
      {"CheckBox13", nullptr, false, click("CheckBox13"),  // music band 3 bypass
       {"3", "", 0, QStringLiteral("音乐 EQ 第 3 段 直通"), band}, {"3", "", 1, QStringLiteral("音乐 EQ 第 3 段 直通"), band},
       {"3", "", 0, "Music-EQ band 3 bypass", bandEn}, {"3", "", 1, "Music-EQ band 3 bypass", bandEn}},
      {"RzRadioButton2", nullptr, false, click("RzRadioButton2"),
       {"AUX", "", 0, QStringLiteral("输入选择 AUX"), input}, {"AUX", "", 1, QStringLiteral("输入选择 AUX"), input},
       {"AUX", "", 0, "Input AUX", inputEn}, {"AUX", "", 1, "Input AUX", inputEn}},
      {"UpDown42", "Edit42", true, [](ui::ParameterWindow& w) { w.Control<ui::Stepper>("UpDown42")->ArrowClick(ui::StepDirection::Up); },
       {"-90.0dB", "-90.0dB", -1, QStringLiteral("噪限门值"), QStringLiteral("-90.0dB 至 -50.0dB")},
       {"-89.0dB", "-89.0dB", -1, QStringLiteral("噪限门值"), QStringLiteral("-90.0dB 至 -50.0dB")},
       {"-90.0dB", "-90.0dB", -1, "Noise Gate", "-90.0dB to -50.0dB"},
       {"-89.0dB", "-89.0dB", -1, "Noise Gate", "-90.0dB to -50.0dB"}},
      {"RzEdit3", nullptr, true,
       [](ui::ParameterWindow& w) {
         auto* edit = w.Control<ui::HintEdit>("RzEdit3");
         w.Equaliser().OnValueEditClicked(edit);
         edit->setText("3");
         w.Equaliser().OnValueEditLeft();
       },
       {"0.0dB", "0.0dB", -1, QStringLiteral("音乐 EQ 第 3 段 增益"), QStringLiteral("-12.0dB 至 12.0dB")},
       {"3.0dB", "3.0dB", -1, QStringLiteral("音乐 EQ 第 3 段 增益"), QStringLiteral("-12.0dB 至 12.0dB")},
       {"0.0dB", "0.0dB", -1, "Music-EQ band 3 gain", "-12.0dB to 12.0dB"},
       {"3.0dB", "3.0dB", -1, "Music-EQ band 3 gain", "-12.0dB to 12.0dB"}},
      {"RzTrackBar43", "StaticText8", false, [](ui::ParameterWindow& w) { w.Control<QSlider>("RzTrackBar43")->setValue(45); },
       {"0%", "", -1, QStringLiteral("限器压缩率"), QStringLiteral("0.0% 至 100.0%")},
       {"45.0%", "", -1, QStringLiteral("限器压缩率"), QStringLiteral("0.0% 至 100.0%")},
       {"0%", "", -1, "Comp Ratio", "0.0% to 100.0%"}, {"45.0%", "", -1, "Comp Ratio", "0.0% to 100.0%"}},
  };
  for (const StateRow& row : rows) {
    SCOPED_TRACE(row.control);
    ASSERT_NE(program->parameterWindow()->Control(row.control), nullptr);
    EXPECT_EQ(Hear(row), english ? row.enBefore : row.zhBefore);
    row.edit(*program->parameterWindow());
    EXPECT_EQ(Hear(row), english ? row.enAfter : row.zhAfter);
  }
  // The sub-window's caption follows the language too.
  EXPECT_EQ(program->parameterWindow()->parentWidget()->windowTitle(),
            english ? QStringLiteral("Main Window") : QStringLiteral("主窗口"));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, AccessibleStates, ::testing::Bool());

// A state button's state follows the stored value however it comes (a click, the view).
TEST_F(ParameterWindowTest, AStateButtonFollowsTheView) {
  auto* off = W<QWidget>("RzButton8");
  auto* on = W<QWidget>("RzButton9");
  const auto checked = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->state().checked; };
  window->ShowParam(0x0005, 1);  // MUTE on
  EXPECT_TRUE(checked(on));
  EXPECT_FALSE(checked(off));
  EXPECT_TRUE(on->property("lit").toBool());  // its mark drawn
  window->ShowParam(0x0005, 0);
  EXPECT_FALSE(checked(on));
  EXPECT_TRUE(checked(off));
  EXPECT_FALSE(on->property("lit").toBool());
  window->ShowParam(0x0134, 1);  // sub phase inverted
  EXPECT_EQ(QAccessible::queryAccessibleInterface(W<QWidget>("RzButton3"))->text(QAccessible::Name),
            QStringLiteral("超低音相位 − 反相"));
  // Its label, which a screen reader reads in its place, says so too.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(window->findChild<QLabel*>("LabelRzButton3"))->text(QAccessible::Name),
            QStringLiteral("超低音相位 − 反相"));
  // An OFF/ON pair is a pair of radio buttons to a screen reader, a bypass button a check box;
  // the ON button is named by its row's label too.
  EXPECT_EQ(QAccessible::queryAccessibleInterface(on)->role(), QAccessible::RadioButton);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(W<QWidget>("RzButton22"))->role(), QAccessible::CheckBox);
  bool labelled = false;
  for (const auto& [other, relation] : QAccessible::queryAccessibleInterface(on)->relations(QAccessible::Label))
    labelled = labelled || other->object() == window->findChild<QLabel*>("LabelRzButton8");
  EXPECT_TRUE(labelled);
}

// A value kept as received, outside its control's range: said in the description in the language
// shown, and in the frame's status bar while the control has the focus.
TEST_F(ProgramFixture, AnOutOfRangeMarkIsHeardAndShownWhileFocused) {
  Start();
  ui::ParameterWindow& window = *program->parameterWindow();
  frame().ShowWindow(core::ChildWindow::Parameter);
  frame().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&frame()));
  auto* stepper = window.Control<ui::Stepper>("UpDown13");  // sub high cut, 20..250
  auto* other = window.Control<QWidget>("UpDown14");
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(stepper);
  Inside(*program).image()[Inside(*program).params().CellOf(0x012F)] = 260;
  Inside(*program).params().RefreshView(0);
  ASSERT_TRUE(window.Marks().Marked(0x012F));
  EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("收到 260；范围 20 至 250；未发送；20.0Hz 至 250.0Hz"));
  frame().SwitchLanguage(frame().englishItem);
  EXPECT_EQ(face->text(QAccessible::Description), "received 260; 20 to 250; not sent; 20.0Hz to 250.0Hz");

  stepper->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(frame().statusBar()->currentMessage(), "received 260; 20 to 250; not sent; 20.0Hz to 250.0Hz");
  other->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(frame().statusBar()->currentMessage(), "");
  // A description of its own is no mark: the page tabs keep the status bar as it is.
  window.ChannelTabs()->tabBar()->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(frame().statusBar()->currentMessage(), "");
  stepper->setFocus(Qt::TabFocusReason);
  stepper->ArrowClick(ui::StepDirection::Down);  // the user takes over: the mark goes
  EXPECT_FALSE(window.Marks().Marked(0x012F));
  EXPECT_EQ(face->text(QAccessible::Description), "20.0Hz to 250.0Hz");
  EXPECT_EQ(frame().statusBar()->currentMessage(), "");
}

// The chart is named, and its description follows the band edited and the curve.
TEST_F(ProgramFixture, TheChartSaysWhatItShows) {
  Start();
  ui::ParameterWindow& window = *program->parameterWindow();
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(window.Chart());
  ASSERT_NE(face, nullptr);
  EXPECT_EQ(face->role(), QAccessible::Chart);
  EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("响应曲线图"));
  EXPECT_EQ(face->text(QAccessible::Description), QStringLiteral("音乐 EQ；曲线 +0.0dB 至 +0.0dB"));
  auto* edit = window.Control<ui::HintEdit>("RzEdit3");
  window.Equaliser().OnValueEditClicked(edit);
  edit->setText("6");
  window.Equaliser().OnValueEditLeft();
  const QString chinese = face->text(QAccessible::Description);
  EXPECT_TRUE(chinese.startsWith(QStringLiteral("音乐 EQ；第 3 段：100.0Hz, 6.0dB, Q 1.0；曲线 +0.0dB 至 +6.")))
      << chinese.toStdString();
  frame().SwitchLanguage(frame().englishItem);
  EXPECT_EQ(face->text(QAccessible::Name), "Response chart");
  const QString english = face->text(QAccessible::Description);
  EXPECT_TRUE(english.startsWith("Music-EQ; Band 3: 100.0Hz, 6.0dB, Q 1.0; curve from +0.0dB to +6."))
      << english.toStdString();
  window.ChannelTabs()->setCurrentIndex(2);  // the effect's two curves, the labels cleared
  EXPECT_TRUE(face->text(QAccessible::Description).startsWith("Effect-EQ; curve from"))
      << face->text(QAccessible::Description).toStdString();
}

}  // namespace
