// The editor handlers of the parameter window, driven as a user drives them, with the frames
// that reach the fake serial port.
#include <QFocusEvent>
#include <QTest>

#include "ParameterWindowFixture.h"

namespace {

using testing_support::ParameterWindowTest;
using ui::StepDirection;

// These points sit two pixels inside the top and bottom edges. Pressing a stepper at the first
// steps it up and at the second steps it down, so the tests need no knowledge of how the arrows
// are drawn.
QPoint UpperHalf(QWidget* w) { return {w->width() / 2, 2}; }
QPoint LowerHalf(QWidget* w) { return {w->width() / 2, w->height() - 2}; }

TEST_F(ParameterWindowTest, HeldArrowStepsOneForASecondThenSixAndStopsAtTheTopOfTheRange) {
  GoOnline();
  auto* stepper = W<ui::Stepper>("UpDown13");  // Sub High Cut, 20..250
  ASSERT_TRUE(stepper);
  // The press alone already steps once, from 20 to 21, and starts the timer. That is why three
  // frames are expected after only two further arrow clicks.
  QTest::mousePress(stepper, Qt::LeftButton, {}, UpperHalf(stepper));
  EXPECT_TRUE(window->HeldArrowTimer().isActive());
  stepper->ArrowClick(StepDirection::Up);  // the control's own repeats during the first second
  stepper->ArrowClick(StepDirection::Up);
  // Sent() hands over only the frames written since its last call, so each comparison covers just
  // the steps after the previous one.
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012F, 21}, {0x012F, 22}, {0x012F, 23}}));

  // The timer's handler is called directly, so the test neither waits a real second nor depends on
  // timing. From here on each arrow click moves by six.
  window->OnHeldArrowTimer();  // the second has passed with the button still down
  EXPECT_TRUE(window->ArrowHeld());
  EXPECT_FALSE(window->HeldArrowTimer().isActive());
  std::vector<Frame> expected;
  // Counting goes on from 23, giving 29, 35 and so on up to 245. The next step would be 251, past
  // the range, so 250 is added separately as the last frame.
  for (int v = 29; v < 250; v += 6) expected.emplace_back(0x012F, v);
  expected.emplace_back(0x012F, 250);  // 246 + 5 is held at the end of the range
  // Three clicks more than there are frames: the surplus ones arrive when the value is already 250
  // and must send nothing.
  for (std::size_t i = 0; i < expected.size() + 3; ++i) stepper->ArrowClick(StepDirection::Up);
  EXPECT_EQ(Sent(), expected);
  EXPECT_EQ(W<QLineEdit>("Edit13")->text(), "250.0Hz");

  QTest::mouseRelease(stepper, Qt::LeftButton, {}, UpperHalf(stepper));
  EXPECT_FALSE(window->ArrowHeld());
  EXPECT_FALSE(window->HeldArrowTimer().isActive());
  // Pressing again starts with steps of one.
  QTest::mousePress(stepper, Qt::LeftButton, {}, LowerHalf(stepper));
  // The press took 250 to 249 and this click takes it to 248. A jump to 243 would mean that the
  // fast steps had outlived the release.
  stepper->ArrowClick(StepDirection::Down);
  QTest::mouseRelease(stepper, Qt::LeftButton, {}, LowerHalf(stepper));
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012F, 249}, {0x012F, 248}}));
}

TEST_F(ParameterWindowTest, HeldSlopeArrowOnlyEverShowsItsTwoTexts) {
  auto* stepper = W<ui::Stepper>("UpDown14");
  auto* edit = W<QLineEdit>("Edit14");
  EXPECT_EQ(edit->text(), "12dB/OCT");
  // Asks for the fast steps on a control that has only positions 0 and 1, where a step of six has
  // to be held within the range. The sequence below ends with Up, so the final text must be the
  // upper one.
  window->OnHeldArrowTimer();
  for (StepDirection d : {StepDirection::Up, StepDirection::Up, StepDirection::Down, StepDirection::Up}) {
    stepper->ArrowClick(d);
    EXPECT_TRUE(edit->text() == "12dB/OCT" || edit->text() == "24dB/OCT") << edit->text().toStdString();
    EXPECT_TRUE(stepper->Position() == 0 || stepper->Position() == 1);
  }
  EXPECT_EQ(edit->text(), "24dB/OCT");
}

TEST_F(ParameterWindowTest, ALevelStepperAtTheTopChangesAndSendsNothing) {
  // The value is shown before going online, so that showing it leaves no frame for the check below
  // to trip over. 240 is the top of this level's range.
  window->ShowParam(0x0125, 240);
  GoOnline();
  // A marker text: had the handler run on and rewritten the edit with the same level, the marker
  // would be gone, which comparing the level text could not reveal.
  W<QLineEdit>("Edit7")->setText("untouched");
  W<ui::Stepper>("UpDown7")->ArrowClick(StepDirection::Up);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(W<QLineEdit>("Edit7")->text(), "untouched");
}

TEST_F(ParameterWindowTest, MusicHighPassSteppedDownToTwentyShowsOffAndRedrawsTheMusicCurve) {
  window->ShowParam(0x011E, 22);
  GoOnline();
  curveUpdates.clear();
  auto* stepper = W<ui::Stepper>("UpDown43");
  // Goes from 22 to 21 and then to 20, the bottom of the range. Only the text turns to OFF there;
  // the frame still carries 20.
  stepper->ArrowClick(StepDirection::Down);
  EXPECT_EQ(W<QLineEdit>("Edit43")->text(), "21.0Hz");
  stepper->ArrowClick(StepDirection::Down);
  EXPECT_EQ(W<QLineEdit>("Edit43")->text(), "OFF");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x011E, 21}, {0x011E, 20}}));
  // Each entry is the number of the equaliser whose curve is redrawn, 0 being the music one, so
  // there is one redraw for each step.
  EXPECT_EQ(curveUpdates, (std::vector<int>{0, 0}));
  // Other steppers are not part of a curve.
  W<ui::Stepper>("UpDown42")->ArrowClick(StepDirection::Up);
  EXPECT_EQ(curveUpdates.size(), 2u);
}

TEST_F(ParameterWindowTest, AVolumeAboveItsLimitIsHeldAtTheLimit) {
  window->ShowParam(0x0010, 40);
  GoOnline();
  W<QSlider>("MusicVolBar")->setValue(60);  // as a drag does
  EXPECT_EQ(W<QSlider>("MusicVolBar")->value(), 40);
  EXPECT_EQ(W<QLineEdit>("RzEdit106")->text(), "40");
  EXPECT_EQ(Stored(0x000E), 40);
  // The corrected position re-enters the handler, which sends it; the outer run then sends
  // the same value. 60 never reaches the processor.
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x000E, 40}, {0x000E, 40}}));

  // One above the limit of 40 is the smallest start value that has to be corrected.
  W<QSlider>("MusicStartBar")->setValue(41);
  EXPECT_EQ(W<QSlider>("MusicStartBar")->value(), 40);
  EXPECT_EQ(W<QLineEdit>("RzEdit113")->text(), "40");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x000F, 40}, {0x000F, 40}}));

  // A value under the limit needs no correction, so the handler is not re-entered and a single
  // frame goes out.
  W<QSlider>("MusicVolBar")->setValue(25);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x000E, 25}}));
}

TEST_F(ParameterWindowTest, LoweringALimitPullsStartAndVolumeDownRaisingItMovesNeither) {
  struct Channel {
    std::uint16_t volume, start, limit;
    const char *volumeBar, *startBar, *limitBar, *volumeBox, *startBox, *limitBox;
  };
  const Channel channels[] = {
      {0x000E, 0x000F, 0x0010, "MusicVolBar", "MusicStartBar", "MusicLimitBar", "RzEdit106", "RzEdit113", "RzEdit112"},
      {0x0011, 0x0012, 0x0013, "MicVolBar", "MicStartBar", "MicLimitBar", "RzEdit108", "RzEdit114", "RzEdit115"},
      {0x0014, 0x0015, 0x0016, "EffectVolBar", "EffectStartBar", "EffectLimitBar", "RzEdit110", "RzEdit116", "RzEdit117"},
  };
  for (const Channel& c : channels) {
    SCOPED_TRACE(c.limitBar);
    // The limit comes first, so that the start of 50 and the volume of 60 are shown under a limit
    // that already allows them.
    window->ShowParam(c.limit, 80);
    window->ShowParam(c.start, 50);
    window->ShowParam(c.volume, 60);
    GoOnline();
    W<QSlider>(c.limitBar)->setValue(30);
    // The order matters: start and volume are brought down from 50 and 60 and sent before the
    // lower limit itself.
    EXPECT_EQ(Sent(), (std::vector<Frame>{{c.start, 30}, {c.volume, 30}, {c.limit, 30}}));
    for (const char* box : {c.volumeBox, c.startBox, c.limitBox}) EXPECT_EQ(W<QLineEdit>(box)->text(), "30") << box;
    // Raising the limit sends the limit alone. Start and volume stay at 30 and do not return to
    // their earlier 50 and 60.
    W<QSlider>(c.limitBar)->setValue(70);
    EXPECT_EQ(Sent(), (std::vector<Frame>{{c.limit, 70}}));
    EXPECT_EQ(W<QSlider>(c.startBar)->value(), 30);
    EXPECT_EQ(W<QSlider>(c.volumeBar)->value(), 30);
    // Back offline for the next channel, whose ShowParam calls would otherwise be able to put
    // frames in front of the ones it compares.
    link.LinkState = core::LinkOffline;
  }
}

TEST_F(ParameterWindowTest, BalanceShowsBothSidesAndAimsTheWheel) {
  GoOnline();
  // One position feeds both labels: the second shows it as it is, 30, and the first shows the rest
  // of 100, 70. Only the position is sent.
  W<QSlider>("LRTrackBar")->setValue(30);
  EXPECT_EQ(W<QLabel>("StaticText45")->text(), "70");
  EXPECT_EQ(W<QLabel>("StaticText48")->text(), "30");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0124, 30}}));
  EXPECT_EQ(window->CurrentWheelTarget(), 2);
}

TEST_F(ParameterWindowTest, EffectModeRenamesTheEffectBlocksBetweenKtvAndEff) {
  // Modes count from 0, so 3 is KTV4, the last one before EFF1. A single step up therefore crosses
  // the point where the names change.
  window->ShowParam(0x0019, 3);
  EXPECT_EQ(W<QLineEdit>("Edit41")->text(), "KTV4");
  auto* selector = W<ui::Stepper>("UpDown41");
  selector->ArrowClick(StepDirection::Up);
  EXPECT_EQ(W<QLineEdit>("Edit41")->text(), "EFF1");
  EXPECT_EQ(window->EffectEqBoxA()->title(), "ECHO-PEQ");
  EXPECT_EQ(window->EffectEqBoxA()->hint(), "ECHO-PEQ");
  EXPECT_EQ(window->EffectEqBoxB()->title(), "REV-PEQ");
  EXPECT_EQ(window->EffectEqBoxB()->hint(), "REV-PEQ");
  EXPECT_EQ(window->EffectBlockTitles(), (std::array<QString, 2>{"ECHO", "REV"}));
  // The other effect boxes keep their captions.
  EXPECT_EQ(W<QGroupBox>("RzGroupBox11")->title(), "ECHO-A");
  EXPECT_EQ(W<QGroupBox>("RzGroupBox13")->title(), "REV");

  // The way back goes through a shown value instead of the arrow, so the captions have to follow
  // the mode however it arrives.
  window->ShowParam(0x0019, 0);
  EXPECT_EQ(W<QLineEdit>("Edit41")->text(), "KTV1");
  EXPECT_EQ(window->EffectEqBoxA()->title(), "ECHO-A-PEQ");
  EXPECT_EQ(window->EffectEqBoxB()->hint(), "ECHO-B-PEQ");
  EXPECT_EQ(window->EffectBlockTitles(), (std::array<QString, 2>{"ECHO-A", "ECHO-B"}));
}

TEST_F(ParameterWindowTest, MusicModeSwitchShowsTheSecondBlockBeforeSendingTheMode) {
  // The last argument is the low byte of a parameter address: 37 is 0x25, the level at 0x0125.
  // These values are put only into the second block, so seeing them in the controls proves that
  // this block was loaded.
  image[core::CellIndex(core::MusicGroup, 1, 37)] = 200;
  image[core::CellIndex(core::MusicGroup, 1, 43)] = 33;
  image[core::CellIndex(core::MusicGroup, 1, 31)] = 10;
  GoOnline();
  QString shownAtSend;
  // The text is captured at the moment of the write. Looking at it after the click could not tell
  // whether the block was shown before or after the mode was sent.
  port.onWrite = [&] { shownAtSend = W<QLineEdit>("Edit7")->text(); };
  W<ui::Stepper>("UpDown35")->ArrowClick(StepDirection::Up);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0017, 1}}));
  EXPECT_EQ(shownAtSend, "+8.0dB");
  EXPECT_EQ(W<QLineEdit>("Edit35")->text(), "Music 2");
  EXPECT_EQ(W<QLineEdit>("Edit4")->text(), "33");
  // The stored 10 is shown less 60, hence -50.0dB.
  EXPECT_EQ(W<QLabel>("StaticText5")->text(), "-50.0dB");
  EXPECT_EQ(params.CurrentMode[core::MusicGroup], 1);
  EXPECT_EQ(Stored(0x0017), 1);
  // Edits now go to the second block.
  W<ui::Stepper>("UpDown4")->ArrowClick(StepDirection::Up);
  EXPECT_EQ(image[core::CellIndex(core::MusicGroup, 1, 43)], 34);
  EXPECT_EQ(image[core::CellIndex(core::MusicGroup, 0, 43)], 0);
  port.onWrite = nullptr;
  Sent();

  // Selectors stop at the ends of their ranges.
  window->ShowParam(0x0017, 5);
  // Drops what showing the mode may have sent, so that the empty result below speaks for the arrow
  // click alone.
  Sent();
  W<ui::Stepper>("UpDown35")->ArrowClick(StepDirection::Up);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(W<QLineEdit>("Edit35")->text(), "Music 6");
}

TEST_F(ParameterWindowTest, PowerOnModeSelectorsChangeOnlyTheirOwnBox) {
  // Gives the second microphone block a value of its own. The power-on selector must not load that
  // block, which the unchanged mode and the unchanged text of Edit1 confirm.
  image[core::CellIndex(core::MicGroup, 1, 50)] = 40;
  GoOnline();
  const QString noiseGate = W<QLineEdit>("Edit1")->text();
  W<ui::Stepper>("UpDown45")->ArrowClick(StepDirection::Up);
  EXPECT_EQ(W<QLineEdit>("Edit45")->text(), "MIC 2");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x001B, 1}}));
  EXPECT_EQ(params.CurrentMode[core::MicGroup], 0);
  EXPECT_EQ(W<QLineEdit>("Edit38")->text(), "MIC 1");
  EXPECT_EQ(W<QLineEdit>("Edit1")->text(), noiseGate);
  W<ui::Stepper>("UpDown46")->ArrowClick(StepDirection::Up);
  EXPECT_EQ(W<QLineEdit>("Edit46")->text(), "KTV2");
  EXPECT_EQ(window->EffectEqBoxA()->title(), "ECHO-A-PEQ");
}

TEST_F(ParameterWindowTest, PhaseButtonTogglesAndSendsTheNewValue) {
  GoOnline();
  auto* button = W<ui::ColorButton>("RzButton4");  // Cen Phase
  // The flag starts at 0, shown as a lime "+". The first click makes it 1, shown as "-" without
  // lime, and the second click restores it.
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->text(), "-");
  EXPECT_FALSE(button->IsLime());
  EXPECT_EQ(window->Bindings().Flag(button), 1);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(button->text(), "+");
  EXPECT_TRUE(button->IsLime());
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x012E, 1}, {0x012E, 0}}));
}

TEST_F(ParameterWindowTest, PressingTheLitButtonOfAPairSendsAgain) {
  GoOnline();
  // Both buttons of the pair write to 0x0005, and each stands for a fixed value, 1 here and 0 for
  // RzButton8. A second press therefore repeats the 1 instead of toggling it.
  auto* on = W<ui::ColorButton>("RzButton9");  // MUTE ON
  QTest::mouseClick(on, Qt::LeftButton);
  QTest::mouseClick(on, Qt::LeftButton);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0005, 1}, {0x0005, 1}}));
  EXPECT_TRUE(on->IsLime());
  EXPECT_FALSE(W<ui::ColorButton>("RzButton8")->IsLime());
  EXPECT_EQ(on->text(), "ON");
  EXPECT_EQ(window->Bindings().StandsFor(on), 1);
  QTest::mouseClick(W<QPushButton>("RzButton8"), Qt::LeftButton);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0005, 0}}));
  EXPECT_FALSE(on->IsLime());
}

TEST_F(ParameterWindowTest, SystemResetOffLineOnlyStoresAndColours) {
  QTest::mouseClick(W<QPushButton>("RzButton19"), Qt::LeftButton);
  EXPECT_EQ(Stored(0x0008), 1);
  EXPECT_TRUE(W<ui::ColorButton>("RzButton19")->IsLime());
  EXPECT_FALSE(W<ui::ColorButton>("RzButton18")->IsLime());
  EXPECT_TRUE(pauses.empty());
  EXPECT_EQ(reconnects, 0);
  EXPECT_TRUE(port.written.empty());
}

TEST_F(ParameterWindowTest, SystemResetOnLineSendsWaitsASecondThenReconnects) {
  GoOnline();
  std::vector<std::string> events;
  port.onWrite = [&] { events.push_back("frame"); };
  // Both hooks write to the same list as the port callback, which makes the order of the three
  // comparable. The replaced pause only records its length, so the test does not wait.
  window->SetHooks({.systemResetReconnect = [&] { events.push_back("reconnect"); },
                    .pause = [&](int ms) { events.push_back("pause " + std::to_string(ms)); }});
  QTest::mouseClick(W<QPushButton>("RzButton19"), Qt::LeftButton);
  EXPECT_EQ(events, (std::vector<std::string>{"frame", "pause 1000", "reconnect"}));
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0008, 1}}));
  // The other ON buttons never reconnect.
  events.clear();
  QTest::mouseClick(W<QPushButton>("RzButton21"), Qt::LeftButton);
  EXPECT_EQ(events, std::vector<std::string>{"frame"});
}

TEST_F(ParameterWindowTest, AClickedSliderBecomesTheWheelTargetUntilItLosesTheFocus) {
  window->show();
  auto* slider = W<ui::TrackBar>("RzTrackBar41");
  QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(5, slider->height() / 2));
  EXPECT_EQ(window->CurrentWheelTarget(), 2);
  EXPECT_EQ(window->CurrentWheelSlider(), slider);
  // The event is sent straight to the slider, so the result does not depend on the window really
  // having the focus. The wheel target then falls back from 2, a slider, to 1, the value edit.
  QFocusEvent focusOut(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(slider, &focusOut);
  EXPECT_EQ(window->CurrentWheelTarget(), 1);
  EXPECT_EQ(window->CurrentValueEdit(), window->PlaceholderEdit());

  // A band gain slider aims the wheel too.
  auto* gain = W<ui::TrackBar>("RzTrackBar13");
  QTest::mouseClick(gain, Qt::LeftButton, {}, QPoint(gain->width() / 2, 5));
  EXPECT_EQ(window->CurrentWheelSlider(), gain);
}

TEST_F(ParameterWindowTest, ValueSliderTextsFollowTheirFormats) {
  struct Case {
    const char* slider;
    int position;
    const char* label;
    const char* text;
  };
  // Each position is turned into text by its own rule: 66 - 60 gives 6.0dB, (199 + 1) / 2 gives
  // 100.0ms, 30 + 2 gives x32, and the percentages are the position itself. The second four repeat
  // these rules near the lower end, where a wrong offset shows up.
  const Case cases[] = {{"RzTrackBar40", 66, "StaticText5", "6.0dB"},   {"RzTrackBar41", 199, "StaticText6", "100.0ms"},
                        {"RzTrackBar42", 30, "StaticText7", "x32"},     {"RzTrackBar43", 100, "StaticText8", "100.0%"},
                        {"RzTrackBar36", 1, "StaticText1", "-59.0dB"},  {"RzTrackBar37", 2, "StaticText2", "1.5ms"},
                        {"RzTrackBar38", 1, "StaticText3", "x3"},       {"RzTrackBar39", 55, "StaticText4", "55.0%"}};
  GoOnline();
  for (const Case& c : cases) {
    W<QSlider>(c.slider)->setValue(c.position);
    EXPECT_EQ(W<QLabel>(c.label)->text(), c.text) << c.slider;
  }
  // One frame for each of the eight sliders. The call also empties the list for the key slider's
  // check.
  EXPECT_EQ(Sent().size(), 8u);
  // The key slider has no text; it only sends.
  W<QSlider>("RzTrackBar44")->setValue(5);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x000A, 5}}));
}

}  // namespace
