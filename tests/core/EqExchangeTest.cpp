// Peaking-filter text in and out of an equaliser: what a line of REW or Equalizer APO gives a
// band, what is kept to range or refused (and told), and export followed by import.
#include <gtest/gtest.h>

#include "StartImage.h"
#include "core/Catalogue.h"
#include "core/EqExchange.h"
#include "core/ModeCopy.h"

namespace {

using testing_support::StartImage;

// Applies the plan to a copy, so the caller's image stays as it was and one plan can be asked
// about several offsets.
std::int32_t After(const core::EqImportPlan& plan, const core::ParamImage& image, int offset) {
  core::ParamImage copy = image;
  plan.diff.WriteInto(copy, core::DiffSide::After);
  return copy.Cell(plan.group, plan.mode, offset);
}

TEST(EqExchange, ReadsRewAndApoLinesIntoTheirBands) {
  const core::ParamImage image = StartImage();
  const std::string text =
      "Filter Settings file\r\n"
      "Room EQ V5.20\r\n"
      "Notes:\r\n"
      "Filter  1: ON  PK       Fc   100 Hz  Gain  -3.0 dB  Q  1.4\r\n"
      "Filter  2: OFF PK       Fc  1000Hz   Gain   2.5 dB  Q  0.7\r\n"
      "Filter  3: ON  None\r\n"
      "Filter  4: ON  PK       Fc  5000 Hz  Gain +12.0 dB  Q 15\r\n";
  const core::EqImportPlan plan = core::PlanEqImport(image, core::MusicGroup, 1, text);
  // The message calls front() on the reports, but it is evaluated only when the check fails, so
  // the empty list of a passing run is not touched.
  EXPECT_FALSE(plan.NeedsConfirmation()) << plan.Reports(true).front();
  // The OFF filter counts as used, since its values are stored with the bypass set; the None line
  // does not count.
  EXPECT_EQ(plan.filtersUsed, 3);
  struct Expect { int offset; std::int32_t value; };
  // Band n has gain, Q and frequency at offsets 3(n-1) to 3(n-1)+2 and its bypass at 54+(n-1).
  // Gain is stored as 120 plus ten times the dB value: -3.0 gives 90, 2.5 gives 145 and +12.0
  // gives 240. Q is stored times ten, so 1.4 is 14, and frequency is plain Hz.
  for (const Expect e : {Expect{0, 90}, {1, 14}, {2, 100}, {54, 0},   // band 1
                         Expect{3, 145}, {4, 7}, {5, 1000}, {55, 1},  // band 2, off: bypassed
                         Expect{6, 120}, {8, 100},                    // band 3 "None": 0 dB, as it was
                         Expect{9, 240}, {10, 150}, {11, 5000},       // band 4
                         Expect{27, 120}})                            // band 10: no filter, 0 dB
    EXPECT_EQ(After(plan, image, e.offset), e.value) << "offset " << e.offset;
  EXPECT_EQ(plan.diff.changes().front().cell, core::CellIndex(1, 1, 0)) << "only Music 2 changes";

  // Equalizer APO numbers nothing: the filters take the bands in order.
  const core::EqImportPlan apo = core::PlanEqImport(
      image, core::EffectGroup, 6, "Preamp: -6 dB\nFilter: ON PK Fc 50 Hz Gain -1.5 dB Q 2\nFilter: ON PK Fc 60 Hz Gain 1 dB Q 3\n");
  // The Preamp line is passed over without a report.
  EXPECT_FALSE(apo.NeedsConfirmation());
  EXPECT_EQ(After(apo, image, 2), 50);
  EXPECT_EQ(After(apo, image, 5), 60);
  EXPECT_EQ(After(apo, image, 3), 130);
}

TEST(EqExchange, AnOutOfRangeGainAndAnUnsupportedFilterGiveTwoReportsAndChangeNothingYet) {
  const core::ParamImage image = StartImage();
  const std::string text =
      "Filter 1: ON PK Fc 100 Hz Gain -15.0 dB Q 1.4\n"
      "Filter 2: ON LS Fc 80 Hz Gain 3.0 dB\n"
      "Filter 3: ON PK Fc 2000 Hz Gain 1.5 dB Q 2.0\n";
  // The gain of -15.0 is kept at the limit of -12.0, stored as 120 - 120 = 0, while the LS line is
  // left out. Band 3 gets its values although band 2 was refused: a numbered filter does not move
  // up to fill the gap.
  const core::EqImportPlan plan = core::PlanEqImport(image, core::MicGroup, 0, text);
  ASSERT_TRUE(plan.NeedsConfirmation());
  EXPECT_EQ(plan.Reports(true),
            (std::vector<std::string>{"band 1: gain -15 dB → -12.0dB (-12.0 to +12.0 dB in 0.1 dB steps)",
                                      "line 2: LS filters are not supported, only peaking (PK) ones; left out"}));
  EXPECT_EQ(plan.Reports(false)[1], "第 2 行：不支持 LS 滤波器，只支持峰值（PK）滤波器；已略过");
  EXPECT_EQ(After(plan, image, 0), 0) << "the kept value is what applying gives";
  EXPECT_EQ(After(plan, image, 8), 2000) << "band 3 keeps its number";
}

TEST(EqExchange, EveryLineItCannotUseIsReportedOnce) {
  const core::ParamImage image = StartImage();
  const std::string text =
      "Filter 1: ON HP Fc 30 Hz\n"                      // 1 type
      "Filter 2: ON PK Fc 100 Hz Gain 1 dB\n"           // 2 no Q
      "Filter 3: ON PK Fc abc Hz Gain 1 dB Q 1\n"       // 3 no number
      "Filter 3: ON PK Fc 200 Hz Gain 1 dB Q 1\n"       // fine
      "Filter 3: ON PK Fc 300 Hz Gain 1 dB Q 1\n"       // 5 twice
      "Filter 11: ON PK Fc 300 Hz Gain 1 dB Q 1\n"      // 6 music has 10 bands
      "Filter 4: ON PK Fc 10 Hz Gain 0.25 dB Q 1.41\n"  // kept: frequency, gain, Q
      "Filter 5: MAYBE PK Fc 10 Hz Gain 0 dB Q 1\n";    // 8 neither ON nor OFF
  const core::EqImportPlan plan = core::PlanEqImport(image, core::MusicGroup, 0, text);
  std::vector<int> lines;
  for (const core::EqLineProblem& p : plan.refused) lines.push_back(p.line);
  EXPECT_EQ(lines, (std::vector<int>{1, 2, 3, 5, 6, 8}));
  ASSERT_EQ(plan.clamps.size(), 3u);
  EXPECT_EQ(plan.Reports(true)[0], "band 4: gain 0.25 dB → +0.3dB (-12.0 to +12.0 dB in 0.1 dB steps)");
  EXPECT_EQ(plan.Reports(true)[1], "band 4: Q 1.41 → 1.4 (0.1 to 15.0 in steps of 0.1)");
  EXPECT_EQ(plan.Reports(true)[2], "band 4: frequency 10 Hz → 20Hz (20 to 20000 Hz in 1 Hz steps)");
  EXPECT_EQ(plan.filtersUsed, 2);
}

TEST(EqExchange, ExportThenImportGivesTheSameCellsForEveryEqualiser) {
  core::ParamImage image = StartImage();
  // Unusual but valid band values in every equaliser of one mode each, bypasses included.
  for (const auto& [group, mode] : {std::pair{1, 3}, {2, 5}, {3, 6}})
    for (const core::EqBand& b : core::EqBands(group - 1)) {
      // The mask cuts the group out of the address and leaves the offset in the block. The
      // remainders keep the values in range: gain 0 to 240, Q 1 to 150, frequency 20 to 20000. A
      // band number of 7 gives 259 % 241 = 18, which is -10.2 dB, with Q cell 12 and 11017 Hz.
      image[core::CellIndex(group, mode, b.gain & 0xFF)] = (b.band * 37) % 241;
      image[core::CellIndex(group, mode, b.q & 0xFF)] = 1 + (b.band * 23) % 150;
      image[core::CellIndex(group, mode, b.freq & 0xFF)] = 20 + (b.band * 1571) % 19981;
      image[core::CellIndex(group, mode, b.bypass & 0xFF)] = b.band % 3 == 0;
    }
  for (const auto& [group, mode] : {std::pair{1, 3}, {2, 5}, {3, 6}}) {
    const std::string text = core::ExportEqText(image, group, mode);
    // Imported into a fresh image it gives these cells; into the same image it changes nothing.
    core::ParamImage fresh = StartImage();
    const core::EqImportPlan plan = core::PlanEqImport(fresh, group, mode, text);
    EXPECT_FALSE(plan.NeedsConfirmation()) << text;
    plan.diff.WriteInto(fresh, core::DiffSide::After);
    for (const core::EqBand& b : core::EqBands(group - 1))
      for (const std::uint16_t address : {b.gain, b.q, b.freq, b.bypass})
        EXPECT_EQ(fresh.Cell(group, mode, address & 0xFF), image.Cell(group, mode, address & 0xFF))
            << "group " << group << " band " << b.band;
    // Importing an equaliser's own values must leave no entry in the diff; a value rounded on its
    // way through the text would show up here.
    EXPECT_TRUE(core::PlanEqImport(image, group, mode, text).diff.empty());
  }
  const std::string start = core::ExportEqText(StartImage(), 1, 0);
  EXPECT_EQ(start.substr(0, start.find("\nFilter 2")), "# Music 1 · Music-PEQ\nFilter 1: ON PK Fc 20 Hz Gain 0.0 dB Q 1.0");
}

}  // namespace
