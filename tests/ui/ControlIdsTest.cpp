// The widget table of the parameter window: every catalogue row's controls by objectName, the
// equaliser bands' controls, and the lookup from a control back to its row.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ui/windows/ControlIds.h"

namespace {

using core::Kind;

// Each expected row is found by address through core::FindParam, then ui::IdsOf gives its widget
// names while the limits are read from the ParamDef itself, so the test pins the two tables to
// each other. The rows of the equaliser bands are checked in MatchTheBandTables instead.
TEST(ControlIds, RowsHaveTheirControlsAndRanges) {
  struct Expected {
    std::uint16_t address;
    // Compared as a whole vector, so the order counts as well as the names: 0x0009 must list its
    // four radio buttons from 1 to 4.
    std::vector<std::string> controls;
    // An empty list is a demand too: the row must then have no display at all. A row may have
    // several, as 0x0124 has with two static texts.
    std::vector<std::string> displays;
    std::int32_t min, max;
  };
  // RzButton22 appears in three rows, 0x0135, 0x0235 and 0x0330; the next test makes it the one
  // name that may repeat. The loop walks this list and not the catalogue, so a new catalogue row
  // is checked here only once it is entered.
  const std::vector<Expected> rows = {
      {0x0004, {"RzButton20", "RzButton21"}, {}, 0, 1},
      {0x0005, {"RzButton8", "RzButton9"}, {}, 0, 1},
      {0x0006, {"RzButton10", "RzButton15"}, {}, 0, 1},
      {0x0007, {"RzButton16", "RzButton17"}, {}, 0, 1},
      {0x0008, {"RzButton18", "RzButton19"}, {}, 0, 1},
      {0x0009, {"RzRadioButton1", "RzRadioButton2", "RzRadioButton3", "RzRadioButton4"}, {}, 0, 3},
      {0x000A, {"RzTrackBar44"}, {}, 0, 10},
      {0x000E, {"MusicVolBar"}, {"RzEdit106"}, 0, 80},
      {0x000F, {"MusicStartBar"}, {"RzEdit113"}, 0, 80},
      {0x0010, {"MusicLimitBar"}, {"RzEdit112"}, 0, 80},
      {0x0011, {"MicVolBar"}, {"RzEdit108"}, 0, 80},
      {0x0012, {"MicStartBar"}, {"RzEdit114"}, 0, 80},
      {0x0013, {"MicLimitBar"}, {"RzEdit115"}, 0, 80},
      {0x0014, {"EffectVolBar"}, {"RzEdit110"}, 0, 80},
      {0x0015, {"EffectStartBar"}, {"RzEdit116"}, 0, 80},
      {0x0016, {"EffectLimitBar"}, {"RzEdit117"}, 0, 80},
      {0x0017, {"UpDown35"}, {"Edit35"}, 0, 5},
      {0x0018, {"UpDown38"}, {"Edit38"}, 0, 5},
      {0x0019, {"UpDown41"}, {"Edit41"}, 0, 7},
      {0x001A, {"UpDown44"}, {"Edit44"}, 0, 5},
      {0x001B, {"UpDown45"}, {"Edit45"}, 0, 5},
      {0x001C, {"UpDown46"}, {"Edit46"}, 0, 7},
      {0x011E, {"UpDown43"}, {"Edit43"}, 20, 200},
      {0x011F, {"RzTrackBar40"}, {"StaticText5"}, 0, 66},
      {0x0120, {"RzTrackBar41"}, {"StaticText6"}, 0, 199},
      {0x0121, {"RzTrackBar42"}, {"StaticText7"}, 0, 30},
      {0x0122, {"RzTrackBar43"}, {"StaticText8"}, 0, 100},
      {0x0123, {"UpDown42"}, {"Edit42"}, 0, 40},
      {0x0124, {"LRTrackBar"}, {"StaticText45", "StaticText48"}, 0, 100},
      {0x0125, {"UpDown7"}, {"Edit7"}, 0, 240},
      {0x0126, {"UpDown8"}, {"Edit8"}, 0, 240},
      {0x0127, {"UpDown9"}, {"Edit9"}, 0, 240},
      {0x0128, {"UpDown10"}, {"Edit10"}, 0, 240},
      {0x0129, {"UpDown11"}, {"Edit11"}, 0, 240},
      {0x012A, {"UpDown12"}, {"Edit12"}, 0, 240},
      {0x012B, {"UpDown4"}, {"Edit4"}, 0, 80},
      {0x012C, {"UpDown5"}, {"Edit5"}, 0, 80},
      {0x012D, {"UpDown6"}, {"Edit6"}, 0, 80},
      {0x012E, {"RzButton4"}, {}, 0, 1},
      {0x012F, {"UpDown13"}, {"Edit13"}, 20, 250},
      {0x0130, {"UpDown14"}, {"Edit14"}, 0, 1},
      {0x0131, {"UpDown15"}, {"Edit15"}, 0, 80},
      {0x0132, {"UpDown17"}, {"Edit17"}, 0, 80},
      {0x0134, {"RzButton3"}, {}, 0, 1},
      {0x0135, {"RzButton22"}, {}, 0, 1},
      {0x022D, {"UpDown3"}, {"Edit3"}, 20, 200},
      {0x022E, {"RzTrackBar36"}, {"StaticText1"}, 0, 66},
      {0x022F, {"RzTrackBar37"}, {"StaticText2"}, 0, 199},
      {0x0230, {"RzTrackBar38"}, {"StaticText3"}, 0, 30},
      {0x0231, {"RzTrackBar39"}, {"StaticText4"}, 0, 100},
      {0x0232, {"UpDown1"}, {"Edit1"}, 0, 40},
      {0x0233, {"UpDown2"}, {"Edit2"}, 0, 100},
      {0x0234, {"RzButton5"}, {}, 0, 1},
      {0x0235, {"RzButton22"}, {}, 0, 1},
      {0x031E, {"UpDown18"}, {"Edit18"}, 0, 80},
      {0x031F, {"UpDown19"}, {"Edit19"}, 0, 25},
      {0x0320, {"UpDown20"}, {"Edit20"}, 0, 80},
      {0x0321, {"UpDown23"}, {"Edit23"}, 0, 80},
      {0x0322, {"UpDown24"}, {"Edit24"}, 0, 80},
      {0x0323, {"UpDown25"}, {"Edit25"}, 0, 127},
      {0x0324, {"UpDown27"}, {"Edit27"}, 0, 127},
      {0x0325, {"UpDown26"}, {"Edit26"}, 0, 100},
      {0x0326, {"UpDown21"}, {"Edit21"}, 0, 80},
      {0x0327, {"UpDown22"}, {"Edit22"}, 0, 40},
      {0x0328, {"UpDown28"}, {"Edit28"}, 0, 60},
      {0x0329, {"UpDown29"}, {"Edit29"}, 0, 60},
      {0x032A, {"UpDown30"}, {"Edit30"}, 0, 60},
      {0x032B, {"UpDown31"}, {"Edit31"}, 0, 100},
      {0x032C, {"UpDown32"}, {"Edit32"}, 0, 100},
      {0x032D, {"RzButton1"}, {}, 0, 1},
      {0x032E, {"RzButton2"}, {}, 0, 1},
      {0x032F, {"RzButton6"}, {}, 0, 1},
      {0x0330, {"RzButton22"}, {}, 0, 1},
      {0x0331, {"RzButton23"}, {}, 0, 1},
  };
  for (const Expected& e : rows) {
    const core::ParamDef* def = core::FindParam(e.address);
    // Must be fatal, because the lines below dereference def. An unknown address therefore ends
    // the test and leaves the later rows unchecked, while a wrong name or limit only fails its own
    // line.
    ASSERT_NE(def, nullptr) << std::hex << e.address;
    EXPECT_EQ(ui::IdsOf(*def).controls, e.controls) << std::hex << e.address;
    EXPECT_EQ(ui::IdsOf(*def).displays, e.displays) << std::hex << e.address;
    EXPECT_EQ(def->min, e.min) << std::hex << e.address;
    EXPECT_EQ(def->max, e.max) << std::hex << e.address;
  }
}

// Inverts the catalogue into a map from widget name to the addresses that use it, then checks that
// ui::FindParamByControl leads back to the same address.
TEST(ControlIds, ControlNamesAreUniqueButTheEqBypassButton) {
  // Controls and displays share this map on purpose of the check: a name that is a control in one
  // row and a display in another, or is listed twice in one row, collects two addresses and fails
  // the size check. Addresses are appended in catalogue order, which the comparison for RzButton22
  // relies on.
  std::map<std::string, std::vector<int>> owners;
  for (const core::ParamDef& def : core::Catalogue()) {
    for (const auto& name : ui::IdsOf(def).controls) owners[name].push_back(def.address);
    for (const auto& name : ui::IdsOf(def).displays) owners[name].push_back(def.address);
  }
  for (const auto& [name, addresses] : owners) {
    if (name == "RzButton22") {
      EXPECT_EQ(addresses, (std::vector<int>{0x0135, 0x0235, 0x0330}));
      // With three owners the lookup has to settle on one, and it is the first in catalogue order.
      // Code that starts from this button gets 0x0135 whichever equaliser is meant, so it must
      // pick the address for the others by itself.
      EXPECT_EQ(ui::FindParamByControl(name)->address, 0x0135);
    } else {
      EXPECT_EQ(addresses.size(), 1u) << name;
      // The names include displays, so the lookup must resolve those as well: "RzEdit106" has to
      // lead to 0x000E just as "MusicVolBar" does.
      const core::ParamDef* def = ui::FindParamByControl(name);
      ASSERT_NE(def, nullptr) << name;
      EXPECT_EQ(def->address, addresses.front()) << name;
    }
  }
  EXPECT_EQ(ui::FindParamByControl("RzButton7"), nullptr);  // "EQ Reset" edits no address
  EXPECT_EQ(ui::FindParamByControl(""), nullptr);
  // The lookup is case-sensitive: the same letters as RzButton22 in lower case find nothing.
  EXPECT_EQ(ui::FindParamByControl("rzbutton22"), nullptr);
}

// Compares every band from core::EqBands with a written-out table, first the band's own addresses
// and widget names, then the four catalogue rows those addresses lead to. Both views of a band
// must agree, so a change to one has to be made in the other.
TEST(ControlIds, MatchTheBandTables) {
  struct Band {
    int eq, band;
    std::uint16_t gain, q, freq, bypass;
    const char *slider, *gainEdit, *qEdit, *freqEdit;
  };
  // Addresses follow a pattern: gain, q and freq take three consecutive cells per band, so band 8
  // of equaliser 2 starts at 0x0300 + 7 * 3 = 0x0315, and its bypass is 0x0332 + 7 = 0x0339.
  // Widget numbers do not: the sliders of equaliser 0 jump from RzTrackBar6 to RzTrackBar9 between
  // bands 6 and 7. Names can't be computed from the band number.
  const Band bands[] = {
      {0, 1, 0x0100, 0x0101, 0x0102, 0x0136, "RzTrackBar1", "RzEdit1", "RzEdit21", "RzEdit11"},
      {0, 2, 0x0103, 0x0104, 0x0105, 0x0137, "RzTrackBar2", "RzEdit2", "RzEdit22", "RzEdit12"},
      {0, 3, 0x0106, 0x0107, 0x0108, 0x0138, "RzTrackBar3", "RzEdit3", "RzEdit23", "RzEdit13"},
      {0, 4, 0x0109, 0x010A, 0x010B, 0x0139, "RzTrackBar4", "RzEdit4", "RzEdit24", "RzEdit14"},
      {0, 5, 0x010C, 0x010D, 0x010E, 0x013A, "RzTrackBar5", "RzEdit5", "RzEdit25", "RzEdit15"},
      {0, 6, 0x010F, 0x0110, 0x0111, 0x013B, "RzTrackBar6", "RzEdit6", "RzEdit26", "RzEdit16"},
      {0, 7, 0x0112, 0x0113, 0x0114, 0x013C, "RzTrackBar9", "RzEdit7", "RzEdit27", "RzEdit17"},
      {0, 8, 0x0115, 0x0116, 0x0117, 0x013D, "RzTrackBar10", "RzEdit8", "RzEdit28", "RzEdit18"},
      {0, 9, 0x0118, 0x0119, 0x011A, 0x013E, "RzTrackBar11", "RzEdit9", "RzEdit29", "RzEdit19"},
      {0, 10, 0x011B, 0x011C, 0x011D, 0x013F, "RzTrackBar12", "RzEdit10", "RzEdit30", "RzEdit20"},
      {1, 1, 0x0200, 0x0201, 0x0202, 0x0236, "RzTrackBar13", "RzEdit31", "RzEdit61", "RzEdit46"},
      {1, 2, 0x0203, 0x0204, 0x0205, 0x0237, "RzTrackBar14", "RzEdit32", "RzEdit62", "RzEdit47"},
      {1, 3, 0x0206, 0x0207, 0x0208, 0x0238, "RzTrackBar15", "RzEdit33", "RzEdit63", "RzEdit48"},
      {1, 4, 0x0209, 0x020A, 0x020B, 0x0239, "RzTrackBar16", "RzEdit34", "RzEdit64", "RzEdit49"},
      {1, 5, 0x020C, 0x020D, 0x020E, 0x023A, "RzTrackBar17", "RzEdit35", "RzEdit65", "RzEdit50"},
      {1, 6, 0x020F, 0x0210, 0x0211, 0x023B, "RzTrackBar18", "RzEdit36", "RzEdit66", "RzEdit51"},
      {1, 7, 0x0212, 0x0213, 0x0214, 0x023C, "RzTrackBar19", "RzEdit37", "RzEdit67", "RzEdit52"},
      {1, 8, 0x0215, 0x0216, 0x0217, 0x023D, "RzTrackBar20", "RzEdit38", "RzEdit68", "RzEdit53"},
      {1, 9, 0x0218, 0x0219, 0x021A, 0x023E, "RzTrackBar21", "RzEdit39", "RzEdit69", "RzEdit54"},
      {1, 10, 0x021B, 0x021C, 0x021D, 0x023F, "RzTrackBar22", "RzEdit40", "RzEdit70", "RzEdit55"},
      {1, 11, 0x021E, 0x021F, 0x0220, 0x0240, "RzTrackBar23", "RzEdit41", "RzEdit71", "RzEdit56"},
      {1, 12, 0x0221, 0x0222, 0x0223, 0x0241, "RzTrackBar24", "RzEdit42", "RzEdit72", "RzEdit57"},
      {1, 13, 0x0224, 0x0225, 0x0226, 0x0242, "RzTrackBar25", "RzEdit43", "RzEdit73", "RzEdit58"},
      {1, 14, 0x0227, 0x0228, 0x0229, 0x0243, "RzTrackBar26", "RzEdit44", "RzEdit74", "RzEdit59"},
      {1, 15, 0x022A, 0x022B, 0x022C, 0x0244, "RzTrackBar27", "RzEdit45", "RzEdit75", "RzEdit60"},
      {2, 1, 0x0300, 0x0301, 0x0302, 0x0332, "RzTrackBar7", "RzEdit76", "RzEdit86", "RzEdit81"},
      {2, 2, 0x0303, 0x0304, 0x0305, 0x0333, "RzTrackBar8", "RzEdit77", "RzEdit87", "RzEdit82"},
      {2, 3, 0x0306, 0x0307, 0x0308, 0x0334, "RzTrackBar28", "RzEdit78", "RzEdit88", "RzEdit83"},
      {2, 4, 0x0309, 0x030A, 0x030B, 0x0335, "RzTrackBar29", "RzEdit79", "RzEdit89", "RzEdit84"},
      {2, 5, 0x030C, 0x030D, 0x030E, 0x0336, "RzTrackBar30", "RzEdit80", "RzEdit90", "RzEdit85"},
      {2, 6, 0x030F, 0x0310, 0x0311, 0x0337, "RzTrackBar31", "RzEdit91", "RzEdit101", "RzEdit96"},
      {2, 7, 0x0312, 0x0313, 0x0314, 0x0338, "RzTrackBar32", "RzEdit92", "RzEdit102", "RzEdit97"},
      {2, 8, 0x0315, 0x0316, 0x0317, 0x0339, "RzTrackBar33", "RzEdit93", "RzEdit103", "RzEdit98"},
      {2, 9, 0x0318, 0x0319, 0x031A, 0x033A, "RzTrackBar34", "RzEdit94", "RzEdit104", "RzEdit99"},
      {2, 10, 0x031B, 0x031C, 0x031D, 0x033B, "RzTrackBar35", "RzEdit95", "RzEdit111", "RzEdit100"},
  };
  // Bypass boxes in band order and their captions.
  const std::vector<std::vector<std::string>> boxes = {
      {"CheckBox11", "CheckBox12", "CheckBox13", "CheckBox14", "CheckBox15", "CheckBox16", "CheckBox17", "CheckBox18",
       "CheckBox19", "CheckBox20"},
      {"CheckBox21", "CheckBox22", "CheckBox23", "CheckBox24", "CheckBox25", "CheckBox26", "CheckBox27", "CheckBox28",
       "CheckBox29", "CheckBox30", "CheckBox35", "CheckBox34", "CheckBox33", "CheckBox32", "CheckBox31"},
      {"CheckBox1", "CheckBox2", "CheckBox3", "CheckBox4", "CheckBox5", "CheckBox6", "CheckBox7", "CheckBox8",
       "CheckBox9", "CheckBox10"},
  };
  // Equaliser 2 numbers its captions in two groups of five: band 7 has index 6 and reads "B-2".
  const std::vector<std::string> effectCaptions = {"A-1", "A-2", "A-3", "A-4", "A-5",
                                                   "B-1", "B-2", "B-3", "B-4", "B-5"};
  // Runs on across the equalisers and is not reset: after the 10 bands of equaliser 0, the first
  // band of equaliser 1 is compared with bands[10].
  std::size_t seen = 0;
  for (int eq = 0; eq < core::EqCount; ++eq) {
    const auto list = core::EqBands(eq);
    ASSERT_EQ(static_cast<int>(list.size()), core::EqBandCount[static_cast<std::size_t>(eq)]);
    for (const core::EqBand& got : list) {
      // Pairs the two lists by position alone, so the table must keep the order of EqBands,
      // equaliser by equaliser and band by band, and needs an entry for each band returned.
      const Band& want = bands[seen++];
      // Bands count from 1, the box and caption lists from 0.
      const auto i = static_cast<std::size_t>(got.band - 1);
      SCOPED_TRACE("equaliser " + std::to_string(eq) + " band " + std::to_string(got.band));
      EXPECT_EQ(got.eq, want.eq);
      EXPECT_EQ(got.band, want.band);
      EXPECT_EQ(got.gain, want.gain);
      EXPECT_EQ(got.q, want.q);
      EXPECT_EQ(got.freq, want.freq);
      EXPECT_EQ(got.bypass, want.bypass);
      EXPECT_EQ(ui::IdsOf(got).gainSlider, want.slider);
      EXPECT_EQ(ui::IdsOf(got).gainEdit, want.gainEdit);
      EXPECT_EQ(ui::IdsOf(got).qEdit, want.qEdit);
      EXPECT_EQ(ui::IdsOf(got).freqEdit, want.freqEdit);
      // The boxes of equaliser 1 run backwards after band 10: band 11 has index 10 and is
      // CheckBox35, band 15 is CheckBox31.
      EXPECT_EQ(ui::IdsOf(got).bypassBox, boxes[static_cast<std::size_t>(eq)][i]);
      EXPECT_EQ(got.bypassCaption, eq == 2 ? effectCaptions[i] : std::to_string(got.band));
      // Equalisers 0 and 1 have one group box each, while equaliser 2 is split: band 5 is still in
      // RzGroupBox3, band 6 is in RzGroupBox4.
      EXPECT_EQ(ui::IdsOf(got).box, eq < 2          ? ui::EqBox[static_cast<std::size_t>(eq)]
                                    : got.band <= 5 ? "RzGroupBox3"
                                                    : "RzGroupBox4");

      // The catalogue rows of the band point at the same controls.
      const struct {
        std::uint16_t address;
        Kind kind;
        // Only the gain has two controls, and the slider must come before the edit.
        std::vector<std::string> controls;
        std::int32_t min, max;
      } cells[] = {
          {want.gain, Kind::EqGain, {want.slider, want.gainEdit}, 0, 240},
          {want.q, Kind::EqQ, {want.qEdit}, 1, 150},
          {want.freq, Kind::EqFreq, {want.freqEdit}, 20, 20000},
          {want.bypass, Kind::BandBypass, {boxes[static_cast<std::size_t>(eq)][i]}, 0, 1},
      };
      for (const auto& cell : cells) {
        const core::ParamDef* def = core::FindParam(cell.address);
        ASSERT_NE(def, nullptr) << std::hex << cell.address;
        EXPECT_EQ(def->kind, cell.kind) << std::hex << cell.address;
        EXPECT_EQ(ui::IdsOf(*def).controls, cell.controls) << std::hex << cell.address;
        EXPECT_EQ(def->min, cell.min) << std::hex << cell.address;
        EXPECT_EQ(def->max, cell.max) << std::hex << cell.address;
        // The row carries its equaliser and band, so code that holds only a ParamDef can get back
        // to the band it belongs to.
        EXPECT_EQ(def->eq, eq) << std::hex << cell.address;
        EXPECT_EQ(def->band, got.band) << std::hex << cell.address;
      }
    }
  }
  // Catches table entries that no band was compared with: all 35, 10 + 15 + 10, must have been
  // used.
  EXPECT_EQ(seen, std::size(bands));
  // An index just outside 0 to 2, on either side, gives an empty list, so a loop over it simply
  // does nothing.
  EXPECT_TRUE(core::EqBands(-1).empty());
  EXPECT_TRUE(core::EqBands(3).empty());
}

// Checks the named constants of the ui side against the rows found through the address functions
// of core, so a button or stepper can't be renamed in one place only.
TEST(ControlIds, HighPassAndBypassButtonsAreTheirRowsControls) {
  // Stops at equaliser 1, unlike the bypass loop below, which covers all core::EqCount equalisers
  // with the same single button.
  for (int eq = 0; eq < 2; ++eq)
    EXPECT_EQ(ui::IdsOf(core::HighPassAddress(eq)).controls.front(), ui::HighPassStepper[static_cast<std::size_t>(eq)]);
  EXPECT_EQ(ui::IdsOf(0x0331).controls, std::vector<std::string>{"RzButton23"});
  for (int eq = 0; eq < core::EqCount; ++eq)
    EXPECT_EQ(ui::IdsOf(core::EqBypassAddress(eq)).controls, std::vector<std::string>{ui::EqBypassButton});
  EXPECT_TRUE(ui::IdsOf(0x0000).controls.empty());  // no control shows it
  // An address without controls yields an empty entry instead of an error, so callers must check
  // for that before taking front().
  EXPECT_TRUE(ui::IdsOf(0xFFFF).controls.empty());
}

// The catalogue speaks of parameters only: none of its texts is the name of a widget.
TEST(ControlIds, NoCatalogueTextNamesAWidget) {
  // Filled completely before any text is tested, since a text in an early row could name a widget
  // that belongs to a later one.
  std::set<std::string> ids;
  for (const core::ParamDef& def : core::Catalogue()) {
    const ui::ControlIds& c = ui::IdsOf(def);
    ids.insert(c.controls.begin(), c.controls.end());
    ids.insert(c.displays.begin(), c.displays.end());
    // An empty name in the set would make every empty text, such as a missing unit, count as a
    // widget name.
    if (!c.box.empty()) ids.insert(c.box);
  }
  // Catches names that no row lists, which the set can't know, such as RzButton7. The whole text
  // has to match: "UpDown42" and "MusicVolBar" do, but "Edit" without a number does not, nor does
  // a name inside a longer sentence.
  const std::regex formName("(Rz[A-Za-z]+|UpDown|Edit|CheckBox|StaticText|TabSheet)[0-9]+|[A-Za-z]+Bar");
  for (const core::ParamDef& def : core::Catalogue())
    for (const std::string* text : {&def.name, &def.label.english, &def.label.chinese, &def.unit}) {
      EXPECT_FALSE(ids.count(*text)) << std::hex << def.address << ": " << *text;
      EXPECT_FALSE(std::regex_match(*text, formName)) << std::hex << def.address << ": " << *text;
    }
  // Band captions are not among the four row texts above, so they are compared separately, and
  // only with the collected names.
  for (int eq = 0; eq < core::EqCount; ++eq)
    for (const core::EqBand& band : core::EqBands(eq))
      EXPECT_FALSE(ids.count(band.bypassCaption)) << band.bypassCaption;
}

}  // namespace
