// The objectNames of the parameter window's controls, by parameter address.
#include "ui/windows/ControlIds.h"

#include <string_view>
#include <unordered_map>

namespace ui {

namespace {

// One address with its widget names. Their order matters: ControlBindings::Resolve takes the first
// control as the one a stored value sets and the second as its partner, and the first two displays
// likewise. An empty box means that no group box holds the controls.
struct Row {
  std::uint16_t address;
  std::vector<std::string> controls;
  std::vector<std::string> displays;
  const char* box;
};

// Every control but the equaliser bands', whose names follow from the band (BuildBand).
const std::vector<Row>& Rows() {
  // The high byte of an address is its group and the low byte its offset, so 0x0124 is group 1,
  // offset 36. The rows are copied into a table indexed by address, so their order here has no
  // effect, but a second row for the same address would replace the first.
  static const std::vector<Row> rows = {
      {0x0004, {"RzButton20", "RzButton21"}, {}, "RzGroupBox28"},
      {0x0005, {"RzButton8", "RzButton9"}, {}, "RzGroupBox28"},
      {0x0006, {"RzButton10", "RzButton15"}, {}, "RzGroupBox28"},
      {0x0007, {"RzButton16", "RzButton17"}, {}, "RzGroupBox28"},
      {0x0008, {"RzButton18", "RzButton19"}, {}, "RzGroupBox28"},
      {0x0009, {"RzRadioButton1", "RzRadioButton2", "RzRadioButton3", "RzRadioButton4"}, {}, "RzGroupBox14"},
      {0x000A, {"RzTrackBar44"}, {}, "RzGroupBox15"},
      {0x000E, {"MusicVolBar"}, {"RzEdit106"}, ""},
      {0x000F, {"MusicStartBar"}, {"RzEdit113"}, "RzGroupBox25"},
      {0x0010, {"MusicLimitBar"}, {"RzEdit112"}, "RzGroupBox25"},
      {0x0011, {"MicVolBar"}, {"RzEdit108"}, ""},
      {0x0012, {"MicStartBar"}, {"RzEdit114"}, "RzGroupBox25"},
      {0x0013, {"MicLimitBar"}, {"RzEdit115"}, "RzGroupBox25"},
      {0x0014, {"EffectVolBar"}, {"RzEdit110"}, ""},
      {0x0015, {"EffectStartBar"}, {"RzEdit116"}, "RzGroupBox25"},
      {0x0016, {"EffectLimitBar"}, {"RzEdit117"}, "RzGroupBox25"},
      {0x0017, {"UpDown35"}, {"Edit35"}, "RzGroupBox18"},
      {0x0018, {"UpDown38"}, {"Edit38"}, "RzGroupBox16"},
      {0x0019, {"UpDown41"}, {"Edit41"}, "RzGroupBox17"},
      {0x001A, {"UpDown44"}, {"Edit44"}, "RzGroupBox24"},
      {0x001B, {"UpDown45"}, {"Edit45"}, "RzGroupBox24"},
      {0x001C, {"UpDown46"}, {"Edit46"}, "RzGroupBox24"},
      {0x011E, {"UpDown43"}, {"Edit43"}, "RzGroupBox19"},
      {0x011F, {"RzTrackBar40"}, {"StaticText5"}, "RzGroupBox6"},
      {0x0120, {"RzTrackBar41"}, {"StaticText6"}, "RzGroupBox6"},
      {0x0121, {"RzTrackBar42"}, {"StaticText7"}, "RzGroupBox6"},
      {0x0122, {"RzTrackBar43"}, {"StaticText8"}, "RzGroupBox6"},
      {0x0123, {"UpDown42"}, {"Edit42"}, "RzGroupBox19"},
      {0x0124, {"LRTrackBar"}, {"StaticText45", "StaticText48"}, "RzGroupBox19"},
      {0x0125, {"UpDown7"}, {"Edit7"}, "RzGroupBox7"},
      {0x0126, {"UpDown8"}, {"Edit8"}, "RzGroupBox7"},
      {0x0127, {"UpDown9"}, {"Edit9"}, "RzGroupBox7"},
      {0x0128, {"UpDown10"}, {"Edit10"}, "RzGroupBox7"},
      {0x0129, {"UpDown11"}, {"Edit11"}, "RzGroupBox7"},
      {0x012A, {"UpDown12"}, {"Edit12"}, "RzGroupBox7"},
      {0x012B, {"UpDown4"}, {"Edit4"}, "RzGroupBox9"},
      {0x012C, {"UpDown5"}, {"Edit5"}, "RzGroupBox9"},
      {0x012D, {"UpDown6"}, {"Edit6"}, "RzGroupBox9"},
      {0x012E, {"RzButton4"}, {}, "RzGroupBox20"},
      {0x012F, {"UpDown13"}, {"Edit13"}, "RzGroupBox8"},
      {0x0130, {"UpDown14"}, {"Edit14"}, "RzGroupBox8"},
      {0x0131, {"UpDown15"}, {"Edit15"}, "RzGroupBox8"},
      {0x0132, {"UpDown17"}, {"Edit17"}, "RzGroupBox8"},
      {0x0134, {"RzButton3"}, {}, "RzGroupBox20"},
      {0x0135, {"RzButton22"}, {}, ""},
      {0x022D, {"UpDown3"}, {"Edit3"}, "RzGroupBox10"},
      {0x022E, {"RzTrackBar36"}, {"StaticText1"}, "RzGroupBox5"},
      {0x022F, {"RzTrackBar37"}, {"StaticText2"}, "RzGroupBox5"},
      {0x0230, {"RzTrackBar38"}, {"StaticText3"}, "RzGroupBox5"},
      {0x0231, {"RzTrackBar39"}, {"StaticText4"}, "RzGroupBox5"},
      {0x0232, {"UpDown1"}, {"Edit1"}, "RzGroupBox10"},
      {0x0233, {"UpDown2"}, {"Edit2"}, "RzGroupBox10"},
      {0x0234, {"RzButton5"}, {}, "RzGroupBox21"},
      {0x0235, {"RzButton22"}, {}, ""},
      {0x031E, {"UpDown18"}, {"Edit18"}, "RzGroupBox11"},
      {0x031F, {"UpDown19"}, {"Edit19"}, "RzGroupBox11"},
      {0x0320, {"UpDown20"}, {"Edit20"}, "RzGroupBox11"},
      {0x0321, {"UpDown23"}, {"Edit23"}, "RzGroupBox12"},
      {0x0322, {"UpDown24"}, {"Edit24"}, "RzGroupBox12"},
      {0x0323, {"UpDown25"}, {"Edit25"}, "RzGroupBox12"},
      {0x0324, {"UpDown27"}, {"Edit27"}, "RzGroupBox12"},
      {0x0325, {"UpDown26"}, {"Edit26"}, "RzGroupBox12"},
      {0x0326, {"UpDown21"}, {"Edit21"}, "RzGroupBox13"},
      {0x0327, {"UpDown22"}, {"Edit22"}, "RzGroupBox13"},
      {0x0328, {"UpDown28"}, {"Edit28"}, "RzGroupBox13"},
      {0x0329, {"UpDown29"}, {"Edit29"}, "RzGroupBox13"},
      {0x032A, {"UpDown30"}, {"Edit30"}, "RzGroupBox13"},
      {0x032B, {"UpDown31"}, {"Edit31"}, "RzGroupBox13"},
      {0x032C, {"UpDown32"}, {"Edit32"}, "RzGroupBox13"},
      {0x032D, {"RzButton1"}, {}, "RzGroupBox22"},
      {0x032E, {"RzButton2"}, {}, "RzGroupBox22"},
      {0x032F, {"RzButton6"}, {}, "RzGroupBox22"},
      {0x0330, {"RzButton22"}, {}, ""},
      {0x0331, {"RzButton23"}, {}, ""},
  };
  return rows;
}

std::string Numbered(const char* kind, int n) { return kind + std::to_string(n); }

// Names the widgets of band b, counted from 1, of equaliser eq, counted from 0. The number ranges
// of the three equalisers must not overlap, because the reverse lookup by name keeps one address
// per name.
BandIds BuildBand(int eq, int b) {
  // Gain sliders of music and effect skip numbers: the designer's numbering, kept.
  static constexpr std::array<int, 10> MusicSliders{1, 2, 3, 4, 5, 6, 9, 10, 11, 12};
  // Takes the numbers 7 and 8 that the music sliders leave out, then goes on from 28, after the
  // microphone's 13 to 27.
  static constexpr std::array<int, 10> EffectSliders{7, 8, 28, 29, 30, 31, 32, 33, 34, 35};
  // Q edits of effect bands 6..10; the last one breaks the run, so band 10 has RzEdit111 and not
  // RzEdit105.
  static constexpr std::array<int, 5> EffectSecondQ{101, 102, 103, 104, 111};
  BandIds band;
  band.box = EqBox[static_cast<std::size_t>(eq)];
  // Index into the ten-entry slider tables. The microphone case must not use it, since its bands
  // run to 15 and would read past their end.
  const auto i = static_cast<std::size_t>(b - 1);
  switch (eq) {
    case 0:
      band.gainSlider = Numbered("RzTrackBar", MusicSliders[i]);
      band.gainEdit = Numbered("RzEdit", b);
      band.freqEdit = Numbered("RzEdit", 10 + b);
      band.qEdit = Numbered("RzEdit", 20 + b);
      band.bypassBox = Numbered("CheckBox", 10 + b);
      break;
    case 1:
      // The microphone's numbers follow from b alone: band 1 has RzTrackBar13, RzEdit31, RzEdit46
      // and RzEdit61, and band 15 has RzTrackBar27, RzEdit45, RzEdit60 and RzEdit75.
      band.gainSlider = Numbered("RzTrackBar", 12 + b);
      band.gainEdit = Numbered("RzEdit", 30 + b);
      band.freqEdit = Numbered("RzEdit", 45 + b);
      band.qEdit = Numbered("RzEdit", 60 + b);
      // Bands 11..15 have the boxes 35 down to 31.
      band.bypassBox = Numbered("CheckBox", b <= 10 ? 20 + b : 46 - b);
      break;
    default:
      band.gainSlider = Numbered("RzTrackBar", EffectSliders[i]);
      if (b <= 5) {
        band.gainEdit = Numbered("RzEdit", 75 + b);
        band.freqEdit = Numbered("RzEdit", 80 + b);
        band.qEdit = Numbered("RzEdit", 85 + b);
      } else {
        // The second five bands sit in a group box of their own and their edits start a new run.
        // Band 6 has gain RzEdit91, frequency RzEdit96 and Q RzEdit101, where the formulas of the
        // first five would give 81, 86 and 91, names that other edits already have.
        band.gainEdit = Numbered("RzEdit", 85 + b);
        band.freqEdit = Numbered("RzEdit", 90 + b);
        band.qEdit = Numbered("RzEdit", EffectSecondQ[i - 5]);
        band.box = EffectSecondBox;
      }
      band.bypassBox = Numbered("CheckBox", b);
      break;
  }
  return band;
}

// The names by address, by band and, in reverse, by control. The keys of byControl are views of
// the strings inside byAddress, so those lists must not change once byControl is filled. Moving
// the table keeps the views valid, because the vectors keep their elements in place; a copy's
// views would still point into the original.
struct Table {
  std::array<ControlIds, 4 * 256> byAddress;
  std::array<std::array<BandIds, core::MaxBands>, core::EqCount> bands;
  std::unordered_map<std::string_view, std::uint16_t> byControl;
};

// Built on the first call and constant afterwards, so the references handed out by the lookups
// below stay valid. The reverse map comes last because it reads the names that the rows and bands
// have put into byAddress.
const Table& TheTable() {
  static const Table table = [] {
    Table t;
    for (const Row& row : Rows()) t.byAddress[row.address] = {row.controls, row.displays, row.box};
    for (int eq = 0; eq < core::EqCount; ++eq)
      for (const core::EqBand& b : core::EqBands(eq)) {
        const BandIds band = BuildBand(eq, b.band);
        // Stored at band - 1; a slot for which EqBands lists no band keeps empty names.
        t.bands[static_cast<std::size_t>(eq)][static_cast<std::size_t>(b.band - 1)] = band;
        // The slider comes first, so it is the control a stored gain sets and the edit becomes its
        // partner. Bands list no displays, as their edits are controls too.
        t.byAddress[b.gain] = {{band.gainSlider, band.gainEdit}, {}, band.box};
        t.byAddress[b.q] = {{band.qEdit}, {}, band.box};
        t.byAddress[b.freq] = {{band.freqEdit}, {}, band.box};
        t.byAddress[b.bypass] = {{band.bypassBox}, {}, band.box};
      }
    // In address order, so that the first row keeps a shared name: "RzButton22" stays with the
    // music equaliser.
    for (const core::ParamDef& def : core::Catalogue()) {
      const ControlIds& ids = t.byAddress[def.address];
      // Display names are entered too, so FindParamByControl("Edit35") finds 0x0017 just as
      // "UpDown35" does. emplace leaves an existing key alone: "RzButton22" is entered for 0x0135,
      // and its later rows 0x0235 and 0x0330 do not replace that.
      for (const auto* names : {&ids.controls, &ids.displays})
        for (const std::string& name : *names) t.byControl.emplace(name, def.address);
    }
    return t;
  }();
  return table;
}

}  // namespace

// An address of 0x0400 or above, or one without a row, gives empty lists, so callers must check
// for empty before taking controls[0], as Resolve does.
const ControlIds& IdsOf(std::uint16_t address) {
  static const ControlIds none;
  const Table& t = TheTable();
  return address < t.byAddress.size() ? t.byAddress[address] : none;
}

const core::ParamDef* FindParamByControl(const std::string& controlName) {
  const Table& t = TheTable();
  const auto it = t.byControl.find(controlName);
  return it == t.byControl.end() ? nullptr : core::FindParam(it->second);
}

// Bands count from 1 and equalisers from 0. Anything outside those ranges gets the shared entry of
// empty names instead of an index beyond the arrays; band 0, for one, would otherwise wrap to a
// huge index.
const BandIds& IdsOf(const core::EqBand& band) {
  static const BandIds none;
  if (band.eq < 0 || band.eq >= core::EqCount || band.band < 1 || band.band > core::MaxBands) return none;
  return TheTable().bands[static_cast<std::size_t>(band.eq)][static_cast<std::size_t>(band.band - 1)];
}

}  // namespace ui
