// What assistive tools read of steppers and sliders: one object each, whose value is the text
// shown beside it, in both languages, before and after one step.
#include <QAccessible>
#include <QTabWidget>

#include "ParameterWindowFixture.h"
#include "core/Catalogue.h"
#include "ScriptedDialogs.h"  // prints QString values in failures

namespace {

using testing_support::ParameterWindowTest;

struct ValueCase {
  const char* control;
  int start;           // shown first
  const char* before;  // the text shown then, and the accessible value
  const char* after;   // after one step up
  const char* en;      // a word of the name in each language
  const char* zh;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.control; }

class AccessibleValue : public ParameterWindowTest, public ::testing::WithParamInterface<ValueCase> {
 protected:
  // The text on screen for the control: its display box, value label or number box.
  QString Shown(QWidget* control) {
    if (auto* stepper = qobject_cast<ui::Stepper*>(control)) return stepper->Associate->text();
    return {};
  }
};

TEST_P(AccessibleValue, IsTheShownTextInBothLanguagesBeforeAndAfterAStep) {
  const ValueCase& c = GetParam();
  QWidget* control = W<QWidget>(c.control);
  const std::uint16_t address = ui::FindParamByControl(c.control)->address;
  window->ShowParam(0x0010, 80);  // a music limit the volume can rise to
  window->ShowParam(address, c.start);
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
  ASSERT_NE(face, nullptr);
  auto* stepper = qobject_cast<ui::Stepper*>(control);
  if (stepper) {
    EXPECT_EQ(Shown(control), c.before);
    // The box beside it is no object of its own.
    QAccessibleInterface* box = QAccessible::queryAccessibleInterface(stepper->Associate);
    EXPECT_TRUE(box->state().invisible);
    EXPECT_TRUE(box->text(QAccessible::Name).isEmpty());
    EXPECT_EQ(box->role(), QAccessible::NoRole);
  }

  for (const char* expected : {c.before, c.after}) {
    for (const bool english : {false, true}) {
      SCOPED_TRACE(std::string(expected) + (english ? " in English" : " in Chinese"));
      window->ApplyAccessibleTexts(english);
      EXPECT_EQ(face->role(), stepper ? QAccessible::SpinBox : QAccessible::Slider);
      EXPECT_EQ(face->text(QAccessible::Value), expected);
      EXPECT_TRUE(face->text(QAccessible::Name).contains(QString::fromUtf8(english ? c.en : c.zh)))
          << face->text(QAccessible::Name).toStdString();
      EXPECT_FALSE(face->text(QAccessible::Name).contains(expected));
      if (stepper) {
        // What a screen reader reads as the spin box's text.
        QAccessibleTextInterface* text = face->textInterface();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(0, text->characterCount()), expected);
      }
    }
    if (expected == c.after) break;
    if (stepper) face->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    else qobject_cast<QAbstractSlider*>(control)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    if (stepper) EXPECT_EQ(Shown(control), c.after);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Controls, AccessibleValue,
    ::testing::Values(
        // Steppers, one of each kind of text.
        ValueCase{"UpDown42", 6, "-84.0dB", "-83.0dB", "Noise Gate", "噪限门值"},
        ValueCase{"UpDown7", 120, "+0.0dB", "+0.1dB", "Bass", "低音"},
        ValueCase{"UpDown43", 20, "OFF", "21.0Hz", "HPF", "低切"},
        ValueCase{"UpDown14", 0, "12dB/OCT", "24dB/OCT", "Slope", "斜率"},
        ValueCase{"UpDown19", 0, "12ms", "24ms", "Delay", "延时"},
        ValueCase{"UpDown35", 0, "Music 1", "Music 2", "Mode", "模式"},
        ValueCase{"UpDown28", 27, "2.7s", "2.8s", "Delay 1", "混响时间1"},
        // Sliders: a band gain, a compressor threshold and ratio, a volume, the balance, the key.
        ValueCase{"RzTrackBar5", 140, "+2.0dB", "+2.1dB", "band 5 gain", "第 5 段"},
        ValueCase{"RzTrackBar40", 53, "-7.0dB", "-6.0dB", "Threshold", "阀值"},
        ValueCase{"RzTrackBar43", 45, "45.0%", "46.0%", "Ratio", "压缩率"},
        ValueCase{"MusicVolBar", 35, "35", "36", "Music volume", "音乐音量"},
        ValueCase{"LRTrackBar", 50, "L: 50 R: 50", "L: 49 R: 51", "Balance", "平衡"},
        ValueCase{"RzTrackBar44", 5, "\u266E", "#1", "KEY", "变调"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.control); });

// Setting the value as a number in the shown unit: the nearest step, as clicks would go.
TEST_F(ParameterWindowTest, AssistiveToolsSetValuesInTheShownUnit) {
  GoOnline();
  QAccessibleValueInterface* gate = QAccessible::queryAccessibleInterface(W<QWidget>("UpDown42"))->valueInterface();
  EXPECT_EQ(gate->minimumValue().toDouble(), -90.0);
  EXPECT_EQ(gate->maximumValue().toDouble(), -50.0);
  EXPECT_EQ(gate->currentValue().toDouble(), -90.0);
  gate->setCurrentValue(-88.4);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0123, 1}, {0x0123, 2}}));
  EXPECT_EQ(W<QLineEdit>("Edit42")->text(), "-88.0dB");

  QAccessibleValueInterface* gain = QAccessible::queryAccessibleInterface(W<QWidget>("RzTrackBar5"))->valueInterface();
  EXPECT_EQ(gain->currentValue().toDouble(), 0.0);
  EXPECT_NEAR(gain->minimumStepSize().toDouble(), 0.1, 1e-9);
  gain->setCurrentValue(2.0);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x010C, 140}}));
  EXPECT_EQ(W<QLineEdit>("RzEdit5")->text(), "2.0dB");
}

}  // namespace
