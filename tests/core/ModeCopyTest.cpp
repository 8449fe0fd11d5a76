// Copies between the modes of a channel: the names a command line gives them, the refusals,
// and the cells a whole mode or an equaliser carries.
#include <gtest/gtest.h>

#include "core/Catalogue.h"
#include "core/ModeCopy.h"

namespace {

// Checks how text such as music:2 becomes a channel and mode, which pairs of these may be copied,
// and which cells a copy then changes. Parsing gives a part or an error text, the refusal check
// gives an empty string for a pair that may be copied, and the diff turns such a pair into cell
// changes aimed at the destination mode.
TEST(ModeCopy, NamesOfModesAndTheirRefusals) {
  struct Case { const char* text; bool ok; core::ModePart part; };
  // Modes count from 1 in the text and from 0 in the part, so music:2 gives mode 1. Effect modes
  // also go by name: EFF2 is the sixth of eight, hence mode 5.
  for (const Case& c : {Case{"music:2", true, {1, 1, false}}, Case{"Music:6/eq", true, {1, 5, true}},
                        Case{"mic:1", true, {2, 0, false}}, Case{"effect:EFF2/eq", true, {3, 5, true}},
                        Case{"effect:8", true, {3, 7, false}}, Case{"music:7", false, {}},
                        Case{"music:0", false, {}}, Case{"system:1", false, {}}, Case{"music", false, {}},
                        Case{"effect:KTV9", false, {}}}) {
    const core::ModePartParse parsed = core::ParseModePart(c.text);
    EXPECT_EQ(parsed.part.has_value(), c.ok) << c.text << ": " << parsed.error;
    if (c.ok && parsed.part) {
      EXPECT_EQ(*parsed.part, c.part) << c.text;
    } else if (!c.ok) {
      EXPECT_FALSE(parsed.error.empty()) << c.text;
    }
  }
  EXPECT_NE(core::CopyRefusal({1, 1, false}, {2, 1, false}), "");
  EXPECT_NE(core::CopyRefusal({1, 1, false}, {1, 1, false}), "");
  EXPECT_NE(core::CopyRefusal({1, 1, true}, {1, 2, false}), "");
  EXPECT_EQ(core::CopyRefusal({3, 0, true}, {3, 7, true}), "");
  EXPECT_EQ(core::ModePartName({3, 5, true}, false), "效果 EFF2 · EQ");
}

TEST(ModeCopy, AModeCarriesItsWholeBlockAndAnEqualiserOnlyItsBandsBypassesAndHighPass) {
  core::ParamImage image;
  for (int o = 0; o < core::ModeBlockSize; ++o) image[core::CellIndex(1, 1, o)] = 1000 + o;
  const core::CellDiff whole = core::CopyDiff(image, {1, 1, false}, {1, 3, false});
  ASSERT_EQ(whole.size(), 69u);
  EXPECT_EQ(whole.changes()[40].cell, core::CellIndex(1, 3, 40));
  EXPECT_EQ(whole.changes()[40].after, 1040);

  const core::CellDiff eq = core::CopyDiff(image, {1, 1, true}, {1, 3, true});
  std::vector<int> offsets;
  for (const core::CellChange& c : eq.changes()) offsets.push_back(c.cell - core::CellIndex(1, 3, 0));
  std::sort(offsets.begin(), offsets.end());
  std::vector<int> expected;
  // Ten bands of three cells fill offsets 0 to 29 and the high-pass is 30; 53 to 63 add one block
  // bypass and ten band bypasses, 42 cells in all.
  for (int o = 0; o <= 30; ++o) expected.push_back(o);  // bands 1..10, then the high-pass
  for (int o = 53; o <= 63; ++o) expected.push_back(o);  // EQ bypass, band bypasses
  EXPECT_EQ(offsets, expected);
  EXPECT_EQ(core::CopiedOffsets(3, true).size(), 10u * 4 + 2) << "effect: two block bypasses, no high-pass";
  EXPECT_TRUE(core::CopyDiff(image, {1, 1, false}, {1, 1, false}).empty()) << "refused copies change nothing";
}

}  // namespace
