// Parameters found by their names in both languages or by address, and values read back from
// the text the window shows.
#include "core/session/ValueText.h"

#include <gtest/gtest.h>

namespace {

// Checks that the text shown for a stored value and the value read from a text are inverse to each
// other, and that a row can be found by name or address. Rows are looked up by address here and
// handed to the formatting and parsing functions. Rejection shows as an empty optional for values,
// and as a null row with an error text for names.
const core::ParamDef& Row(std::uint16_t address) {
  const core::ParamDef* def = core::FindParam(address);
  EXPECT_NE(def, nullptr);
  return *def;
}

TEST(ValueText, ShownTextsReadBackToTheirValues) {
  struct Case {
    std::uint16_t address;
    std::int32_t value;
    const char* shown;
    std::vector<const char*> alsoRead;  // other spellings of the same value
  };
  // Levels are stored in tenths of a dB around 120, so 140 is (140 - 120) / 10 = +2.0dB and 119 is
  // -0.1dB. Other rows have their own scale or list of words: 127 at 0x0323 is shown as 381.0ms, 3
  // ms a step. A value may also have a text of its own, such as OFF for 20 at 0x011E.
  const std::vector<Case> cases{
      {0x0125, 140, "+2.0dB", {"2dB", "2", " +2.00 DB "}},
      {0x0125, 119, "-0.1dB", {"-0.1"}},
      {0x011E, 20, "OFF", {"off"}},
      {0x011E, 100, "100.0Hz", {"100hz", "100"}},
      {0x031F, 12, "159ms", {"159"}},
      {0x0323, 127, "381.0ms", {}},
      {0x0017, 2, "Music 3", {"music3"}},
      {0x0019, 5, "EFF2", {}},
      {0x0005, 1, "ON", {"on"}},
      {0x012E, 1, "-", {}},
      {0x0009, 2, "BGM", {}},
      {0x000A, 5, "natural", {}},
      {0x000A, 7, "#2", {}},
      {0x0124, 80, "L:20 R:80", {"R:80", "l: 20"}},
      {0x0121, 0, "x2", {}},
      {0x0102, 1000, "1000Hz", {"1000"}},
      {0x0100, 155, "3.5dB", {"+3.5dB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    const core::ParamDef& def = Row(c.address);
    EXPECT_EQ(core::ShownValue(def, c.value), c.shown);
    EXPECT_EQ(core::ParseShownValue(def, c.shown), c.value);
    // Units, plus signs, spaces and letter case may vary, as long as the text still means one
    // stored value.
    for (const char* other : c.alsoRead) EXPECT_EQ(core::ParseShownValue(def, other), c.value) << other;
  }
}

TEST(ValueText, TextsNoValueOfTheRangeShowsAreRefused) {
  // Each text fails for its own reason: +12.1dB is past the end of the range, 2ms has the wrong
  // unit, and 2.05dB falls between two steps of 0.1 and is not rounded.
  const std::vector<std::pair<std::uint16_t, const char*>> refused{
      {0x0125, "+12.1dB"}, {0x0125, "2ms"}, {0x0125, "loud"}, {0x0125, ""}, {0x011E, "19Hz"},
      {0x0017, "Music 7"}, {0x0005, "maybe"}, {0x031F, "160ms"}, {0x0125, "2.05dB"}};
  for (const auto& [address, text] : refused)
    EXPECT_EQ(core::ParseShownValue(Row(address), text), std::nullopt) << text;
  EXPECT_EQ(core::ShownRange(Row(0x0125)), "-12.0dB .. +12.0dB");
  EXPECT_EQ(core::ShownRange(Row(0x0005)), "OFF, ON");
}

TEST(ValueText, NamesInBothLanguagesOrAddressesFindOneRow) {
  // Case and outer spaces do not count, and addresses may be decimal: 261 is 0x0105. That is also
  // band 2's frequency, 3 * 1 + 2 = 5 in the music group. A group prefix picks one row where
  // several share a name.
  const std::vector<std::pair<const char*, std::uint16_t>> found{
      {"ECHO-A Repeat", 0x031E}, {"echo-a repeat ", 0x031E}, {"面板锁", 0x0004}, {"0x0105", 0x0105},
      {"261", 0x0105},           {"mic:Comp Ratio", 0x0231}, {"话筒:压限器启动阀值", 0x022E},
      {"Music-PEQ band 2 frequency", 0x0105}, {"music:HPF", 0x011E}, {"Mus Mode", 0x0017}};
  for (const auto& [name, address] : found) {
    SCOPED_TRACE(name);
    const core::NameLookup lookup = core::FindParamByName(name);
    ASSERT_NE(lookup.def, nullptr) << lookup.error;
    EXPECT_EQ(lookup.def->address, address);
  }
  EXPECT_EQ(core::FindParamByName("mic:HPF").def->address, 0x022D);
  // The prefix is added only where the bare name would fit several rows, so a qualified name can
  // be looked up again.
  EXPECT_EQ(core::QualifiedName(Row(0x0231)), "mic:Comp Ratio");
  EXPECT_EQ(core::QualifiedName(Row(0x031E)), "ECHO-A Repeat");

  // An ambiguous name gives no row rather than the first match, and the error lists the names that
  // would work.
  const core::NameLookup ambiguous = core::FindParamByName("Comp Ratio");
  EXPECT_EQ(ambiguous.def, nullptr);
  EXPECT_EQ(ambiguous.error, "\"Comp Ratio\" could be music:Comp Ratio, mic:Comp Ratio");
  EXPECT_EQ(core::FindParamByName("HPF").error, "\"HPF\" could be music:HPF, mic:HPF");
  // 0x10000 does not fit 16 bits and must be refused, not cut down to a valid address.
  for (const char* unknown : {"Volume 11", "0x0001", "0x10000", "mic:LOCK"})
    EXPECT_EQ(core::FindParamByName(unknown).def, nullptr) << unknown;
}

}  // namespace
