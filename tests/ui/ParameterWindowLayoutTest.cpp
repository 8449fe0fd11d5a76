// The parameter window as built: areas, pages, group boxes, every catalogue control with its
// name, kind and range, labels with captions and hints, and the design texts.
#include <QComboBox>
#include <QTabWidget>

#include "ParameterWindowFixture.h"

namespace {

using testing_support::ParameterWindowTest;

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Starts at the parent, so a widget does not count as inside itself, and climbs to the top of the
// widget tree; the ancestor may be any number of levels up. A null widget gives false, so a failed
// lookup shows as a failed expectation and not as a crash.
bool Inside(const QWidget* w, const char* ancestor) {
  for (const QWidget* p = w ? w->parentWidget() : nullptr; p; p = p->parentWidget())
    if (p->objectName() == ancestor) return true;
  return false;
}

// The three stacked areas fill the window's height exactly: the tabs run from 0 to 305, the chart
// adds 260 to reach 565, and the function strip adds 54 to reach 619. A change to one height
// therefore moves the areas below it, and the numbers here and in the 565 check further down go
// with it.
TEST_F(ParameterWindowTest, WindowAreasStandWhereTheyBelong) {
  EXPECT_EQ(window->objectName(), "Form2");
  EXPECT_EQ(window->windowTitle(), QStringLiteral("主窗口"));  // "Main Window" in English
  EXPECT_EQ(window->size(), QSize(1032, 619));
  EXPECT_EQ(window->HeldArrowTimer().interval(), 1000);
  EXPECT_FALSE(window->HeldArrowTimer().isActive());

  EXPECT_EQ(window->ChannelTabs()->geometry(), QRect(0, 0, 1032, 305));
  EXPECT_EQ(window->Chart()->geometry(), QRect(0, 305, 1032, 260));
  EXPECT_EQ(window->Chart()->objectName(), "Chart2");
  EXPECT_EQ(window->FunctionPages()->geometry(), QRect(0, 565, 1032, 54));
  EXPECT_EQ(window->SystemPanel()->size(), QSize(1030, 592));
  EXPECT_TRUE(window->SystemPanel()->isHidden());

  // Each row holds the page's object name, its Chinese tab caption and the English text kept in
  // the page's "hint" property. Row order is tab order, from music at index 0 to system at index
  // 3; the tab-switching test further down uses the same indexes.
  const char* const sheets[][3] = {
      {"TabSheet1", "音乐", "Music"}, {"TabSheet2", "话筒", "Mic"}, {"TabSheet3", "效果", "Effect"}, {"TabSheet7", "系统", "System"}};
  // This must stop the test on a wrong count: widget(i) returns null past the last tab, and the
  // loop dereferences the result.
  ASSERT_EQ(window->ChannelTabs()->count(), 4);
  for (int i = 0; i < 4; ++i) {
    QWidget* page = window->ChannelTabs()->widget(i);
    EXPECT_EQ(page->objectName(), sheets[i][0]);
    EXPECT_EQ(window->ChannelTabs()->tabText(i), sheets[i][1]);
    EXPECT_EQ(page->property("hint").toString(), sheets[i][2]);
  }
  const char* const strip[] = {"TabSheet4", "TabSheet5", "TabSheet6"};
  ASSERT_EQ(window->FunctionPages()->count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(window->FunctionPages()->widget(i)->objectName(), strip[i]);
  EXPECT_EQ(window->FunctionPages()->currentIndex(), 0);

  // The channel volumes sit in the tab row, right of the four 110-pixel tabs.
  for (const char* name : {"RzEdit105", "MusicVolBar", "RzEdit106", "RzEdit107", "MicVolBar", "RzEdit108",
                           "RzEdit109", "EffectVolBar", "RzEdit110"}) {
    QWidget* w = W<QWidget>(name);
    ASSERT_TRUE(w);
    // The volumes are children of the window and not of a tab page, so changing the tab does not
    // hide them along with a page.
    EXPECT_EQ(w->parentWidget(), window.get()) << name;
    EXPECT_GE(w->x(), 440) << name;
    // QRect::bottom() is y + height - 1, so the last pixel row may be 25: a control 24 pixels high
    // at y 2 just fits.
    EXPECT_LE(w->geometry().bottom(), 25) << name;
  }
  // The equaliser buttons over the strip's left end.
  for (const char* name : {"RzButton7", "RzButton22", "RzButton23"}) {
    QWidget* w = W<QWidget>(name);
    ASSERT_TRUE(w);
    // 565 is the top of the function strip, the chart's top at 305 plus its height of 260.
    EXPECT_GE(w->y(), 565) << name;
    EXPECT_LT(w->x(), 100) << name;
  }
  EXPECT_EQ(W<QPushButton>("RzButton7")->text(), "EQ Reset");
  EXPECT_EQ(W<QPushButton>("RzButton22")->text(), "EQ Bypass");
  EXPECT_EQ(W<QPushButton>("RzButton23")->text(), "RVB-B Bypass");
}

// Boxes are looked up by name in the whole window and then tested for their area as an ancestor at
// any depth, so layout widgets between page and box do no harm, while a box on the wrong page
// fails.
TEST_F(ParameterWindowTest, GroupBoxesStandOnTheirPagesWithTheirCaptions) {
  struct Box {
    const char* name;
    const char* area;
    const char* caption;
    const char* hint;
  };
  const Box boxes[] = {
      {"RzGroupBox1", "TabSheet1", "Music-PEQ", "Music-PEQ"}, {"RzGroupBox19", "TabSheet1", "", ""},
      {"RzGroupBox7", "TabSheet1", "", ""},   {"RzGroupBox8", "TabSheet1", "", ""},
      {"RzGroupBox9", "TabSheet1", "", ""},   {"RzGroupBox6", "TabSheet1", "", ""},
      {"RzGroupBox2", "TabSheet2", "Mic-EQ", "Mic-EQ"}, {"RzGroupBox10", "TabSheet2", "", ""},
      {"RzGroupBox5", "TabSheet2", "", ""},
      {"RzGroupBox3", "TabSheet3", "ECHO-A-PEQ", "ECHO-A-PEQ"}, {"RzGroupBox4", "TabSheet3", "ECHO-B-PEQ", "ECHO-B-PEQ"},
      {"RzGroupBox11", "TabSheet3", "ECHO-A", "ECHO-A"}, {"RzGroupBox12", "TabSheet3", "ECHO-B", "ECHO-B"},
      {"RzGroupBox13", "TabSheet3", "REV", "REV"},
      {"RzGroupBox27", "SystemPage", "端口设置", "Com Setting"}, {"RzGroupBox24", "SystemPage", "模式控制", "Mode control"},
      {"RzGroupBox26", "SystemPage", "电脑", "Computer"}, {"RzGroupBox28", "SystemPage", "功能参数", "Function"},
      {"RzGroupBox25", "SystemPage", "音量控制", "Volume Control"},
      {"RzGroupBox14", "TabSheet4", "", ""},  {"RzGroupBox15", "TabSheet4", "", ""},
      {"RzGroupBox20", "TabSheet4", "", ""},  {"RzGroupBox18", "TabSheet4", "", ""},
      {"RzGroupBox21", "TabSheet5", "", ""},  {"RzGroupBox16", "TabSheet5", "", ""},
      {"RzGroupBox22", "TabSheet6", "", ""},  {"RzGroupBox17", "TabSheet6", "", ""},
  };
  for (const Box& b : boxes) {
    auto* box = W<ui::HintGroupBox>(b.name);
    // The assertion leaves the whole test at the first missing box, because the lines after it
    // dereference the pointer; the remaining rows are then not checked in that run.
    ASSERT_TRUE(box);
    EXPECT_TRUE(Inside(box, b.area)) << b.name;
    EXPECT_EQ(box->title(), b.caption) << b.name;
    EXPECT_EQ(box->hint(), b.hint) << b.name;
  }
  EXPECT_EQ(W<QWidget>("RzGroupBox1")->size(), QSize(584, 273));
  EXPECT_EQ(W<QWidget>("RzGroupBox2")->size(), QSize(836, 271));
  // Left to right on the effect page.
  EXPECT_LT(W<QWidget>("RzGroupBox3")->x(), W<QWidget>("RzGroupBox4")->x());
  EXPECT_LT(W<QWidget>("RzGroupBox4")->x(), W<QWidget>("RzGroupBox11")->x());
  // The two echo boxes are stacked, so they are compared by y; the box to the right of them is
  // compared by x again.
  EXPECT_LT(W<QWidget>("RzGroupBox11")->y(), W<QWidget>("RzGroupBox12")->y());
  EXPECT_LT(W<QWidget>("RzGroupBox11")->x(), W<QWidget>("RzGroupBox13")->x());
}

// Every control the catalogue names is a real widget of the right kind and range, inside the
// group box the catalogue gives, and its label reads the catalogue's caption and hint.
TEST_F(ParameterWindowTest, EveryCatalogueControlExistsWithItsKindRangeBoxAndLabel) {
  // The catalogue itself drives the loop, so a new entry is covered without an edit here, provided
  // its kind has a case in the switch. An entry of a kind without a case would get only the name,
  // box and label checks.
  for (const core::ParamDef& def : core::Catalogue()) {
    SCOPED_TRACE(def.name);
    // Both name lists of the entry go through the same checks; the loop takes pointers to them so
    // that the lists are not copied.
    for (const auto* names : {&ui::IdsOf(def).controls, &ui::IdsOf(def).displays})
      for (const std::string& name : *names) {
        QWidget* w = window->Control(name);
        ASSERT_NE(w, nullptr) << name;
        EXPECT_EQ(w->objectName(), Q(name));
        // An entry with an empty box name is not tied to a group box, so only its existence and
        // object name are checked.
        if (!ui::IdsOf(def).box.empty()) {
          EXPECT_TRUE(Inside(w, ui::IdsOf(def).box.c_str())) << name << " in " << ui::IdsOf(def).box;
        }
      }
    // The first control stands for the entry in the kind, range and label checks. The second
    // button of an on/off pair and the further radio buttons of the input are only checked for
    // existence, name and box.
    QWidget* control = window->Control(ui::IdsOf(def).controls.front());
    switch (def.kind) {
      case core::Kind::Stepper:
      case core::Kind::ModeSelector:
      case core::Kind::PowerModeSelector: {
        auto* s = qobject_cast<ui::Stepper*>(control);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Min(), def.min);
        EXPECT_EQ(s->Max(), def.max);
        // This compares pointers: the stepper must hold the very widget the catalogue lists as its
        // first display, not merely an edit of the right type.
        EXPECT_EQ(s->Associate, window->Control(ui::IdsOf(def).displays.front()));
        // The display edit stands at the arrows' left.
        EXPECT_LT(s->Associate->x(), s->x());
        break;
      }
      case core::Kind::KeySlider:
      case core::Kind::VolumeSlider:
      case core::Kind::BalanceSlider:
      case core::Kind::ValueSlider:
      case core::Kind::EqGain: {
        auto* t = qobject_cast<ui::TrackBar*>(control);
        ASSERT_TRUE(t);
        EXPECT_EQ(t->minimum(), def.min);
        EXPECT_EQ(t->maximum(), def.max);
        // Among the slider kinds handled here only the equaliser gain stands upright.
        EXPECT_EQ(t->orientation(), def.kind == core::Kind::EqGain ? Qt::Vertical : Qt::Horizontal);
        break;
      }
      case core::Kind::Phase:
      case core::Kind::OnOffPair:
        EXPECT_TRUE(qobject_cast<ui::ColorButton*>(control));
        break;
      case core::Kind::Input:
        EXPECT_TRUE(qobject_cast<QRadioButton*>(control));
        break;
      case core::Kind::EqQ:
      case core::Kind::EqFreq:
        EXPECT_TRUE(qobject_cast<ui::HintEdit*>(control));
        break;
      case core::Kind::BandBypass:
        EXPECT_TRUE(qobject_cast<QCheckBox*>(control));
        break;
      case core::Kind::EqBypass:
        EXPECT_TRUE(qobject_cast<ui::ColorButton*>(control));
        break;
    }
    // A label's object name is "Label" followed by the name of the entry's first control, so a
    // first control called UpDown13 needs a label called LabelUpDown13. Entries without an English
    // text, and the input selection, are left out of this rule.
    if (!def.label.english.empty() && def.kind != core::Kind::Input) {
      auto* label = window->Control<ui::HintLabel>("Label" + ui::IdsOf(def).controls.front());
      // If the window's own lookup gives null, the whole widget tree is searched, so a label
      // passes whether or not Control() knows it.
      if (!label) label = window->findChild<ui::HintLabel*>(Q("Label" + ui::IdsOf(def).controls.front()));
      ASSERT_TRUE(label) << "label of " << ui::IdsOf(def).controls.front();
      EXPECT_EQ(label->text(), Q(def.label.chinese));
      EXPECT_EQ(label->hint(), Q(def.label.english));
    }
  }
}

TEST_F(ParameterWindowTest, LabelsWithoutARowOfTheirOwnReadTheirCaptionAndHint) {
  // Texts quoted exactly, spaces included.
  const char* const pairs[][2] = {
      {"左右输出", "L/R out"}, {"中置输出", "CEN Out"}, {"低音", "Bass"},   {"中音", "Mid"},
      {"高音", "Treble"},     {"增益", "Gain"},       {"频率", "Fre"},    {"Q值", "Q"},
      {"直通", "Bypass"},     {"相位", "Phase"},      {"输入选择", "INPUT"},
      {"音乐功能参数", "Music parameters"}, {"话筒功能参数", "Mic Parameters"}, {"效果功能参数", "Effect parameters"},
      {"低切频率", "   HPF"},  {"直达声增益", " Direct Gain"}, {"话筒低切频率", "    HPF"},
      {"超低音声道输出", "Sub Volume "}, {"音乐开机模式", " Music Power Mode"}};
  // Labels are matched by their texts and not by object name. One match for each pair is enough,
  // so a caption that is repeated on several pages still passes.
  const auto labels = window->findChildren<ui::HintLabel*>();
  for (const auto& p : pairs) {
    const bool found = std::any_of(labels.begin(), labels.end(), [&](const ui::HintLabel* l) {
      // Both texts must belong to the same label, and spaces count: the hint "   HPF" with three
      // leading spaces and the one with four belong to different captions.
      return l->text() == p[0] && l->hint() == p[1];
    });
    EXPECT_TRUE(found) << p[1];
  }
  // The four equaliser boxes each carry the gain scale from +12 at the top to -12.
  for (const char* box : {"RzGroupBox1", "RzGroupBox2", "RzGroupBox3", "RzGroupBox4"}) {
    // The two lists are filled in step, in the order of the child widgets. The texts must equal
    // the expected marks and the y positions must not decrease, so a mark that has the right text
    // but stands out of order is noticed as well.
    QStringList scale;
    std::vector<int> tops;
    for (auto* l : W<QWidget>(box)->findChildren<ui::HintLabel*>())
      if (l->text().startsWith('+') || (l->text().startsWith('-') && l->text().size() <= 3)) {
        // The length limit in the condition keeps "-12", which has three characters, and drops
        // longer texts that begin with a minus, such as "-60dB".
        scale << l->text();
        tops.push_back(l->y());
      }
    EXPECT_EQ(scale, QStringList({"+12", "+9", "+6", "+3", "+0", "-3", "-6", "-9", "-12"})) << box;
    EXPECT_TRUE(std::is_sorted(tops.begin(), tops.end())) << box;
  }
}

TEST_F(ParameterWindowTest, EqualiserColumnsCarryTheirDesignTextsKindsAndBypassCaptions) {
  // Collects the captions of equaliser 1 over the whole loop, so that their number and both ends
  // can be checked once afterwards.
  QStringList micCaptions;
  for (int eq = 0; eq < core::EqCount; ++eq) {
    for (const core::EqBand& band : core::EqBands(eq)) {
      SCOPED_TRACE(ui::IdsOf(band).gainEdit);
      auto* gain = W<ui::HintEdit>(ui::IdsOf(band).gainEdit.c_str());
      auto* freq = W<ui::HintEdit>(ui::IdsOf(band).freqEdit.c_str());
      auto* q = W<ui::HintEdit>(ui::IdsOf(band).qEdit.c_str());
      auto* slider = W<ui::TrackBar>(ui::IdsOf(band).gainSlider.c_str());
      auto* box = W<QCheckBox>(ui::IdsOf(band).bypassBox.c_str());
      // One assertion covers all five widgets of the column, so the comparisons of their positions
      // below cannot touch a null pointer. The trace names the band by its gain edit.
      ASSERT_TRUE(gain && freq && q && slider && box);
      // The kind tells the three value edits of a band apart: 1 for gain, 2 for frequency, 3 for
      // Q. The target-size test at the end takes 0 to mean an edit that is none of these.
      EXPECT_EQ(window->Bindings().EditKind(gain), 1);
      EXPECT_EQ(window->Bindings().EditKind(freq), 2);
      EXPECT_EQ(window->Bindings().EditKind(q), 3);
      // The gain edit shows its design text until the gain's own handler writes it.
      EXPECT_EQ(gain->text(), "0.0dB");
      // Column from the top: gain edit, slider, frequency, Q, bypass.
      EXPECT_LT(gain->y(), slider->y());
      EXPECT_LT(slider->y(), freq->y());
      EXPECT_LT(freq->y(), q->y());
      EXPECT_LT(q->y(), box->y());
      EXPECT_EQ(box->text(), Q(band.bypassCaption));
      if (eq == 1) micCaptions << box->text();
      // Band numbers start at 1 and columns at 0, so band 1 is column 0 and band 15 is column 14.
      const auto slot = static_cast<std::size_t>(band.band - 1);
      EXPECT_EQ(window->Equaliser().ColumnOf(eq, static_cast<int>(slot)).qEdit, q);
      EXPECT_EQ(window->Equaliser().ColumnOf(eq, static_cast<int>(slot)).bypassBox, box);
    }
  }
  EXPECT_EQ(micCaptions.size(), 15);
  EXPECT_EQ(micCaptions.front(), "1");
  EXPECT_EQ(micCaptions.back(), "15");
  // The start-up refresh wrote the equaliser defaults into the band edits.
  EXPECT_EQ(W<QLineEdit>("RzEdit21")->text(), "1.0");
  EXPECT_EQ(W<QLineEdit>("RzEdit11")->text(), "20Hz");
  EXPECT_EQ(W<QLineEdit>("RzEdit60")->text(), "20000Hz");
  EXPECT_EQ(W<QSlider>("RzTrackBar1")->value(), 120);
}

TEST_F(ParameterWindowTest, AfterTheStartUpRefreshModeBoxesShowModeZeroAndUnmovedSlidersKeepTheirDesignTexts) {
  // Modes are stored from 0 but named from 1, so a stored 0 reads "Music 1".
  EXPECT_EQ(W<QLineEdit>("Edit35")->text(), "Music 1");
  EXPECT_EQ(W<QLineEdit>("Edit38")->text(), "MIC 1");
  EXPECT_EQ(W<QLineEdit>("Edit41")->text(), "KTV1");
  EXPECT_EQ(W<QLineEdit>("Edit44")->text(), "Music 1");
  EXPECT_EQ(W<QLineEdit>("Edit45")->text(), "MIC 1");
  EXPECT_EQ(W<QLineEdit>("Edit46")->text(), "KTV1");
  // A slider that already stands at the stored value emits no change, so its handler does not run
  // and the text from the design remains. The format gives it away: the design says "-60dB", while
  // the handler writes a decimal, as in "-30.0dB".
  const char* const design[][2] = {{"StaticText5", "-60dB"}, {"StaticText6", "0.5ms"}, {"StaticText7", "x2"},
                                   {"StaticText8", "0%"},    {"StaticText1", "-60dB"}, {"StaticText2", "0.5ms"},
                                   {"StaticText3", "x2"},    {"StaticText4", "0%"},    {"RzEdit106", "0"},
                                   {"RzEdit113", "0"},       {"RzEdit117", "0"}};
  for (const auto& d : design) {
    QWidget* w = W<QWidget>(d[0]);
    // The names in the table are partly labels and partly line edits, so the text is read through
    // whichever cast succeeds.
    const QString text = qobject_cast<QLabel*>(w) ? qobject_cast<QLabel*>(w)->text() : qobject_cast<QLineEdit*>(w)->text();
    EXPECT_EQ(text, d[1]) << d[0];
  }
  // The key slider moved from its design position 5 to the stored 0 (b5); the balance from
  // 50 to 0, which its handler shows.
  EXPECT_EQ(W<QSlider>("RzTrackBar44")->value(), 0);
  EXPECT_EQ(W<QLabel>("StaticText45")->text(), "100");
  EXPECT_EQ(W<QLabel>("StaticText48")->text(), "0");
  // Steppers were rewritten from the image.
  EXPECT_EQ(W<QLineEdit>("Edit7")->text(), "-12.0dB");
  EXPECT_EQ(W<QLineEdit>("Edit43")->text(), "OFF");
  EXPECT_EQ(W<QLineEdit>("Edit42")->text(), "-90.0dB");
  EXPECT_EQ(W<QLineEdit>("Edit2")->text(), "-5.0dB");
  EXPECT_EQ(W<QLineEdit>("Edit13")->text(), "20.0Hz");
  // Design looks of the buttons: OFF lime, ON gray, phase lime "+".
  EXPECT_TRUE(W<ui::ColorButton>("RzButton20")->IsLime());
  EXPECT_FALSE(W<ui::ColorButton>("RzButton21")->IsLime());
  EXPECT_EQ(W<QWidget>("RzButton20")->width(), 57);
  auto* phase = W<ui::ColorButton>("RzButton3");
  EXPECT_EQ(phase->size(), QSize(25, 17));
  EXPECT_EQ(phase->text(), "+");
  EXPECT_TRUE(phase->IsLime());
  // The first radio button stands for the stored input value 0.
  EXPECT_TRUE(W<QRadioButton>("RzRadioButton1")->isChecked());
}

TEST_F(ParameterWindowTest, PortAndPresetControlsOfTheSystemPageHaveTheirDesignItems) {
  auto* ports = W<QComboBox>("RzComboBox1");
  auto* bauds = W<QComboBox>("RzComboBox2");
  ASSERT_TRUE(ports && bauds);
  EXPECT_EQ(ports->count(), 20);
  EXPECT_EQ(ports->currentText(), "COM1");
  // Items count from 0, so the last of the 20 ports is item 19.
  EXPECT_EQ(ports->itemText(19), "COM20");
  EXPECT_EQ(bauds->count(), 7);
  EXPECT_EQ(bauds->currentText(), "57600");
  const char* const buttons[][3] = {
      {"RzButton13", "连接", "Connect"}, {"RzButton14", "断开", "Disconnect"},
      {"RzButton11", "导入", "Download"}, {"RzButton12", "保存", "Save to"}};
  for (const auto& b : buttons) {
    auto* button = W<ui::ColorButton>(b[0]);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), b[1]);
    EXPECT_EQ(button->hint(), b[2]);
    EXPECT_TRUE(Inside(button, "SystemPage"));
  }
}

// The two tab changes form one sequence: the curve list checked at the end covers both of them, so
// a tab change added in between could alter it.
TEST_F(ParameterWindowTest, TheSystemTabCoversChartStripAndButtonsAndTheOtherTabsShowTheirFunctionBox) {
  // isVisible() is true only when all ancestors are shown as well, so the panel checks below would
  // fail without this call.
  window->show();
  window->ChannelTabs()->setCurrentIndex(3);
  EXPECT_TRUE(window->SystemPanel()->isVisible());
  // The system tab leaves the shown equaliser as it was, here 0 from the music tab.
  EXPECT_EQ(window->ShownEqualiser(), 0);
  // The panel is 1030 pixels wide in the 1032-pixel window: a pixel of frame at either side.
  const QRect covered = window->SystemPanel()->geometry().adjusted(-1, 0, 1, 0);
  for (QWidget* w : {static_cast<QWidget*>(window->Chart()), static_cast<QWidget*>(window->FunctionPages()),
                     static_cast<QWidget*>(window->EqResetButton())})
    EXPECT_TRUE(covered.contains(w->geometry())) << w->objectName().toStdString();
  // The volumes in the tab row must stay outside the covered area, so that they can still be
  // reached while the system panel is open.
  EXPECT_FALSE(covered.intersects(W<QWidget>("MusicVolBar")->geometry()));
  EXPECT_TRUE(W<QWidget>("MusicVolBar")->isVisible());

  window->ChannelTabs()->setCurrentIndex(1);
  EXPECT_FALSE(window->SystemPanel()->isVisible());
  EXPECT_EQ(window->ShownEqualiser(), 1);
  EXPECT_EQ(window->FunctionPages()->currentWidget()->objectName(), "TabSheet5");
  EXPECT_EQ(window->CurrentWheelTarget(), 0);
  // There is one entry for two tab changes: only the change to tab 1 asked for a curve, that of
  // equaliser 1.
  EXPECT_EQ(curveUpdates, std::vector<int>{1});
}

}  // namespace

namespace {

// Every control a user points at is a target of at least 24 x 24 pixels, except where the rows
// leave no room: the steppers' two arrows share a 21-pixel row, the equaliser value edits stand
// 22 pixels apart, the three equaliser buttons share the 54-pixel strip, and a phase button is
// 25 x 17 as laid out.
using TargetSize = testing_support::ParameterWindowTest;
// The alias gives this test a suite name of its own while it keeps the same fixture. Every child
// widget of the window is visited, the exceptions are filtered out and the rest are measured.
TEST_F(TargetSize, IsAtLeast24PixelsWhereTheRowsLeaveRoom) {
  // The exceptions are matched by object name, so a button that is renamed drops out of the list
  // and is measured like the others.
  const QStringList tooSmall{"RzButton7", "RzButton22", "RzButton23", "RzButton3", "RzButton4",
                             "RzButton5", "RzButton1",  "RzButton2",  "RzButton6"};
  int checked = 0;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!testing_support::IsEditingControl(w) || w->size().isEmpty() || qobject_cast<ui::Stepper*>(w) ||
        tooSmall.contains(w->objectName()))
      continue;
    if (auto* edit = qobject_cast<ui::HintEdit*>(w); edit && window->Bindings().EditKind(edit) != 0) continue;  // value edits
    // The smaller side decides: 24 x 24 just passes, while 25 x 17 would fail.
    EXPECT_GE(std::min(w->width(), w->height()), 24) << w->objectName().toStdString() << " " << w->width() << "x"
                                                     << w->height();
    ++checked;
  }
  // Guards the filter above: if it came to skip nearly everything, the loop would pass without
  // having measured much.
  EXPECT_GT(checked, 100);
}

}  // namespace
