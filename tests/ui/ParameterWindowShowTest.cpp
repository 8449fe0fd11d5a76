// Binding and refresh of the parameter window: every catalogue address shown in its control
// and format and sent once per user edit; unnamed addresses ignored; the refresh rules.
#include <QTabWidget>
#include <set>

#include "ParameterWindowFixture.h"

namespace {

using testing_support::ParameterWindowTest;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Reads a line edit or a label, whichever the widget is. Anything else, a null pointer included,
// gives a marker text that no expected value equals, so the comparison fails with a readable
// message.
QString TextOf(QWidget* w) {
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return "<no text>";
}

// Everything a user can see of the window's controls, to tell whether anything changed.
QStringList Snapshot(ui::ParameterWindow* root) {
  // A button's flag and the value it stands for are kept in the bindings and not in the button, so
  // two buttons that look alike can still differ in the snapshot.
  const ui::ControlBindings& bindings = root->Bindings();
  QStringList state;
  for (QWidget* w : root->findChildren<QWidget*>()) {
    // The casts are not exclusive: a colour button adds its text and checked state as a button,
    // then its colour, hint and bound values. Unnamed widgets are listed too, and snapshots are
    // compared entry by entry, so the widget tree must stay the same between two of them.
    QString s = w->objectName() + "=";
    if (auto* e = qobject_cast<QLineEdit*>(w)) s += e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) s += l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) s += b->text() + QString::number(b->isChecked());
    if (auto* c = qobject_cast<ui::ColorButton*>(w)) s += c->Color().name() + c->hint() + QString::number(bindings.Flag(c)) + QString::number(bindings.StandsFor(c));
    if (auto* t = qobject_cast<QAbstractSlider*>(w)) s += QString::number(t->value());
    if (auto* st = qobject_cast<ui::Stepper*>(w)) s += QString::number(st->Position());
    if (auto* g = qobject_cast<QGroupBox*>(w)) s += g->title();
    state << s;
  }
  return state;
}

// Fixture for the walk through the catalogue, which shows entries at the top of their range. A
// volume can only get there once its limit has been raised, hence the extra set-up.
class ParameterWindowCatalogue : public ParameterWindowTest {
 protected:
  void SetUp() override {
    ParameterWindowTest::SetUp();
    // Limits at the top, so that every volume can stand anywhere.
    for (std::uint16_t limit : {0x0010, 0x0013, 0x0016}) params.SendParam(limit, 80);
    // The refresh comes after all three limits are sent, so that the window is brought in line
    // with them before the test starts.
    params.RefreshView(0);
  }
};

// For every address the catalogue names: ShowParam puts the value into its control in the
// catalogue's format, and one user edit of the control sends exactly one frame on-line.
TEST_F(ParameterWindowCatalogue, EveryNamedAddressIsShownInItsFormatAndEachUserEditSendsOneFrame) {
  // Both sets record which kinds the loop really met, so that a kind missing from the catalogue
  // fails at the end and is not passed over.
  std::set<core::Kind> shown;
  std::set<core::Kind> edited;
  for (const core::ParamDef& def : core::Catalogue()) {
    if (def.kind == core::Kind::BandBypass || def.kind == core::Kind::EqBypass) continue;  // ShowBypassBoxes
    SCOPED_TRACE(def.name);
    // The value is shown off-line because on-line ShowParam itself sends a frame for some kinds,
    // which would mix with the frame of the user edit. It has to be set in each turn, since
    // GoOnline() further down ends the off-line state.
    link.LinkState = core::LinkOffline;
    // The top value leaves room for one step down, and for a pair or a phase it is the switched
    // state. The input takes 2, so that the third button is selected and the later click on the
    // first is a new selection.
    const int v = def.kind == core::Kind::Input ? 2 : def.max;
    window->ShowParam(def.address, v);
    QWidget* control = window->Control(ui::IdsOf(def).controls.front());
    QWidget* display = ui::IdsOf(def).displays.empty() ? nullptr : window->Control(ui::IdsOf(def).displays.front());
    // Cleared for the kinds whose shown value is not looked up in the image afterwards. For the
    // others, showing a value must also store it, even off-line.
    bool stores = true;
    switch (def.kind) {
      case core::Kind::Stepper:
      case core::Kind::ModeSelector:
      case core::Kind::PowerModeSelector:
        EXPECT_EQ(qobject_cast<ui::Stepper*>(control)->Position(), v);
        EXPECT_EQ(TextOf(display), Q(core::FormatValue(def, v)));
        break;
      case core::Kind::ValueSlider:
        // The text is checked here, then the case falls through to the position check it shares
        // with the other sliders.
        EXPECT_EQ(TextOf(display), Q(core::FormatValue(def, v)));
        [[fallthrough]];
      case core::Kind::KeySlider:
      case core::Kind::EqGain:
        EXPECT_EQ(qobject_cast<QSlider*>(control)->value(), v);
        break;
      case core::Kind::VolumeSlider:
        EXPECT_EQ(qobject_cast<QSlider*>(control)->value(), v);
        EXPECT_EQ(TextOf(display), QString::number(v));
        break;
      case core::Kind::BalanceSlider:
        // The balance has two displays that run against each other: at the top of the range the
        // first reads 0 and the second 100.
        EXPECT_EQ(TextOf(display), "0");
        EXPECT_EQ(TextOf(window->Control(ui::IdsOf(def).displays[1])), "100");
        break;
      case core::Kind::Input:
        EXPECT_TRUE(qobject_cast<QRadioButton*>(control)->isChecked() == false);
        EXPECT_TRUE(window->Control<QRadioButton>("RzRadioButton3")->isChecked());
        break;
      case core::Kind::Phase: {
        auto* b = qobject_cast<ui::ColorButton*>(control);
        EXPECT_EQ(b->text(), "-");
        EXPECT_EQ(window->Bindings().Flag(b), 1);
        EXPECT_FALSE(b->IsLime());
        stores = false;
        break;
      }
      case core::Kind::OnOffPair:
        // The pair lists OFF first and ON second; at the top value only ON is lit.
        EXPECT_FALSE(window->Control<ui::ColorButton>(ui::IdsOf(def).controls[0])->IsLime());
        EXPECT_TRUE(window->Control<ui::ColorButton>(ui::IdsOf(def).controls[1])->IsLime());
        stores = false;
        break;
      case core::Kind::EqQ:
        // Q is stored in tenths and shown with one decimal, so a value of 10 reads "1.0".
        EXPECT_EQ(TextOf(control), Q(core::FormatFixed1(v / 10.0)));
        stores = false;
        break;
      case core::Kind::EqFreq:
        EXPECT_EQ(TextOf(control), QString::number(v) + "Hz");
        stores = false;
        break;
      default:
        ADD_FAILURE() << "kind not covered";
    }
    if (stores) {
      EXPECT_EQ(Stored(def.address), v);
    }
    shown.insert(def.kind);

    GoOnline();
    // -1 means that this kind gets no user edit in this test, and the checks after the switch are
    // then skipped. The other cases set the value that must go out, either one step down or 0.
    int expected = -1;
    switch (def.kind) {
      case core::Kind::Stepper:
      case core::Kind::ModeSelector:
      case core::Kind::PowerModeSelector:
        qobject_cast<ui::Stepper*>(control)->ArrowClick(ui::StepDirection::Down);
        expected = v - 1;
        break;
      case core::Kind::KeySlider:
      case core::Kind::VolumeSlider:
      case core::Kind::BalanceSlider:
      case core::Kind::ValueSlider:
        // triggerAction() moves the slider as a key press would and emits actionTriggered, which a
        // plain setValue() does not.
        qobject_cast<QSlider*>(control)->triggerAction(QAbstractSlider::SliderSingleStepSub);
        expected = v - 1;
        break;
      case core::Kind::Input:
        window->Control<QRadioButton>("RzRadioButton1")->click();
        expected = 0;
        break;
      case core::Kind::Phase:
        qobject_cast<QPushButton*>(control)->click();
        expected = 0;
        break;
      case core::Kind::OnOffPair:
        qobject_cast<QPushButton*>(control)->click();  // OFF
        expected = 0;
        break;
      default:
        break;  // the band edits are the equaliser's
    }
    if (expected >= 0) {
      using Frame = std::pair<int, int>;
      // The whole list is compared, so a handler that ran twice or also sent another address would
      // show up as an extra frame.
      EXPECT_EQ(Sent(), std::vector<Frame>{Frame(def.address, expected)});
      EXPECT_EQ(Stored(def.address), expected);
      edited.insert(def.kind);
    }
  }
  // Every kind ShowParam handles was met, and every kind the user edits here was edited.
  using K = core::Kind;
  EXPECT_EQ(shown, (std::set<K>{K::OnOffPair, K::Input, K::KeySlider, K::VolumeSlider, K::BalanceSlider,
                                K::ValueSlider, K::Stepper, K::ModeSelector, K::PowerModeSelector, K::Phase,
                                K::EqGain, K::EqQ, K::EqFreq}));
  // The equaliser's gain, Q and frequency are missing from this set because the loop leaves their
  // expected value at -1.
  EXPECT_EQ(edited, (std::set<K>{K::OnOffPair, K::Input, K::KeySlider, K::VolumeSlider, K::BalanceSlider,
                                 K::ValueSlider, K::Stepper, K::ModeSelector, K::PowerModeSelector, K::Phase}));
}

TEST_F(ParameterWindowTest, AddressesTheCatalogueDoesNotNameAreIgnoredAndNoControlCarriesThem) {
  GoOnline();
  // Taken on-line and before the loop, so that a change to a widget or the image, or a stray
  // frame, can be blamed on the ignored calls.
  const QStringList before = Snapshot(window.get());
  const core::ParamImage stored = image;
  int ignored = 0;
  for (int address = 0; address < 0x400; ++address) {
    const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(address));
    // Bypass flags are shown from the image by ShowBypassBoxes, never by ShowParam.
    if (def && def->kind != core::Kind::BandBypass && def->kind != core::Kind::EqBypass) continue;
    window->ShowParam(static_cast<std::uint16_t>(address), 1);
    ++ignored;
  }
  // 0x400 makes 1024 addresses. The lower bound shows that most of them really went through
  // ShowParam and were not skipped as named ones.
  EXPECT_GT(ignored, 700);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(image == stored);
  EXPECT_EQ(Snapshot(window.get()), before);

  // Every address a control carries is one the catalogue names, and every catalogue control
  // that edits carries its own.
  for (QWidget* w : window->findChildren<QWidget*>()) {
    const int tag = window->Bindings().AddressOf(w);
    // 0 marks a widget that carries no address of its own.
    if (tag == 0) continue;
    const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(tag));
    ASSERT_NE(def, nullptr) << w->objectName().toStdString() << " carries " << tag;
    // Finding the address in the catalogue is not enough: the widget's own name must be among the
    // controls of that entry, which catches an address bound to the wrong widget.
    const bool named = std::find(ui::IdsOf(*def).controls.begin(), ui::IdsOf(*def).controls.end(),
                                 w->objectName().toStdString()) != ui::IdsOf(*def).controls.end();
    EXPECT_TRUE(named) << w->objectName().toStdString();
  }
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("UpDown13")), 0x012F);
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("RzButton21")), 0x0004);
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("RzRadioButton4")), 0x0009);
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("RzEdit31")), 0x0200);
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("RzTrackBar13")), 0);  // finds its edit instead
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("CheckBox35")), 0x0240);
  EXPECT_EQ(window->Bindings().AddressOf(W<QWidget>("CheckBox1")), 0x0332);
}

TEST_F(ParameterWindowTest, InputShowsOnlyValuesZeroToThreeAndSendsOnlyOnANewSelection) {
  GoOnline();
  window->ShowParam(0x0009, 2);
  EXPECT_TRUE(W<QRadioButton>("RzRadioButton3")->isChecked());
  EXPECT_EQ(W<QRadioButton>("RzRadioButton3")->text(), "BGM");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0009, 2}}));
  // 7 and -1 lie outside the four choices, and the last call repeats the current selection. None
  // of the three may move the selection, send a frame or change the stored 2.
  window->ShowParam(0x0009, 7);
  window->ShowParam(0x0009, -1);
  window->ShowParam(0x0009, 2);
  EXPECT_TRUE(W<QRadioButton>("RzRadioButton3")->isChecked());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Stored(0x0009), 2);

  // A click on another button sends its index; a click on the selected one sends nothing.
  W<QRadioButton>("RzRadioButton4")->click();
  W<QRadioButton>("RzRadioButton4")->click();
  // Each reading of Sent() lists only the frames since the one before, so the earlier frame with 2
  // does not appear again.
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0009, 3}}));
}

TEST_F(ParameterWindowTest, AStepperShowsTheNearestEndOfItsRangeAndStoresIt) {
  struct Case {
    std::uint16_t address;
    std::int32_t value;
    int position;
    const char* edit;
    const char* text;
  };
  // At 0x0125 one position is worth 0.1 dB, counted from -12: 120 gives 12.0 - 12 = +0.0 and 240
  // gives 24.0 - 12 = +12.0. So 300 is cut to 240 and -7 is raised to 0. Ranges need not start at
  // 0: 5 at 0x011E is raised to 20, which reads "OFF".
  const Case cases[] = {
      {0x0125, 300, 240, "Edit7", "+12.0dB"},
      {0x0125, -7, 0, "Edit7", "-12.0dB"},
      // Only the low 16 bits count, read as a signed number: 0x10078 is 120.
      {0x0125, 0x10078, 120, "Edit7", "+0.0dB"},
      {0x011E, 5, 20, "Edit43", "OFF"},
      {0x012F, 0x7FFFFFFF, 20, "Edit13", "20.0Hz"},  // low half 0xFFFF is -1
      {0x0019, 9, 7, "Edit41", "EFF4"},
  };
  for (const Case& c : cases) {
    window->ShowParam(c.address, c.value);
    EXPECT_EQ(W<QLineEdit>(c.edit)->text(), c.text) << c.value;
    // The image must hold the value after the cut and not the one passed in: 300 is stored as 240.
    EXPECT_EQ(Stored(c.address), c.position) << c.value;
  }
}

TEST_F(ParameterWindowTest, ASliderRunsItsHandlerOnlyOnARealChangeAStepperRewritesEveryTime) {
  GoOnline();
  window->ShowParam(0x011F, 30);
  window->ShowParam(0x011F, 30);
  EXPECT_EQ(W<QLabel>("StaticText5")->text(), "-30.0dB");
  // Two calls, one frame: QSlider emits valueChanged only when the value differs from the current
  // one, so the second 30 does not reach the handler.
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x011F, 30}}));

  window->ShowParam(0x0323, 127);
  EXPECT_EQ(W<QLineEdit>("Edit25")->text(), "381.0ms");
  // The foreign text makes the rewrite visible. Had the stepper skipped the repeated 127, the edit
  // would still read "scribbled".
  W<QLineEdit>("Edit25")->setText("scribbled");
  window->ShowParam(0x0323, 127);
  EXPECT_EQ(W<QLineEdit>("Edit25")->text(), "381.0ms");
  EXPECT_EQ(Sent(), (std::vector<Frame>{{0x0323, 127}, {0x0323, 127}}));
  EXPECT_EQ(window->CurrentWheelTarget(), 1);
  EXPECT_EQ(window->CurrentValueEdit(), window->PlaceholderEdit());
}

TEST_F(ParameterWindowTest, ShowingSystemResetOnLightsItWithoutReconnecting) {
  GoOnline();
  window->ShowParam(0x0008, 1);
  EXPECT_TRUE(W<ui::ColorButton>("RzButton19")->IsLime());
  EXPECT_FALSE(W<ui::ColorButton>("RzButton18")->IsLime());
  EXPECT_EQ(W<QPushButton>("RzButton19")->text(), "ON");
  EXPECT_EQ(window->Bindings().StandsFor(W<ui::ColorButton>("RzButton19")), 1);
  // Lighting the button from a shown value must stay free of the effects of a click: no reconnect,
  // no pause and no frame.
  EXPECT_EQ(reconnects, 0);
  EXPECT_TRUE(pauses.empty());
  EXPECT_TRUE(Sent().empty());
  // Only the low byte counts.
  window->ShowParam(0x0005, 0x100);
  EXPECT_TRUE(W<ui::ColorButton>("RzButton8")->IsLime());
}

TEST_F(ParameterWindowTest, ShownPhaseKeepsItsValueInTheBindings) {
  window->ShowParam(0x032F, 5);
  auto* rev = W<ui::ColorButton>("RzButton6");
  // The 5 is kept as flag 1, so the binding holds a switched state and not the number passed in.
  EXPECT_EQ(window->Bindings().Flag(rev), 1);
  EXPECT_EQ(rev->text(), "-");
  window->ShowParam(0x032F, 0);
  EXPECT_EQ(window->Bindings().Flag(rev), 0);
  EXPECT_EQ(rev->text(), "+");
  EXPECT_TRUE(rev->IsLime());
}

// A full refresh on-line sends nothing, mode selectors and power-on modes included, and
// shows the blocks of the modes the system block names.
TEST_F(ParameterWindowTest, RefreshOfAllGroupsOnLineSendsNoFrameAndFollowsTheStoredModes) {
  // For the cells used here the last index is the low byte of the address: 0x0125 is cell 37
  // (0x25) and 0x0019 is cell 25. The middle index picks the mode's block, so the music cells
  // below go into block 1 to match this stored mode.
  image[core::CellIndex(core::SystemGroup, 0, 23)] = 1;  // music mode 2
  image[core::CellIndex(core::SystemGroup, 0, 25)] = 4;  // EFF1
  image[core::CellIndex(core::SystemGroup, 0, 26)] = 3;
  image[core::CellIndex(core::SystemGroup, 0, 9)] = 3;
  image[core::CellIndex(core::SystemGroup, 0, 5)] = 1;
  image[core::CellIndex(core::SystemGroup, 0, 14)] = 60;  // above its limit of 0: not applied
  image[core::CellIndex(core::MusicGroup, 1, 37)] = 200;
  // A decoy in the block of music mode 1: if the refresh read that block, Edit7 would show 1.0 -
  // 12 = "-11.0dB" and not the "+8.0dB" that 200 gives in block 1.
  image[core::CellIndex(core::MusicGroup, 0, 37)] = 10;
  image[core::CellIndex(core::EffectGroup, 4, 31)] = 25;
  image[core::CellIndex(core::MusicGroup, 1, 54)] = 1;  // band 1 bypassed in music mode 2
  image[core::CellIndex(core::MusicGroup, 1, 31)] = 66;
  GoOnline();
  params.RefreshView(0);
  EXPECT_TRUE(Sent().empty());
  EXPECT_FALSE(params.Refreshing);
  EXPECT_EQ(params.CurrentMode[core::MusicGroup], 1);
  EXPECT_EQ(W<QLineEdit>("Edit35")->text(), "Music 2");
  EXPECT_EQ(W<QLineEdit>("Edit7")->text(), "+8.0dB");
  EXPECT_EQ(W<QLineEdit>("Edit41")->text(), "EFF1");
  EXPECT_EQ(W<QLineEdit>("Edit19")->text(), "205ms");
  EXPECT_EQ(W<QLineEdit>("Edit44")->text(), "Music 4");
  // The title follows the effect mode: with mode 0 the same box reads "ECHO-A-PEQ".
  EXPECT_EQ(W<QGroupBox>("RzGroupBox3")->title(), "ECHO-PEQ");
  EXPECT_TRUE(W<QRadioButton>("RzRadioButton4")->isChecked());
  EXPECT_TRUE(W<ui::ColorButton>("RzButton9")->IsLime());
  EXPECT_EQ(W<QSlider>("MusicVolBar")->value(), 60);
  EXPECT_EQ(W<QLineEdit>("RzEdit106")->text(), "60");
  // One position is worth 1 dB here, counted from -60, so the 66 stored in block 1 reads 6.0.
  EXPECT_EQ(W<QLabel>("StaticText5")->text(), "6.0dB");
  EXPECT_TRUE(W<QCheckBox>("CheckBox11")->isChecked());
  // The curves are drawn once, at the end.
  EXPECT_EQ(curveUpdates, std::vector<int>{0});
}

}  // namespace
