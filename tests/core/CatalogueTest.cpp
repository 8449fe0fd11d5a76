// The catalogue: value formats, the address table with its kinds and ranges, the equaliser
// start-up values and the typed band values.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/Catalogue.h"

namespace {

using core::Kind;

// Checks the parameter catalogue against expectations written out a second time: literal texts for
// the formats, address ranges and kinds for the table, and a cell-by-cell model for the equaliser
// start-up values. An address holds its group in the high byte and its offset in the low byte, and
// several tests calculate with that. NamedAddresses and ExpectedKind are models independent of the
// table, so a new or moved parameter has to be entered in both places. The tests share no state;
// those that need an image build their own.
struct FormatCase {
  std::string shown;
  std::string expected;
};

// Scaled takes the stored value, an amount to add, a divisor and a unit: Scaled(199, 1, 2, "ms")
// is (199 + 1) / 2 = 100.0ms, and Scaled(49, -50, 10, "dB") is (49 - 50) / 10 = -0.1dB.
TEST(CatalogueFormats, ShowTheExpectedTexts) {
  using core::Scaled;
  // The other formats follow simple rules as well. Level is (value - 120) / 10 with a plus sign
  // from zero up, so 121 gives +0.1dB. Release adds 2, EchoBDelay multiplies by 3, and Balance
  // gives 100 - value and the value: 80 becomes 20 and 80. HighPass shows its lowest value, 20, as
  // OFF.
  const std::vector<FormatCase> cases = {
      {core::Integer(0), "0"}, {core::Integer(35), "35"}, {core::Integer(80), "80"},
      {core::Level(0), "-12.0dB"}, {core::Level(119), "-0.1dB"}, {core::Level(120), "+0.0dB"},
      {core::Level(121), "+0.1dB"}, {core::Level(240), "+12.0dB"}, {core::Level(5), "-11.5dB"},
      // Scaled always shows one decimal and never a plus sign.
      {Scaled(0, -60, 1, "dB"), "-60.0dB"}, {Scaled(66, -60, 1, "dB"), "6.0dB"},
      {Scaled(0, 1, 2, "ms"), "0.5ms"}, {Scaled(199, 1, 2, "ms"), "100.0ms"}, {Scaled(2, 1, 2, "ms"), "1.5ms"},
      {Scaled(0, 0, 1, "%"), "0.0%"}, {Scaled(100, 0, 1, "%"), "100.0%"},
      {Scaled(0, -90, 1, "dB"), "-90.0dB"}, {Scaled(40, -90, 1, "dB"), "-50.0dB"},
      {Scaled(50, -50, 10, "dB"), "0.0dB"}, {Scaled(49, -50, 10, "dB"), "-0.1dB"},
      {Scaled(0, -50, 10, "dB"), "-5.0dB"}, {Scaled(100, -50, 10, "dB"), "5.0dB"},
      {Scaled(25, 0, 10, "s"), "2.5s"}, {Scaled(60, 0, 10, "s"), "6.0s"}, {Scaled(20, 0, 1, "Hz"), "20.0Hz"},
      // The last digit is rounded, halves away from zero.
      {Scaled(1, 0, 4, ""), "0.3"}, {Scaled(-1, 0, 4, ""), "-0.3"}, {Scaled(1, 0, 3, ""), "0.3"},
      {Scaled(2, 0, 3, ""), "0.7"}, {Scaled(-1, 0, 30, ""), "0.0"},
      {core::HighPass(20), "OFF"}, {core::HighPass(21), "21.0Hz"}, {core::HighPass(200), "200.0Hz"},
      {core::Slope(0), "12dB/OCT"}, {core::Slope(1), "24dB/OCT"},
      {core::EchoADelay(0), "12ms"}, {core::EchoADelay(12), "159ms"}, {core::EchoADelay(13), "163ms"},
      {core::EchoADelay(25), "205ms"},
      // Out of the table's range: the nearest end, never a read past the table.
      {core::EchoADelay(-1), "12ms"}, {core::EchoADelay(26), "205ms"}, {core::EchoADelay(1000), "205ms"},
      {core::EchoBDelay(0), "0.0ms"}, {core::EchoBDelay(1), "3.0ms"}, {core::EchoBDelay(127), "381.0ms"},
      {core::Release(0), "x2"}, {core::Release(30), "x32"},
      {core::Balance(50).first, "50"}, {core::Balance(50).second, "50"},
      {core::Balance(80).first, "20"}, {core::Balance(80).second, "80"},
      {core::Balance(30).first, "70"}, {core::Balance(0).first, "100"}, {core::Balance(0).second, "0"},
      {core::ModeName(core::ModeTable::Music, 0), "Music 1"}, {core::ModeName(core::ModeTable::Music, 5), "Music 6"},
      {core::ModeName(core::ModeTable::Mic, 1), "MIC 2"}, {core::ModeName(core::ModeTable::Effect, 3), "KTV4"},
      {core::ModeName(core::ModeTable::Effect, 4), "EFF1"}, {core::ModeName(core::ModeTable::Effect, 7), "EFF4"},
      {core::ModeName(core::ModeTable::Effect, 8), ""}, {core::ModeName(core::ModeTable::Music, 6), ""},
      {core::ModeName(core::ModeTable::Mic, -1), ""}, {core::ModeName(core::ModeTable::None, 0), ""},
      // Band edits: the gain without a plus sign, Q in tenths, the frequency whole.
      {core::EqGainText(155), "3.5dB"}, {core::EqGainText(35), "-8.5dB"}, {core::EqGainText(120), "0.0dB"},
      {core::EqGainText(119), "-0.1dB"}, {core::EqGainText(0), "-12.0dB"}, {core::EqGainText(240), "12.0dB"},
      {core::EqQText(10), "1.0"}, {core::EqQText(1), "0.1"}, {core::EqQText(150), "15.0"},
      {core::EqFreqText(1000), "1000Hz"}, {core::EqFreqText(20), "20Hz"}, {core::EqFreqText(20000), "20000Hz"},
      {core::FormatTenths(-905), "-90.5"}, {core::FormatTenths(5), "0.5"}, {core::FormatTenths(-5), "-0.5"},
      {core::FormatTenths(0), "0.0"},
  };
  // EXPECT lets the loop go on, so one run reports each wrong text. The index counts from 0
  // through the whole list, whichever function made the text.
  for (std::size_t i = 0; i < cases.size(); ++i) EXPECT_EQ(cases[i].shown, cases[i].expected) << "case " << i;
}

// Typed and computed values reach "#0.0" and "#0" as doubles; they round as the decimal the
// user sees, not as its nearest binary fraction.
TEST(CatalogueFormats, FixedPointRoundsTheDecimalValue) {
  struct Case {
    double value;
    const char* fixed1;
    const char* fixed0;
  };
  // 0.15 and 1.45 are stored as doubles slightly below their decimal value, so plain rounding to
  // one place would give 0.1 and 1.4 instead of 0.2 and 1.5. Results that round to zero carry no
  // minus sign, as -0.04 and -0.0 show. 1e20 does not fit a 64-bit integer, so the formatting
  // cannot simply go through one.
  const Case cases[] = {
      {0.5, "0.5", "1"},          {-90.0, "-90.0", "-90"},   {381.0, "381.0", "381"},
      {0.05, "0.1", "0"},         {0.15, "0.2", "0"},        {0.25, "0.3", "0"},
      {1.45, "1.5", "1"},         {2.675, "2.7", "3"},       {-0.05, "-0.1", "0"},
      {-0.15, "-0.2", "0"},       {0.04, "0.0", "0"},        {-0.04, "0.0", "0"},
      {-0.4, "-0.4", "0"},        {9.96, "10.0", "10"},      {99.95, "100.0", "100"},
      {0.0, "0.0", "0"},          {-0.0, "0.0", "0"},        {1000.6, "1000.6", "1001"},
      {2.5, "2.5", "3"},          {-2.5, "-2.5", "-3"},      {0.1 + 0.2, "0.3", "0"},
      {1e-9, "0.0", "0"},         {12.0, "12.0", "12"},      {20000.0, "20000.0", "20000"},
      {1e20, "100000000000000000000.0", "100000000000000000000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(core::FormatFixed1(c.value), c.fixed1) << c.value;
    EXPECT_EQ(core::FormatFixed0(c.value), c.fixed0) << c.value;
  }
}

// Every row formats with its own format and arguments.
TEST(CatalogueFormats, RowsFormatTheirValues) {
  struct Case {
    std::uint16_t address;
    std::int32_t value;
    const char* expected;
  };
  // The same quantity can read differently by row: a band gain of 155 at 0x0100 is 3.5dB without a
  // sign, while 240 at 0x0125 is +12.0dB. The last band cells are covered too: 0x022A is offset 42
  // = 3 * 14, the gain of the fifteenth band of group 2.
  const Case cases[] = {
      {0x000E, 40, "40"},         {0x0013, 80, "80"},           {0x0017, 1, "Music 2"},
      {0x0018, 5, "MIC 6"},       {0x0019, 4, "EFF1"},          {0x001A, 0, "Music 1"},
      {0x001B, 0, "MIC 1"},       {0x001C, 7, "EFF4"},          {0x011E, 20, "OFF"},
      {0x011E, 21, "21.0Hz"},     {0x011F, 0, "-60.0dB"},       {0x011F, 66, "6.0dB"},
      {0x0120, 0, "0.5ms"},       {0x0121, 30, "x32"},          {0x0122, 100, "100.0%"},
      {0x0123, 0, "-90.0dB"},     {0x0125, 240, "+12.0dB"},     {0x012A, 0, "-12.0dB"},
      {0x012B, 35, "35"},         {0x012F, 250, "250.0Hz"},     {0x0130, 0, "12dB/OCT"},
      {0x0130, 1, "24dB/OCT"},    {0x0131, 80, "80"},           {0x0132, 7, "7"},
      {0x022D, 20, "OFF"},        {0x022E, 60, "0.0dB"},        {0x022F, 199, "100.0ms"},
      {0x0230, 0, "x2"},          {0x0231, 0, "0.0%"},          {0x0232, 40, "-50.0dB"},
      {0x0233, 50, "0.0dB"},      {0x0233, 51, "0.1dB"},        {0x031E, 80, "80"},
      {0x031F, 12, "159ms"},      {0x031F, 13, "163ms"},        {0x0323, 127, "381.0ms"},
      {0x0324, 127, "127"},       {0x0325, 100, "100"},         {0x0327, 40, "40.0ms"},
      {0x0328, 25, "2.5s"},       {0x032A, 60, "6.0s"},         {0x032C, 3, "3"},
      {0x0100, 155, "3.5dB"},     {0x0101, 10, "1.0"},          {0x0102, 1000, "1000Hz"},
      {0x022A, 35, "-8.5dB"},     {0x031C, 150, "15.0"},        {0x031D, 20000, "20000Hz"},
      // Buttons, radio buttons, the key, the balance and bypass flags show no text of their own.
      {0x0004, 1, ""},            {0x0009, 2, ""},              {0x000A, 5, ""},
      {0x0124, 50, ""},           {0x012E, 1, ""},              {0x0135, 1, ""},
      {0x0136, 1, ""},
  };
  for (const Case& c : cases) {
    const core::ParamDef* def = core::FindParam(c.address);
    // ASSERT ends the test here, because the next line dereferences the row.
    ASSERT_NE(def, nullptr) << std::hex << c.address;
    EXPECT_EQ(core::FormatValue(*def, c.value), c.expected) << std::hex << c.address << std::dec << " " << c.value;
  }
}

// The addresses the catalogue names, as decimal ranges, less the offsets without a control.
std::set<int> NamedAddresses() {
  // The first range of groups 1, 2 and 3 holds the band cells, three per band: 256..285 is 10
  // bands, 512..556 is 15 and 768..797 is 10. The ranges after them hold the group's other
  // parameters and its bypass flags.
  const std::vector<std::pair<int, int>> ranges = {
      {4, 28},    {256, 285}, {286, 308}, {309, 319}, {512, 556}, {557, 564},
      {565, 580}, {768, 797}, {798, 815}, {816, 827},
  };
  // 256 + 51 is address 0x0133, a gap inside the range 286..308.
  const std::set<int> unnamed = {11, 12, 13, 256 + 51};
  std::set<int> named;
  for (const auto& [first, last] : ranges)
    for (int a = first; a <= last; ++a)
      if (!unnamed.contains(a)) named.insert(a);
  return named;
}

// The sweep proves that lookup finds the named addresses and no others. It would not notice a row
// listed twice, so the table's size and order are checked as well.
TEST(CatalogueTable, NamesExactlyTheAddressesInUse) {
  const std::set<int> named = NamedAddresses();
  // The counter is an int because a 16-bit one would wrap from 0xFFFF to 0 and the loop would not
  // end.
  for (int address = 0; address <= 0xFFFF; ++address) {
    const core::ParamDef* def = core::FindParam(static_cast<std::uint16_t>(address));
    if (named.contains(address)) {
      ASSERT_NE(def, nullptr) << address;
      EXPECT_EQ(def->address, address);
    } else {
      EXPECT_EQ(def, nullptr) << address;
    }
  }
  const auto table = core::Catalogue();
  ASSERT_EQ(table.size(), named.size());
  // Strictly rising: two equal neighbours fail as well as two in the wrong order.
  for (std::size_t i = 1; i < table.size(); ++i) EXPECT_LT(table[i - 1].address, table[i].address);
}

// The kind of every address, by the way the window shows it.
Kind ExpectedKind(int a) {
  // The order of the tests matters: single addresses and short ranges come first, then the
  // patterns that repeat per band, and what is left is a stepper. The answer therefore means
  // something only for addresses in the catalogue.
  const int group = a >> 8, offset = a & 0xFF;
  if (a >= 0x0004 && a <= 0x0008) return Kind::OnOffPair;
  if (a == 0x0009) return Kind::Input;
  if (a == 0x000A) return Kind::KeySlider;
  if (a >= 0x000E && a <= 0x0016) return Kind::VolumeSlider;
  if (a >= 0x0017 && a <= 0x0019) return Kind::ModeSelector;
  if (a >= 0x001A && a <= 0x001C) return Kind::PowerModeSelector;
  if ((a >= 0x011F && a <= 0x0122) || (a >= 0x022E && a <= 0x0231)) return Kind::ValueSlider;
  if (a == 0x0124) return Kind::BalanceSlider;
  for (int p : {0x012E, 0x0134, 0x0234, 0x032D, 0x032E, 0x032F})
    if (a == p) return Kind::Phase;
  if (a == 0x0135 || a == 0x0235 || a == 0x0330 || a == 0x0331) return Kind::EqBypass;
  // The catalogue's group 0 addresses have all returned by now. Without that, 0x0004 would pass
  // for the Q of a second band, since 4 is below 30 and 4 % 3 is 1.
  const int bands = group == 1 ? 10 : group == 2 ? 15 : 10;
  // Bands lie one after the other as gain, Q, frequency. Offset 17 is 3 * 5 + 2, the frequency of
  // the sixth band.
  if (offset < 3 * bands) return offset % 3 == 0 ? Kind::EqGain : offset % 3 == 1 ? Kind::EqQ : Kind::EqFreq;
  // One bypass flag per band. In group 2 the 15 flags fill offsets 54..68, up to the last cell of
  // a 69-value block.
  const int firstBypass = group == 3 ? 50 : 54;
  if (offset >= firstBypass && offset < firstBypass + bands) return Kind::BandBypass;
  return Kind::Stepper;
}

TEST(CatalogueTable, RowsHaveTheirKinds) {
  int steppers = 0;
  for (const core::ParamDef& def : core::Catalogue()) {
    EXPECT_EQ(def.kind, ExpectedKind(def.address)) << std::hex << def.address;
    if (def.kind == Kind::Stepper) ++steppers;
  }
  // Stepper is the fallback of ExpectedKind, so a row nobody thought of would be expected as one.
  // The fixed total catches that: 15 in group 1, 3 in group 2 and 15 in group 3.
  EXPECT_EQ(steppers, 33);
}

TEST(CatalogueTable, LabelsKeepTheirExactTexts) {
  struct Case {
    std::uint16_t address;
    const char* hint;
    const char* caption;
  };
  // Leading and trailing spaces and the spelling are part of the expected texts. Tidying a label
  // in the catalogue makes this test fail until the same text is changed here.
  const Case cases[] = {
      {0x0004, "LOCK", "面板锁"},
      {0x0009, "INPUT", "输入选择"},
      {0x000A, "KEY", "变调"},
      {0x000E, "", ""},  // the channel volumes have no label
      {0x000F, "Music Start Volume", "音乐开机音量"},
      {0x001A, " Music Power Mode", "音乐开机模式"},
      {0x001C, "Effect Power Mode", "效果开机模式"},
      {0x011E, "   HPF", "低切频率"},
      {0x0120, "Comp Attack time", "压限器启动时间"},
      {0x0131, "Sub Volume ", "超低音声道输出"},
      {0x0132, "Sub kalaok Out", "超低音声道K歌时输出"},
      {0x022D, "    HPF", "话筒低切频率"},
      {0x022F, "Comp Start-up", "压限器启动时间"},
      {0x0233, " Direct Gain", "直达声增益"},
      {0x0322, "Repeat", "重复次数"},
      {0x0324, "Stereo Width", "立体声宽度"},
      {0x0328, "Delay 1", "混响时间1"},
  };
  for (const Case& c : cases) {
    const core::ParamDef* def = core::FindParam(c.address);
    ASSERT_NE(def, nullptr) << std::hex << c.address;
    EXPECT_EQ(def->label.english, c.hint) << std::hex << c.address;
    EXPECT_EQ(def->label.chinese, c.caption) << std::hex << c.address;
  }
  // The name is separate from the label: the channel volumes have an empty label but still need a
  // name.
  for (const core::ParamDef& def : core::Catalogue()) EXPECT_FALSE(def.name.empty()) << std::hex << def.address;
}

TEST(CatalogueTable, VolumesKnowTheirLimitAndSelectorsTheirGroup) {
  // Maps a volume to the address of the parameter that limits it. A row missing from this map must
  // have limit 0, so the check also finds a limit given to the wrong row.
  const std::map<int, int> limits = {{0x000E, 0x0010}, {0x000F, 0x0010}, {0x0011, 0x0013},
                                     {0x0012, 0x0013}, {0x0014, 0x0016}, {0x0015, 0x0016}};
  for (const core::ParamDef& def : core::Catalogue()) {
    const auto it = limits.find(def.address);
    EXPECT_EQ(def.limit, it == limits.end() ? 0 : it->second) << std::hex << def.address;
  }
  struct Selector {
    std::uint16_t address;
    core::ModeTable table;
    int selects;
  };
  // The first three select the mode of groups 1, 2 and 3. The power-on selectors use the same name
  // tables but select no group, hence 0.
  const Selector selectors[] = {
      {0x0017, core::ModeTable::Music, 1},  {0x0018, core::ModeTable::Mic, 2},
      {0x0019, core::ModeTable::Effect, 3}, {0x001A, core::ModeTable::Music, 0},
      {0x001B, core::ModeTable::Mic, 0},    {0x001C, core::ModeTable::Effect, 0},
  };
  for (const Selector& s : selectors) {
    const core::ParamDef* def = core::FindParam(s.address);
    EXPECT_EQ(def->modes, s.table) << std::hex << s.address;
    EXPECT_EQ(def->selects, s.selects) << std::hex << s.address;
    // The highest value is the index of the last name: six music names go with a maximum of 5,
    // eight effect names with 7.
    EXPECT_EQ(def->max + 1, static_cast<int>(core::ModeNames(s.table).size())) << std::hex << s.address;
  }
  // The two high-pass steppers redraw their equaliser.
  for (int eq = 0; eq < 2; ++eq) {
    const core::ParamDef* def = core::FindParam(core::HighPassAddress(eq));
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(def->eq, eq);
  }
  EXPECT_EQ(core::HighPassAddress(0), 0x011E);
  EXPECT_EQ(core::HighPassAddress(1), 0x022D);
  // Address 0 is the answer for an equaliser without a high-pass filter.
  EXPECT_EQ(core::HighPassAddress(2), 0);
}

// The second argument asks for the second block, which changes the address only for equaliser 2.
// An index past the last equaliser gives 0. The loop at the end checks the way back: the row found
// at a bypass address names the equaliser it was asked for.
TEST(CatalogueBands, BypassButtonsActOnTheShownEqualiser) {
  EXPECT_EQ(core::EqBypassAddress(0), 0x0135);
  EXPECT_EQ(core::EqBypassAddress(1), 0x0235);
  EXPECT_EQ(core::EqBypassAddress(1, true), 0x0235);  // only the effect has a second block
  EXPECT_EQ(core::EqBypassAddress(2), 0x0330);
  EXPECT_EQ(core::EqBypassAddress(2, true), 0x0331);
  EXPECT_EQ(core::EqBypassAddress(3), 0);
  for (int eq = 0; eq < core::EqCount; ++eq) EXPECT_EQ(core::FindParam(core::EqBypassAddress(eq))->eq, eq);
}

TEST(CatalogueBands, EffectBlockNamesFollowTheMode) {
  for (int mode = 0; mode <= 7; ++mode) {
    const core::EffectBlockNaming n = core::EffectBlockNames(mode);
    // The same split as in the mode names, where index 3 is KTV4 and index 4 is EFF1.
    const bool ktv = mode <= 3;
    EXPECT_STREQ(n.captionA, ktv ? "ECHO-A-PEQ" : "ECHO-PEQ") << mode;
    EXPECT_STREQ(n.captionB, ktv ? "ECHO-B-PEQ" : "REV-PEQ") << mode;
    EXPECT_STREQ(n.nameA, ktv ? "ECHO-A" : "ECHO") << mode;
    EXPECT_STREQ(n.nameB, ktv ? "ECHO-B" : "REV") << mode;
  }
}

TEST(CatalogueBands, WriteEqDefaultsFillsEveryModeBlockAndNothingElse) {
  // A negative mark differs from each value the function is expected to write, so a stray write
  // shows up even if it stores 0.
  constexpr std::int32_t Untouched = -7;
  core::ParamImage image;
  image.cells().fill(Untouched);
  core::WriteEqDefaults(image);

  // Channels with 10 bands use only the first ten entries, up to 10000 Hz.
  const int hz[] = {20, 50, 100, 200, 500, 800, 1000, 2000, 5000, 10000, 12000, 15000, 18000, 19000, 20000};
  struct Channel {
    int group, modes, bands, highPass;
  };
  // Group, number of modes, number of bands, and the offset of the high-pass cell, with -1 for
  // none.
  const Channel channels[] = {{1, 6, 10, 30}, {2, 6, 15, 45}, {3, 8, 10, -1}};
  std::map<int, std::int32_t> expected;  // flat cell -> value
  for (const Channel& c : channels)
    for (int mode = 0; mode < c.modes; ++mode) {
      // The layout is written out instead of asking CellIndex, so that a change of the cell order
      // fails here: 601 cells per group and 69 per mode. Group 3, mode 7 starts at 3 * 601 + 7 *
      // 69 = 2286.
      const int base = c.group * 601 + mode * 69;
      for (int b = 0; b < c.bands; ++b) {
        // In the shown formats 120 is a gain of 0.0dB and 10 a Q of 1.0, so the bands start flat.
        expected[base + 3 * b] = 120;
        expected[base + 3 * b + 1] = 10;
        expected[base + 3 * b + 2] = hz[b];
      }
      // 20 is the value the high-pass shows as OFF.
      if (c.highPass >= 0) expected[base + c.highPass] = 20;
    }
  // The walk covers the whole image, so cells outside the listed blocks are proved untouched too.
  for (int flat = 0; flat < core::CellCount; ++flat) {
    const auto it = expected.find(flat);
    EXPECT_EQ(image[flat], it == expected.end() ? Untouched : it->second) << "cell " << flat;
  }
  // The effect's offset 30 is ECHO-A Repeat, not a high-pass: it stays as it was.
  EXPECT_EQ(image.Cell(3, 7, 30), Untouched);
  EXPECT_EQ(image.Cell(3, 7, 17), 800);  // effect band 6 starts at 800 Hz
}

}  // namespace

// Starts from zeros with one value above the range and one inside it. In music mode 3, 999 must
// come down to 250; in mode 4, 100 must stay; in the other modes, 0 must rise to 20. After that,
// the remaining ranged parameters are checked in each of their modes.
TEST(StartImage, EveryRangedCellOfEveryModeIsBroughtToItsNearestEnd) {
  core::ParamImage image;  // all zero, as the program starts
  const core::ParamDef* subCut = core::FindParam(0x012F);  // Sub High Cut, 20..250
  ASSERT_NE(subCut, nullptr);
  image[core::CellIndex(1, 3, 0x2F)] = 999;  // above the range in music mode 3
  image[core::CellIndex(1, 4, 0x2F)] = 100;  // inside in music mode 4
  EXPECT_GT(core::BringStartImageIntoRange(image), 0);
  for (int mode = 0; mode <= core::HighestMode[1]; ++mode) {
    const std::int32_t v = image.Cell(1, mode, 0x2F);
    EXPECT_EQ(v, mode == 3 ? subCut->max : mode == 4 ? 100 : subCut->min) << "mode " << mode;
  }
  for (const core::ParamDef& def : core::Catalogue()) {
    // Only groups 1 to 3 are looked up in HighestMode; other groups have a single set of cells,
    // reached with mode 0.
    const int modes = def.group() >= 1 && def.group() <= 3 ? core::HighestMode[def.group()] + 1 : 1;
    for (int mode = 0; mode < modes; ++mode) {
      const int flat = core::CellIndex(def.group(), mode, def.offset());
      if (!core::ParamImage::Contains(flat)) continue;
      // Kinds without a range are left out, since their minimum and maximum set no limit to test.
      if (core::HasRange(def.kind)) {
        EXPECT_GE(image[flat], def.min) << def.name << " mode " << mode;
        EXPECT_LE(image[flat], def.max) << def.name << " mode " << mode;
      }
    }
  }
  EXPECT_EQ(core::BringStartImageIntoRange(image), 0) << "a second pass changes nothing";
}

// Typed and stepped band values: the step, the clamp at both ends of each kind, the rounding
// of the shown text and the integer taken from that text.
TEST(TypedEqValues, StepClampShowAndStoreWhatIsShown) {
  using core::EqValue;
  using core::StepDirection;
  struct Case {
    EqValue kind;
    double value;
    StepDirection step;
    const char* text;
    std::int32_t stored;
  };
  // Gain is stored as 120 plus ten times the shown dB, so 3.6dB is 156; Q is stored in tenths and
  // frequency in whole Hz. The limit applies after the step: 1e300 stepped down still gives
  // 12.0dB, where limiting first would give 11.9dB. Q 0.7 stepped up comes out slightly below 0.8
  // in binary, so cutting instead of rounding would store 7, not 8.
  const std::vector<Case> cases = {
      {EqValue::Gain, 3.5, StepDirection::Up, "3.6dB", 156},
      {EqValue::Gain, 0.0, StepDirection::Down, "-0.1dB", 119},
      {EqValue::Gain, 0.25, StepDirection::None, "0.3dB", 123},  // shown rounded, stored as shown
      {EqValue::Gain, -0.04, StepDirection::None, "0.0dB", 120},
      {EqValue::Gain, 12.0, StepDirection::Up, "12.0dB", 240},
      {EqValue::Gain, -40.0, StepDirection::None, "-12.0dB", 0},
      {EqValue::Gain, 1e300, StepDirection::Down, "12.0dB", 240},
      {EqValue::Freq, 1000, StepDirection::Up, "1001Hz", 1001},
      {EqValue::Freq, 20, StepDirection::Down, "20Hz", 20},
      {EqValue::Freq, 20000, StepDirection::Up, "20000Hz", 20000},
      {EqValue::Freq, 999.5, StepDirection::None, "1000Hz", 1000},
      {EqValue::Freq, 3, StepDirection::None, "20Hz", 20},
      {EqValue::Q, 1.0, StepDirection::Down, "0.9", 9},
      {EqValue::Q, 0.1, StepDirection::Down, "0.1", 1},
      {EqValue::Q, 15.0, StepDirection::Up, "15.0", 150},
      {EqValue::Q, 0.7, StepDirection::Up, "0.8", 8},
      {EqValue::Q, 2.25, StepDirection::None, "2.3", 23},
      {EqValue::Q, -5, StepDirection::None, "0.1", 1},
  };
  for (const Case& c : cases) {
    // Names the failing case by the number of its kind and its typed value, because both checks
    // below would otherwise print only the results.
    SCOPED_TRACE(std::to_string(static_cast<int>(c.kind)) + " " + std::to_string(c.value));
    const core::EqEntry entry = core::TypedEqValue(c.kind, c.value, c.step);
    EXPECT_EQ(entry.text, c.text);
    EXPECT_EQ(entry.stored, c.stored);
  }
}

TEST(TypedEqValues, GainSliderPositionRoundsAndStaysJustOutsideTheRange) {
  const std::vector<std::pair<double, int>> cases = {
      {0.0, 120},   {-12.0, 0},  {12.0, 240}, {3.54, 155},  {3.56, 156},
      {-0.04, 120}, {-12.5, -1}, {13.0, 241}, {1e300, 241}, {-1e300, -1},
  };
  for (const auto& [dB, position] : cases) EXPECT_EQ(core::GainSliderPosition(dB), position) << dB;
}
