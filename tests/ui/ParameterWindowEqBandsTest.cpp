// The equaliser bands of the parameter window driven as a user drives them: typed, slid and
// stepped values, rejected texts and keys, the bypass boxes and buttons, "EQ Reset" and the
// page change, with the frames that reach the fake serial port.
#include <QFocusEvent>
#include <QTabWidget>
#include <QTest>

#include "ParameterWindowFixture.h"
#include "ui/windows/BandValues.h"

namespace {

using testing_support::ParameterWindowTest;

class EqBands : public ParameterWindowTest {
 protected:
  ui::HintEdit* Edit(const char* name) { return W<ui::HintEdit>(name); }

  // A click on the edit, as the user makes before typing.
  void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

  // Clears the edit with keys and types the text.
  void Retype(ui::HintEdit* edit, const QString& text) {
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
  }

  void Leave(QWidget* w) {
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(w, &out);
  }

  void ShowPage(int index) { window->ChannelTabs()->setCurrentIndex(index); }

  std::vector<Frame> Repeated(Frame frame, int times) { return std::vector<Frame>(static_cast<std::size_t>(times), frame); }
};

TEST(KeepNumericChars, KeepsSignPointAndDigitsInOrder) {
  const std::pair<const char*, const char*> cases[] = {
      {"+3.5dB", "3.5"}, {"1000Hz", "1000"}, {"-12.0dB", "-12.0"}, {"G:1,2 Q", "12"}, {"abc", ""}, {"1-2", "1-2"}};
  for (const auto& [text, kept] : cases) EXPECT_EQ(ui::KeepNumericChars(text), kept) << text;
}

// Typed values: the text written back, the slider, the stored integer and the frames. A gain
// that moves its slider is applied twice: once by the slider's handler, then by the entry.
TEST_F(EqBands, TypedValuesAreClampedShownStoredAndSent) {
  struct Case {
    const char* edit;
    std::uint16_t address;
    const char* typed;
    const char* shown;
    int stored;
    int frames;
    const char* slider;  // the gain's slider, or nullptr
  };
  const Case cases[] = {
      {"RzEdit1", 0x0100, "20", "12.0dB", 240, 2, "RzTrackBar1"},
      {"RzEdit1", 0x0100, "0.3", "0.3dB", 123, 2, "RzTrackBar1"},
      {"RzEdit1", 0x0100, "-20", "-12.0dB", 0, 2, "RzTrackBar1"},
      {"RzEdit7", 0x0112, "-0", "0.0dB", 120, 1, "RzTrackBar9"},          // slider stays at 120
      {"RzEdit45", 0x022A, "0.25", "0.3dB", 123, 2, "RzTrackBar27"},      // halfway: stores what it shows
      {"RzEdit95", 0x031B, "-3.45", "-3.5dB", 85, 2, "RzTrackBar35"},
      {"RzEdit21", 0x0101, "0", "0.1", 1, 1, nullptr},
      {"RzEdit21", 0x0101, "99", "15.0", 150, 1, nullptr},
      {"RzEdit61", 0x0201, "0.3", "0.3", 3, 1, nullptr},
      {"RzEdit111", 0x031C, "2.5", "2.5", 25, 1, nullptr},
      {"RzEdit11", 0x0102, "5", "20Hz", 20, 1, nullptr},
      {"RzEdit11", 0x0102, "25000", "20000Hz", 20000, 1, nullptr},
      {"RzEdit60", 0x022C, "1000.6", "1001Hz", 1001, 1, nullptr},
      {"RzEdit100", 0x031D, "999999999999999999999", "20000Hz", 20000, 1, nullptr},
  };
  window->show();
  GoOnline();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.typed);
    ui::HintEdit* edit = Edit(c.edit);
    Click(edit);
    EXPECT_EQ(window->CurrentValueEdit(), edit);
    EXPECT_EQ(window->CurrentWheelTarget(), 1);
    Sent();
    Retype(edit, c.typed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(edit->text(), c.shown);
    EXPECT_EQ(Stored(c.address), c.stored);
    EXPECT_EQ(Sent(), Repeated({c.address, c.stored}, c.frames));
    if (c.slider) {
      EXPECT_EQ(W<QSlider>(c.slider)->value(), c.stored);
    }
    EXPECT_EQ(window->CurrentValueEdit(), window->PlaceholderEdit());
  }
}

// Every band of every equaliser: its slider writes its own gain edit and stores its own address;
// one slider of each equaliser goes through all 241 positions.
TEST_F(EqBands, EverySliderPositionStoresExactlyThatPosition) {
  GoOnline();
  for (int eq = 0; eq < core::EqCount; ++eq) {
    for (const core::EqBand& band : core::EqBands(eq)) {
      SCOPED_TRACE(ui::IdsOf(band).gainSlider);
      W<QSlider>(ui::IdsOf(band).gainSlider.c_str())->setValue(155);
      EXPECT_EQ(Edit(ui::IdsOf(band).gainEdit.c_str())->text(), "3.5dB");
      EXPECT_EQ(Sent(), (std::vector<Frame>{{band.gain, 155}}));
      EXPECT_EQ(window->CurrentValueEdit(), Edit(ui::IdsOf(band).gainEdit.c_str()));
    }
    const core::EqBand& last = core::EqBands(eq).back();
    auto* slider = W<QSlider>(ui::IdsOf(last).gainSlider.c_str());
    for (int p = 0; p <= core::GainMax; ++p) {
      slider->setValue(p);
      ASSERT_EQ(Sent(), (std::vector<Frame>{{last.gain, p}})) << p;
      ASSERT_EQ(Stored(last.gain), p);
      ASSERT_EQ(Edit(ui::IdsOf(last).gainEdit.c_str())->text(), QString::fromStdString(core::EqGainText(p)));
    }
  }
}

// Shown band values: a gain through its slider, which clamps and writes the edit only when it
// moves; Q and frequency straight into their edits, with nothing stored.
TEST_F(EqBands, ShownBandValuesReachTheirControls) {
  GoOnline();
  window->ShowParam(0x0200, 300);
  EXPECT_EQ(W<QSlider>("RzTrackBar13")->value(), 240);
  EXPECT_EQ(Edit("RzEdit31")->text(), "12.0dB");
  EXPECT_EQ(Stored(0x0200), 240);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0200, 240}}));
  Edit("RzEdit31")->setText("scribbled");
  window->ShowParam(0x0200, 240);
  EXPECT_EQ(Edit("RzEdit31")->text(), "scribbled");
  EXPECT_TRUE(Sent().empty());

  window->ShowParam(0x031C, 37);   // effect band 10 Q
  window->ShowParam(0x0311, 777);  // effect band 6 frequency
  EXPECT_EQ(Edit("RzEdit111")->text(), "3.7");
  EXPECT_EQ(Edit("RzEdit96")->text(), "777Hz");
  EXPECT_EQ(Stored(0x031C), 10);
  EXPECT_TRUE(Sent().empty());
}

// Steps as the wheel asks for them: by 0.1 dB, 1 Hz or 0.1, held at the ends of the ranges.
TEST_F(EqBands, StepsMoveByOneUnitAndStopAtTheEndsOfTheRanges) {
  struct Case {
    const char* edit;
    std::uint16_t address;
    const char* text;
    bool up;
    const char* shown;
    int stored;
  };
  const Case cases[] = {
      {"RzEdit2", 0x0103, "12.0dB", true, "12.0dB", 240},   {"RzEdit2", 0x0103, "-12.0dB", false, "-12.0dB", 0},
      {"RzEdit2", 0x0103, "3.5dB", true, "3.6dB", 156},     {"RzEdit2", 0x0103, "0.0dB", false, "-0.1dB", 119},
      {"RzEdit12", 0x0105, "1000Hz", true, "1001Hz", 1001}, {"RzEdit12", 0x0105, "20Hz", false, "20Hz", 20},
      {"RzEdit12", 0x0105, "20000Hz", true, "20000Hz", 20000},
      {"RzEdit22", 0x0104, "1.0", false, "0.9", 9},          {"RzEdit22", 0x0104, "0.1", false, "0.1", 1},
      {"RzEdit22", 0x0104, "15.0", true, "15.0", 150},       {"RzEdit22", 0x0104, "0.7", true, "0.8", 8},
  };
  GoOnline();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.edit) + " " + c.text);
    ui::HintEdit* edit = Edit(c.edit);
    edit->setText(c.text);
    const double v = ui::KeepNumericChars(c.text).toDouble();
    EXPECT_TRUE(window->Equaliser().ApplyEqValue(edit, c.up ? core::StepDirection::Up : core::StepDirection::Down, v));
    EXPECT_EQ(edit->text(), c.shown);
    EXPECT_EQ(Stored(c.address), c.stored);
    EXPECT_EQ(Sent().back(), Frame(c.address, c.stored));
  }
  // After a step on a gain edit its slider shows the new value.
  EXPECT_EQ(W<QSlider>("RzTrackBar2")->value(), 119);
  // No direction does not step.
  Edit("RzEdit12")->setText("500Hz");
  EXPECT_TRUE(window->Equaliser().ApplyEqValue(Edit("RzEdit12"), core::StepDirection::None, 500));
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0105, 500}}));
}

// Nothing stands behind the stand-in edit: applying to it must not write address 0.
TEST_F(EqBands, AnEditWithoutAnAddressStoresNothing) {
  GoOnline();
  const core::ParamImage before = image;
  EXPECT_FALSE(window->Equaliser().ApplyEqValue(window->PlaceholderEdit(), core::StepDirection::Up, 3.0));
  EXPECT_TRUE(image == before);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(EqBands, EnterAppliesAndTheLeavingThatFollowsDoesNothing) {
  window->show();
  GoOnline();
  ui::HintEdit* q = Edit("RzEdit63");  // microphone band 3 Q
  Click(q);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0207, 10}}));  // the click re-sends the unchanged value
  EXPECT_EQ(window->Equaliser().SavedText(), "1.0");
  Retype(q, "2.5");
  QTest::keyClick(q, Qt::Key_Return);
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0207, 25}}));
  Leave(q);
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(q->text(), "2.5");

  // Without Enter, leaving applies the text, and the value edit is no longer current.
  ui::HintEdit* freq = Edit("RzEdit48");
  Click(freq);
  Sent();
  Retype(freq, "250");
  Leave(freq);
  EXPECT_EQ(freq->text(), "250Hz");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0208, 250}}));
  EXPECT_EQ(window->CurrentValueEdit(), window->PlaceholderEdit());
}

// With real focus: clicking the next edit leaves the first, which applies what was typed; the
// click then makes the next edit current and re-sends its value.
TEST_F(EqBands, ClickingTheNextEditAppliesTheTypedOne) {
  window->show();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  GoOnline();
  ui::HintEdit* freq = Edit("RzEdit14");  // music band 4, 200 Hz
  ui::HintEdit* q = Edit("RzEdit24");
  Click(freq);
  ASSERT_TRUE(freq->hasFocus());
  Sent();
  Retype(freq, "315");
  Click(q);
  EXPECT_TRUE(q->hasFocus());
  EXPECT_EQ(freq->text(), "315Hz");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x010B, 315}, {0x010A, 10}}));
  EXPECT_EQ(window->CurrentValueEdit(), q);
  EXPECT_EQ(window->Equaliser().SavedText(), "1.0");
}

// Texts that are no number after keeping the numeric characters put back the text the edit had
// when it was clicked; nothing is stored or sent, and no message is shown.
TEST_F(EqBands, RejectedTextsPutBackTheClickedTextAndSendNothing) {
  window->show();
  GoOnline();
  ui::HintEdit* freq = Edit("RzEdit81");  // effect band 1 frequency, 20 Hz
  ui::HintEdit* gain = Edit("RzEdit32");  // microphone band 2 gain
  for (const char* text : {"1-2", "-", "abc", "..", "1.2.3", "--5", ""}) {
    for (ui::HintEdit* edit : {freq, gain}) {
      SCOPED_TRACE(edit->objectName().toStdString() + " " + text);
      Click(edit);
      const QString clicked = edit->text();
      const core::ParamImage before = image;
      Sent();
      edit->setText(text);  // as a paste would leave it
      Leave(edit);
      EXPECT_EQ(edit->text(), clicked);
      EXPECT_TRUE(image == before);
      EXPECT_TRUE(Sent().empty());
    }
  }
  // The same through Enter.
  Click(freq);
  Sent();
  Retype(freq, "1-2");
  QTest::keyClick(freq, Qt::Key_Return);
  EXPECT_EQ(freq->text(), "20Hz");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(window->CurrentValueEdit(), window->PlaceholderEdit());
}

// An edit typed into without a click first puts back its own text, not another edit's.
TEST_F(EqBands, TypingIntoAnEditThatWasNotClickedPutsBackItsOwnText) {
  window->show();
  Click(Edit("RzEdit21"));  // a Q edit showing 1.0
  ui::HintEdit* gain = Edit("RzEdit3");
  gain->setText("0.0dB");
  gain->end(false);
  QTest::keyClicks(gain, "1-2");
  Leave(gain);
  EXPECT_EQ(gain->text(), "0.0dB");
}

TEST_F(EqBands, OnlyBackspaceEnterMinusPointAndDigitsReachAnEdit) {
  window->show();
  GoOnline();
  ui::HintEdit* q = Edit("RzEdit25");
  Click(q);
  Sent();
  Retype(q, {});
  QTest::keyClicks(q, "a+,1 e-;.x2/");
  EXPECT_EQ(q->text(), "1-.2");
  QTest::keyClick(q, Qt::Key_Backspace);
  EXPECT_EQ(q->text(), "1-.");
  for (const Qt::Key key : {Qt::Key_Plus, Qt::Key_Comma, Qt::Key_A, Qt::Key_Space, Qt::Key_Escape}) {
    QTest::keyClick(q, key);
    EXPECT_EQ(q->text(), "1-.") << key;
  }
  EXPECT_TRUE(Sent().empty());  // no key applies anything but Enter
}

TEST_F(EqBands, EmptyEditPutsBackTheClickedTextAndStaysCurrent) {
  window->show();
  GoOnline();
  ui::HintEdit* freq = Edit("RzEdit13");
  Click(freq);
  Sent();
  Retype(freq, {});
  Leave(freq);
  EXPECT_EQ(freq->text(), "100Hz");
  EXPECT_EQ(window->CurrentValueEdit(), freq);
  EXPECT_TRUE(Sent().empty());
}

// A band's bypass box sends its flag when ticked and unticked, and takes the band out of the
// equaliser's curve.
TEST_F(EqBands, BypassBoxSendsItsFlagAndTakesTheBandOutOfTheCurve) {
  struct Case {
    int page;
    const char* box;
    std::uint16_t flag;
    int eq;
    int slot;
  };
  const Case cases[] = {{0, "CheckBox11", 0x0136, 0, 0},
                        {1, "CheckBox31", 0x0244, 1, 14},
                        {1, "CheckBox30", 0x023F, 1, 9},
                        {2, "CheckBox6", 0x0337, 2, 5}};
  GoOnline();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    ShowPage(c.page);
    Sent();
    curveUpdates.clear();
    auto* box = W<ui::HintCheckBox>(c.box);
    box->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{c.flag, 1}}));
    EXPECT_EQ(Stored(c.flag), 1);
    EXPECT_EQ(window->Bindings().Flag(box), 1);
    EXPECT_FALSE(window->Equaliser().Active(c.eq, c.slot));
    EXPECT_EQ(curveUpdates, std::vector<int>{c.eq});
    box->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{c.flag, 0}}));
    EXPECT_EQ(window->Bindings().Flag(box), 0);
    EXPECT_TRUE(window->Equaliser().Active(c.eq, c.slot));
  }
}

// On the chart: a bypassed band adds nothing to the curve but its marker stays at the band; the
// equaliser bypass leaves only the high-pass and shows its caption.
TEST_F(EqBands, BypassedBandLeavesTheCurveAndTheBypassButtonShowsItsCaption) {
  window->ShowParam(0x0106, 240);  // music band 3, 100 Hz, +12 dB
  ui::ChartSeries* curve = window->Chart()->Series("MusicSeries1");
  ui::ChartSeries* markers = window->Chart()->Series("MusicSeries2");
  ui::ChartSeries* captions = window->Chart()->Series("Series1");
  ASSERT_TRUE(curve && markers && captions);
  const int at = 75 - 1;  // the curve point at the band's x
  ASSERT_EQ(curve->Count(), 256);
  EXPECT_NEAR(curve->Y(at), 12.0, 0.05);
  W<QCheckBox>("CheckBox13")->click();
  EXPECT_NEAR(curve->Y(at), 0.0, 1e-4);
  EXPECT_EQ(markers->X(2), 75);
  EXPECT_EQ(markers->Y(2), 12);
  W<QCheckBox>("CheckBox13")->click();
  EXPECT_NEAR(curve->Y(at), 12.0, 0.05);

  W<QPushButton>("RzButton22")->click();
  EXPECT_NEAR(curve->Y(at), 0.0, 1e-4);
  EXPECT_EQ(captions->Label(0), "EQ BYPASS");
  W<QPushButton>("RzButton22")->click();
  EXPECT_EQ(captions->Label(0).trimmed(), "");

  // The effect's blocks carry their names; EFF modes call them ECHO and REV.
  ShowPage(2);
  for (int i = 0; i < 4; ++i) W<ui::Stepper>("UpDown41")->ArrowClick(ui::StepDirection::Up);
  W<QPushButton>("RzButton23")->click();
  EXPECT_EQ(captions->Label(2), "REV BYPASS");
  EXPECT_EQ(captions->Label(1).trimmed(), "");
}

// A refresh ticks the boxes from the stored flags and stores the same flags back.
TEST_F(EqBands, RefreshShowsBypassFlagsAndKeepsThem) {
  image[core::CellIndex(core::MicGroup, 0, 56)] = 1;     // microphone band 3
  image[core::CellIndex(core::EffectGroup, 0, 59)] = 1;  // effect band 10
  GoOnline();
  params.RefreshView(0);
  EXPECT_TRUE(W<QCheckBox>("CheckBox23")->isChecked());
  EXPECT_TRUE(W<QCheckBox>("CheckBox10")->isChecked());
  EXPECT_EQ(Stored(0x0238), 1);
  EXPECT_EQ(Stored(0x033B), 1);
  EXPECT_FALSE(window->Equaliser().Active(1, 2));
  EXPECT_FALSE(window->Equaliser().Active(2, 9));
  EXPECT_TRUE(Sent().empty());

  image[core::CellIndex(core::MicGroup, 0, 56)] = 0;
  params.RefreshView(0);
  EXPECT_FALSE(W<QCheckBox>("CheckBox23")->isChecked());
  EXPECT_EQ(Stored(0x0238), 0);
  EXPECT_EQ(Stored(0x033B), 1);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(EqBands, BypassButtonsToggleTheShownEqualisersFlags) {
  auto* first = W<ui::ColorButton>("RzButton22");
  auto* second = W<ui::ColorButton>("RzButton23");
  GoOnline();
  for (const auto& [page, flag] : {std::pair{0, 0x0135}, std::pair{1, 0x0235}}) {
    SCOPED_TRACE(page);
    ShowPage(page);
    EXPECT_FALSE(second->isVisibleTo(window.get()));
    EXPECT_EQ(first->text(), "EQ Bypass");
    Sent();
    curveUpdates.clear();
    first->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{flag, 1}}));
    EXPECT_EQ(window->Bindings().Flag(first), 1);
    EXPECT_EQ(curveUpdates, std::vector<int>{page});
    first->click();
    EXPECT_EQ(Sent(), (std::vector<Frame>{{flag, 0}}));
    EXPECT_EQ(window->Bindings().Flag(first), 0);
  }

  ShowPage(2);
  EXPECT_TRUE(second->isVisibleTo(window.get()));
  Sent();
  first->click();
  second->click();
  second->click();
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0330, 1}, {0x0331, 1}, {0x0331, 0}}));
  EXPECT_EQ(window->Bindings().Flag(first), 1);
  EXPECT_EQ(window->Bindings().Flag(second), 0);

  // The music flag shows again on the music page; the effect button hides.
  ShowPage(0);
  EXPECT_FALSE(second->isVisibleTo(window.get()));
  EXPECT_EQ(window->Bindings().Flag(first), 0);
  EXPECT_EQ(first->text(), "EQ Bypass");
}

TEST_F(EqBands, EffectBlockCaptionsAndBypassButtonNamesFollowTheEffectMode) {
  ShowPage(2);
  auto* mode = W<ui::Stepper>("UpDown41");
  EXPECT_EQ(W<QPushButton>("RzButton22")->text(), "ECHO-A Bypass");
  EXPECT_EQ(W<QPushButton>("RzButton23")->text(), "ECHO-B Bypass");
  for (int i = 0; i < 4; ++i) mode->ArrowClick(ui::StepDirection::Up);  // KTV1 to EFF1
  EXPECT_EQ(W<QGroupBox>("RzGroupBox3")->title(), "ECHO-PEQ");
  EXPECT_EQ(W<QGroupBox>("RzGroupBox4")->title(), "REV-PEQ");
  EXPECT_EQ(W<QPushButton>("RzButton22")->text(), "ECHO Bypass");
  EXPECT_EQ(W<QPushButton>("RzButton23")->text(), "REV Bypass");
  mode->ArrowClick(ui::StepDirection::Down);  // KTV4
  EXPECT_EQ(W<QGroupBox>("RzGroupBox3")->title(), "ECHO-A-PEQ");
  EXPECT_EQ(W<QPushButton>("RzButton22")->text(), "ECHO-A Bypass");
  EXPECT_EQ(W<QPushButton>("RzButton23")->text(), "ECHO-B Bypass");
}

// "EQ Reset": gains to 0 dB in band order with a pause after every band, then the high-pass
// off; frequencies, Qs and flags stay.
TEST_F(EqBands, EqResetSendsMovedGainsWithPausesThenTheHighPass) {
  window->ShowParam(0x0103, 200);  // music band 2
  window->ShowParam(0x010C, 30);   // music band 5
  params.SendParam(0x010D, 40);  // its Q
  window->ShowParam(0x011E, 120);  // high-pass
  W<QCheckBox>("CheckBox19")->click();
  GoOnline();
  std::vector<std::size_t> pausesAtWrite;
  port.onWrite = [&] { pausesAtWrite.push_back(pauses.size()); };
  pauses.clear();
  W<QPushButton>("RzButton7")->click();
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0103, 120}, {0x010C, 120}, {0x011E, 20}}));
  EXPECT_EQ(pausesAtWrite, (std::vector<std::size_t>{1, 4, 10}));  // after bands 1 and 4, after the last
  EXPECT_EQ(pauses, std::vector<int>(10, 20));
  EXPECT_EQ(W<QLineEdit>("Edit43")->text(), "OFF");
  EXPECT_EQ(Edit("RzEdit5")->text(), "0.0dB");
  EXPECT_EQ(Stored(0x010D), 40);
  EXPECT_EQ(Stored(0x013E), 1);  // band 9's flag
}

TEST_F(EqBands, EqResetWithFlatGainsSendsOnlyTheHighPass) {
  GoOnline();
  for (const auto& [page, frames] :
       {std::pair{0, std::vector<Frame>{{0x011E, 20}}}, std::pair{1, std::vector<Frame>{{0x022D, 20}}},
        std::pair{2, std::vector<Frame>{}}}) {
    SCOPED_TRACE(page);
    ShowPage(page);
    Sent();
    pauses.clear();
    W<QPushButton>("RzButton7")->click();
    EXPECT_EQ(Sent(), frames);
    EXPECT_EQ(pauses.size(), static_cast<std::size_t>(core::EqBandCount[static_cast<std::size_t>(page)]));
  }
}

TEST_F(EqBands, PageChangeChoosesTheShownEqualiserAndTheSystemPageShowsNone) {
  GoOnline();
  window->OnSliderLeft(nullptr);  // the wheel on the value edit
  ShowPage(2);
  EXPECT_EQ(window->ShownEqualiser(), 2);
  EXPECT_EQ(window->CurrentWheelTarget(), 0);
  EXPECT_EQ(window->FunctionPages()->currentIndex(), 2);
  EXPECT_FALSE(window->SystemPanel()->isVisibleTo(window.get()));
  EXPECT_EQ(curveUpdates, std::vector<int>{2});

  curveUpdates.clear();
  window->OnSliderClicked(nullptr);  // the wheel on the slider
  ShowPage(3);
  EXPECT_EQ(window->ShownEqualiser(), 0);
  EXPECT_EQ(window->CurrentWheelTarget(), 0);
  EXPECT_TRUE(window->SystemPanel()->isVisibleTo(window.get()));
  EXPECT_TRUE(curveUpdates.empty());
  EXPECT_EQ(window->FunctionPages()->currentIndex(), 2);  // the strip is covered, not switched
  // The markers are rebuilt and, with no curve update, stay at (0, 0), outside the chart.
  ui::ChartSeries* markers = window->Chart()->Series("MusicSeries2");
  ASSERT_TRUE(markers);
  ASSERT_EQ(markers->Count(), 16);
  for (int i = 0; i < markers->Count(); ++i) {
    EXPECT_EQ(markers->X(i), 0) << i;
    EXPECT_EQ(markers->Y(i), 0) << i;
  }
  EXPECT_EQ(markers->Label(0), "1");
  EXPECT_EQ(markers->Label(15), "HPF");

  ShowPage(1);
  EXPECT_EQ(window->ShownEqualiser(), 1);
  EXPECT_FALSE(window->SystemPanel()->isVisibleTo(window.get()));
  EXPECT_EQ(window->FunctionPages()->currentIndex(), 1);
  EXPECT_EQ(curveUpdates, std::vector<int>{1});
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
