// Steppers take the focus with a click into their value box and take a value typed in their own
// format there, strictly: one frame of the final value, or nothing and a mark.
#include <QTabWidget>
#include <QTest>

#include "ParameterWindowFixture.h"
#include "ScriptedDialogs.h"  // prints QString values in failures

namespace {

using testing_support::ParameterWindowTest;

class StepperEntry : public ParameterWindowTest {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    GoOnline();
  }
  ui::Stepper* Stepper(const char* name) { return W<ui::Stepper>(name); }
  // Keys typed on the stepper, then the key that ends the entry.
  void Type(ui::Stepper* stepper, const QString& text, Qt::Key end = Qt::Key_Return) {
    QTest::keyClicks(stepper, text);
    if (end != Qt::Key_unknown) QTest::keyClick(stepper, end);
  }
};

TEST_F(StepperEntry, AClickIntoTheValueBoxFocusesItsStepperSoThatUpStepsIt) {
  window->ChannelTabs()->setCurrentIndex(2);
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ui::Stepper* echoDelay = Stepper("UpDown19");  // ECHO-A Delay
  ui::Stepper* revDelay = Stepper("UpDown28");   // REV Delay 1
  echoDelay->setFocus(Qt::TabFocusReason);
  ASSERT_TRUE(echoDelay->hasFocus());
  QTest::mouseClick(revDelay->Associate, Qt::LeftButton, Qt::NoModifier, revDelay->Associate->rect().center());
  EXPECT_TRUE(revDelay->hasFocus());
  Sent();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0328, 1}}));
  EXPECT_EQ(revDelay->Associate->text(), "0.1s");
  EXPECT_EQ(echoDelay->Position(), 0);

  // Typed there, taken when the focus leaves as well as on Enter.
  QTest::keyClicks(revDelay, "2.7");
  echoDelay->setFocus(Qt::TabFocusReason);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0328, 27}}));
  EXPECT_EQ(revDelay->Associate->text(), "2.7s");
}

struct Entry {
  const char* stepper;
  int start;          // position before typing
  const char* typed;  // then Enter
  const char* shown;
  int sent;  // the one value sent, -1 for nothing
  bool refused = false;
};

void PrintTo(const Entry& e, std::ostream* os) { *os << e.stepper << " \"" << e.typed << '"'; }

class TypedStepperValue : public StepperEntry, public ::testing::WithParamInterface<Entry> {};

TEST_P(TypedStepperValue, SendsTheFinalValueOnceOrNothing) {
  const Entry& e = GetParam();
  ui::Stepper* stepper = Stepper(e.stepper);
  const std::uint16_t address = window->Bindings().AddressOf(stepper);
  window->ShowParam(address, e.start);
  const QString before = stepper->Associate->text();
  Sent();
  Type(stepper, QString::fromUtf8(e.typed));
  EXPECT_EQ(stepper->Associate->text(), e.shown);
  if (e.sent < 0) {
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Stored(address), e.start);
  } else {
    EXPECT_EQ(Sent(), (std::vector<Frame>{{address, e.sent}}));
    EXPECT_EQ(Stored(address), e.sent);
    EXPECT_EQ(stepper->Position(), e.sent);
  }
  // A refused text is marked, and the mark tells what was typed; the next value taken clears it.
  EXPECT_EQ(stepper->Associate->property("refused").toBool(), e.refused);
  if (e.refused) {
    EXPECT_EQ(stepper->Associate->text(), before);
    EXPECT_TRUE(stepper->Associate->toolTip().contains(QString::fromUtf8(e.typed).trimmed()));
    Type(stepper, before);
    EXPECT_FALSE(stepper->Associate->property("refused").toBool());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, TypedStepperValue,
    ::testing::Values(
        // REV Delay 1, tenths of a second: with or without the unit; between steps the nearest.
        Entry{"UpDown28", 27, "4.5", "4.5s", 45}, Entry{"UpDown28", 27, "4.5s", "4.5s", 45},
        Entry{"UpDown28", 27, " 4.46 S ", "4.5s", 45}, Entry{"UpDown28", 27, "99", "6.0s", 60},
        // Noise Gate, -90..-50 dB.
        Entry{"UpDown42", 0, "-84", "-84.0dB", 6}, Entry{"UpDown42", 0, "-84.0dB", "-84.0dB", 6},
        // Levels, with their sign.
        Entry{"UpDown7", 120, "+4.5dB", "+4.5dB", 165}, Entry{"UpDown7", 120, "-0.05", "-0.1dB", 119},
        // The high-pass: OFF by name in any case, or as the 20 Hz it stands for; otherwise hertz.
        Entry{"UpDown43", 80, "off", "OFF", 20}, Entry{"UpDown43", 20, "120Hz", "120.0Hz", 120},
        Entry{"UpDown43", 80, "20", "OFF", 20}, Entry{"UpDown43", 80, "5 Hz", "OFF", 20},
        // Tables: the nearest entry.
        Entry{"UpDown19", 0, "100", "98ms", 7}, Entry{"UpDown19", 0, "163ms", "163ms", 13},
        Entry{"UpDown14", 0, "24dB/OCT", "24dB/OCT", 1}, Entry{"UpDown14", 1, "12", "12dB/OCT", 0},
        // A mode by its name.
        Entry{"UpDown46", 0, "eff2", "EFF2", 5},
        // The value shown already: nothing to send.
        Entry{"UpDown28", 27, "2.7", "2.7s", -1},
        // Unclean text: refused, the old text back, nothing sent.
        Entry{"UpDown28", 27, "4.5.5", "2.7s", -1, true}, Entry{"UpDown28", 27, "4,5", "2.7s", -1, true},
        Entry{"UpDown28", 27, "4.5ms", "2.7s", -1, true}, Entry{"UpDown28", 27, "s", "2.7s", -1, true},
        Entry{"UpDown43", 80, "OF", "80.0Hz", -1, true}, Entry{"UpDown46", 0, "EFF9", "KTV1", -1, true},
        Entry{"UpDown42", 0, "--84", "-90.0dB", -1, true}));

TEST_F(StepperEntry, EscapePutsTheShownTextBackAndAnArrowStepsFromTheShownValue) {
  ui::Stepper* stepper = Stepper("UpDown28");
  window->ShowParam(0x0328, 27);
  Sent();
  Type(stepper, "5.5", Qt::Key_Escape);
  EXPECT_EQ(stepper->Associate->text(), "2.7s");
  QTest::keyClick(stepper, Qt::Key_Return);  // nothing typed: nothing to take
  EXPECT_TRUE(Sent().empty());

  Type(stepper, "5.5", Qt::Key_unknown);
  EXPECT_EQ(stepper->Associate->text(), "5.5");
  QTest::keyClick(stepper, Qt::Key_Backspace);
  EXPECT_EQ(stepper->Associate->text(), "5.");
  QTest::keyClick(stepper, Qt::Key_Up);  // leaves the typing, steps from 2.7 s
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0328, 28}}));
  EXPECT_EQ(stepper->Associate->text(), "2.8s");
  QTest::keyClick(stepper, Qt::Key_Return);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(StepperEntry, ATypedHighPassRedrawsTheCurveAsAClickDoes) {
  Type(Stepper("UpDown43"), "150");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x011E, 150}}));
  EXPECT_EQ(curveUpdates, std::vector<int>{0});
}

}  // namespace
