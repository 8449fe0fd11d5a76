// The frequency axis, the band and high-pass models and the curves and markers the chart
// draws, checked against the model's stated values and properties.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "core/Catalogue.h"
#include "eq/EqResponse.h"
#include "eq/Fft.h"

namespace {

// Subscripts into core::EqGroup, core::EqBandCount and core::HighPassOffset, and the equaliser
// argument of Compute. CellIndex takes the group looked up through EqGroup, so these numbers must
// not be passed to it directly.
constexpr int Music = 0, Mic = 1, Effect = 2;

// Each test gets a fresh image holding the defaults, changes a few cells through the setters, then
// draws. The defaults leave the bands at 0 dB and the high-pass off, so whatever shows in a curve
// comes from the cells the test set.
class Curves : public ::testing::Test {
 protected:
  void SetUp() override { core::WriteEqDefaults(image); }

  // Band b counted from 1, as on the window.
  void SetBand(int eq, int mode, int band, double gainDb, double q, int hz) {
    const int group = core::EqGroup[static_cast<std::size_t>(eq)];
    // A band takes three cells in a row: gain, Q and frequency, so band 7 starts at offset 18.
    // Gain is stored in tenths of a dB above -12: -12 dB is 0, 0 dB is 120, 12 dB is 240. Rounding
    // instead of truncating keeps a product that lands just under a whole number from losing a
    // tenth.
    image[core::CellIndex(group, mode, 3 * (band - 1))] = static_cast<int>(std::lround((gainDb + 12) * 10));
    // Q is kept in tenths as well, so 0.3 is stored as 3 and finer steps are lost.
    image[core::CellIndex(group, mode, 3 * (band - 1) + 1)] = static_cast<int>(std::lround(q * 10));
    image[core::CellIndex(group, mode, 3 * (band - 1) + 2)] = hz;
  }
  // Stores the raw value without scaling or range check, which is how the tests reach settings
  // SetBand is not meant to express.
  void SetCell(int eq, int mode, int offset, int value) {
    image[core::CellIndex(core::EqGroup[static_cast<std::size_t>(eq)], mode, offset)] = value;
  }
  void SetHighPass(int eq, int mode, int hz) { SetCell(eq, mode, core::HighPassOffset[static_cast<std::size_t>(eq)], hz); }

  // Only the band flags are set here. The two factors keep their initial values, which the tests
  // rely on to leave both blocks in the curve.
  static eq::EqCurveState AllActive() {
    eq::EqCurveState s;
    s.bandActive.fill(true);
    return s;
  }
  // Treat the returned reference as good only until the next call; a result that has to be
  // compared with a later one should be copied first.
  const eq::EqCurves& Compute(int eq, int mode, const eq::EqCurveState& state = AllActive()) {
    return calculator.Compute(image, eq, mode, state);
  }
  // Chart positions count from 1 while the array counts from 0, so x must lie in 1 to CurvePoints;
  // nothing checks it here.
  static float At(const std::array<float, eq::CurvePoints>& curve, int x) {
    return curve[static_cast<std::size_t>(x - 1)];
  }

  core::ParamImage image;
  eq::EqCurveCalculator calculator;
};

TEST(FrequencyAxis, FreqToXTable) {
  struct Case {
    double f, x;
    int rounded;
  };
  // The axis is logarithmic with 10 Hz at 0 and about 75.315 points per decade. For 20 Hz that is
  // 75.315 x log10(2) = 22.67, and one decade below 10 Hz gives -75.32.
  const Case cases[] = {{1, -75.32, -75},     {10, 0, 0},          {20, 22.67, 23},
                        {21, 24.27, 24},      {30, 35.94, 36},     {50, 52.64, 53},
                        {100, 75.32, 75},     {1000, 150.63, 151}, {10000, 225.95, 226},
                        {15000, 239.21, 239}, {20000, 248.62, 249}};
  for (const Case& c : cases) {
    EXPECT_NEAR(eq::FreqToX(c.f), c.x, 0.005) << c.f << " Hz";
    EXPECT_EQ(eq::RoundToInt(eq::FreqToX(c.f)), c.rounded) << c.f << " Hz";
    // The tolerance scales with the frequency, so the round trip is held to the same relative
    // precision at 1 Hz and at 20 kHz.
    EXPECT_NEAR(eq::XToFreq(eq::FreqToX(c.f)), c.f, c.f * 1e-12) << c.f << " Hz";
  }
  EXPECT_NEAR(eq::XToFreq(256), 25000, 100);  // about 25 kHz
  // Below 1 Hz, and a value that is no number, read as 1 Hz.
  for (double f : {0.0, -5.0, 0.5, std::numeric_limits<double>::quiet_NaN()})
    EXPECT_DOUBLE_EQ(eq::FreqToX(f), eq::FreqToX(1)) << f;
}

TEST(FrequencyAxis, RoundingGoesToTheEvenNeighbourAtHalves) {
  // std::lround, which SetBand uses, rounds halves away from zero and would give 3, 4 and -3 for
  // the first three values. The two roundings are not interchangeable.
  EXPECT_EQ(eq::RoundToInt(2.5), 2);
  EXPECT_EQ(eq::RoundToInt(3.5), 4);
  EXPECT_EQ(eq::RoundToInt(-2.5), -2);
  EXPECT_EQ(eq::RoundToInt(2.6), 3);
}

TEST(PeakingModel, QCorrectionExamplesAndJumps) {
  struct Case {
    double f, e, tolerance;
  };
  // The correction is piecewise, and the pairs around 50, 3000 and 15000 Hz pin down which piece
  // owns each limit: 50 belongs to the piece above it, 3000 and 15000 to the piece below. The
  // jumps are part of the model, so smoothing them would fail here.
  const Case cases[] = {
      {eq::XToFreq(23), 0.502, 0.0005}, {eq::XToFreq(200), 0.958, 0.0005},
      {eq::XToFreq(226), 0.635, 0.0005}, {eq::XToFreq(249), 0.165, 0.0005},
      {49.999, 0.8, 0.0001},  {50, 1.0, 0},      {3000, 1.0, 0},   {3000.001, 1.048, 0.0005},
      {15000, 0.342, 0.0005}, {15000.001, 0.472, 0.0005},  {1000, 1.0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(eq::QCorrection(c.f), c.e, c.tolerance) << c.f << " Hz";
}

TEST(PeakingModel, ZeroGainIsTheUnitImpulseAndOnlyRealPartsAreWritten) {
  // Filling with 5 + 5i makes every write visible: a part that still reads 5 afterwards was not
  // touched.
  std::vector<eq::Complex> out(eq::BufferLength, eq::ComplexMake(5, 5));
  eq::PeakingImpulse(out.data(), 151, 1.0f, 0.0f);
  EXPECT_EQ(out[0].re, 1.0f);
  for (int n = 1; n < eq::ImpulseLength; ++n) EXPECT_EQ(out[static_cast<std::size_t>(n)].re, 0.0f) << n;
  // The imaginary parts are left as found, so a caller that wants a real signal must hand in a
  // buffer whose imaginary parts are already 0.
  for (int n = 0; n < eq::ImpulseLength; ++n) EXPECT_EQ(out[static_cast<std::size_t>(n)].im, 5.0f);
  for (int n = eq::ImpulseLength; n < eq::BufferLength; ++n) EXPECT_EQ(out[static_cast<std::size_t>(n)], eq::ComplexMake(5, 5));
}

TEST(PeakingModel, OnlyTheSizeOfTheGainCountsAndHighXIsFilteredAt249) {
  std::vector<eq::Complex> up(eq::BufferLength), down(eq::BufferLength), at249(eq::BufferLength),
      at255(eq::BufferLength);
  eq::PeakingImpulse(up.data(), 120, 2.0f, 7.5f);
  eq::PeakingImpulse(down.data(), 120, 2.0f, -7.5f);
  // The impulse carries no sign. Whoever adds up the bands has to apply it afterwards, as the
  // plain sum further down does with its list of signs.
  EXPECT_EQ(up, down);
  eq::PeakingImpulse(at249.data(), 249, 2.0f, 6.0f);
  eq::PeakingImpulse(at255.data(), 255, 2.0f, 6.0f);
  EXPECT_EQ(at249, at255);
}

TEST_F(Curves, ReferenceBand) {
  SetBand(Music, 0, 7, 12.0, 1.0, 1000);
  const eq::EqCurves& c = Compute(Music, 0);
  EXPECT_NEAR(At(c.first, 151), 12.0f, 0.05f);
  // The skirts are not symmetric about the peak: 51 points below it the curve still has 2.6 dB, 49
  // points above it only 2.0 dB.
  EXPECT_NEAR(At(c.first, 100), 2.6f, 0.05f);
  EXPECT_NEAR(At(c.first, 200), 2.0f, 0.05f);
  EXPECT_EQ(c.markers[6], (eq::MarkerPoint{151, 12.0f}));
}

TEST_F(Curves, AllZeroGainsAreFlatWhateverTheFrequenciesAndQs) {
  for (int eqIndex : {Music, Mic, Effect}) {
    // Q and frequency differ for each band, up to Q 13.6 at 19520 Hz for band 15, so a flat result
    // cannot come from one lucky setting.
    for (int b = 1; b <= core::EqBandCount[static_cast<std::size_t>(eqIndex)]; ++b)
      SetBand(eqIndex, 3, b, 0.0, 0.1 + b * 0.9, 20 + 1300 * b);
    const eq::EqCurves& c = Compute(eqIndex, 3);
    for (int x = 1; x <= eq::CurvePoints; ++x) {
      ASSERT_EQ(At(c.first, x), 0.0f) << "eq " << eqIndex << " x " << x;
      // Only the effect equaliser has a second curve, so the other two are checked through
      // hasSecond alone.
      if (eqIndex == Effect) {
        ASSERT_EQ(At(c.second, x), 0.0f) << "x " << x;
      }
    }
    EXPECT_EQ(c.hasSecond, eqIndex == Effect);
  }
}

TEST_F(Curves, HighPassOffIsFlatAt23) {
  for (int eqIndex : {Music, Mic}) {
    const eq::EqCurves& c = Compute(eqIndex, 1);
    // 20 Hz falls on x 23, one point below the 24 at which ShapeHighPassCurve starts to draw.
    EXPECT_EQ(c.markers[eq::HighPassMarker], (eq::MarkerPoint{23, 0.0f}));
    for (int x = 1; x <= eq::CurvePoints; ++x) ASSERT_EQ(At(c.first, x), 0.0f) << x;
  }
}

TEST_F(Curves, HighPassAt200Hz) {
  SetHighPass(Mic, 4, 200);
  const eq::EqCurves& c = Compute(Mic, 4);
  EXPECT_EQ(c.markers[eq::HighPassMarker], (eq::MarkerPoint{98, 0.0f}));
  // 200 Hz lies at x 98, and up to 98 - 36 = 62 the curve is the straight line -20 x k. At 62 that
  // is -1240, far under -24, because the floor applies to the sum of the bands before the
  // high-pass is added.
  for (int k = 1; k <= 62; ++k) ASSERT_EQ(At(c.first, k), -20.0f * k) << k;
  EXPECT_NEAR(At(c.first, 98), -2.9f, 0.1f);
  // 13 points below the cut-off is about 134 Hz.
  EXPECT_NEAR(At(c.first, 98 - 13), -6.0f, 0.1f);
  // The slid reference rises towards 0 dB and never above it.
  for (int k = 63; k < eq::CurvePoints; ++k) {
    // The small allowance covers single-precision rounding in the transform, which can make
    // neighbouring points differ slightly in the wrong direction.
    EXPECT_LE(At(c.first, k), At(c.first, k + 1) + 1e-4f) << k;
    EXPECT_LE(At(c.first, k), 1e-4f) << k;
  }
  EXPECT_GT(At(c.first, 256), -0.1f);
}

TEST(HighPassModel, ShapeSlidesTheReferenceAlongX) {
  std::vector<eq::Complex> impulse(eq::BufferLength), spectrum(eq::BufferLength), out(eq::BufferLength),
      ref(eq::BufferLength);
  eq::HighPassImpulse(impulse.data());
  eq::Fft(impulse.data(), spectrum.data(), eq::SpectrumLength);
  // A cut-off at x 24 means a slide of 0, which makes this call the reference. These lists are
  // indexed by x itself, unlike the curves that At reads.
  eq::ShapeHighPassCurve(spectrum.data(), ref.data(), 24);
  for (int hpX : {24, 60, 98, 150}) {
    eq::ShapeHighPassCurve(spectrum.data(), out.data(), hpX);
    for (int k = hpX - 35; k <= eq::CurvePoints; ++k) {
      // For hpX 98 the slide is 74, so point 75 must equal reference point 1. Points whose source
      // falls outside 1 to CurvePoints have nothing to be compared with and are skipped.
      const int refK = k - (hpX - 24);
      if (refK >= 1 && refK <= eq::CurvePoints) {
        ASSERT_EQ(out[static_cast<std::size_t>(k)].re, ref[static_cast<std::size_t>(refK)].re) << hpX << " " << k;
      }
    }
    // The line ends at hpX - 36: 62 points for 98, and none for 24, where the bound is negative.
    for (int k = 1; k <= hpX - 36; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)].re, -20.0f * k);
  }
  // Below 24 (the high-pass is off) the list stays 0; a cut-off past the chart leaves only
  // the -20 x k part. Neither reads outside the list.
  for (int hpX : {23, -75, -300}) {
    // The list still holds the curve for 150 from the loop above, so the zeros have to be written
    // by this call.
    eq::ShapeHighPassCurve(spectrum.data(), out.data(), hpX);
    for (int k = 1; k <= eq::CurvePoints; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)].re, 0.0f) << hpX << " " << k;
  }
  // 700 - 36 is beyond the last point, so the straight line covers the whole chart.
  eq::ShapeHighPassCurve(spectrum.data(), out.data(), 700);
  for (int k = 1; k <= eq::CurvePoints; ++k) ASSERT_EQ(out[static_cast<std::size_t>(k)].re, -20.0f * k) << k;
}

TEST_F(Curves, ACutDrawsTheMirrorImageOfTheSameBoost) {
  struct Case {
    double gain, q;
    int hz;
  };
  const Case cases[] = {{12, 1, 1000}, {5.5, 0.3, 60}, {9.9, 8, 8000}, {0.1, 15, 200}, {12, 0.1, 20000}};
  for (const Case& k : cases) {
    SetBand(Music, 2, 4, k.gain, k.q, k.hz);
    // A copy, because the cut is computed with the same calculator before the two are compared.
    const std::array<float, eq::CurvePoints> boost = Compute(Music, 2).first;
    SetBand(Music, 2, 4, -k.gain, k.q, k.hz);
    const std::array<float, eq::CurvePoints> cut = Compute(Music, 2).first;
    // Exact equality is possible because boost and cut share one impulse and differ only in the
    // sign applied later. No cut here goes below -12 dB, so the floor at -24 does not break the
    // symmetry.
    for (int x = 1; x <= eq::CurvePoints; ++x) ASSERT_EQ(At(cut, x), -At(boost, x)) << k.hz << " Hz, x " << x;
  }
}

TEST_F(Curves, BypassedBandAddsNothingButItsMarkerMoves) {
  SetBand(Music, 0, 3, 6.0, 2.0, 120);
  SetBand(Music, 0, 8, -4.0, 1.0, 4000);
  eq::EqCurveState state = AllActive();
  state.bandActive[2] = false;
  const eq::EqCurves& c = Compute(Music, 0, state);
  // 120 Hz is x 81. The marker shows the stored setting whether or not the band takes part in the
  // curve.
  EXPECT_EQ(c.markers[2], (eq::MarkerPoint{eq::RoundToInt(eq::FreqToX(120)), 6.0f}));
  const std::array<float, eq::CurvePoints> withBypass = c.first;
  // Setting the gain to 0 removes band 3 by another route while band 8 keeps its cut, so the two
  // curves must agree exactly.
  SetBand(Music, 0, 3, 0.0, 2.0, 120);
  const std::array<float, eq::CurvePoints> withoutBand = Compute(Music, 0).first;
  EXPECT_EQ(withBypass, withoutBand);
}

TEST_F(Curves, EqBypassLeavesTheHighPassAlone) {
  SetBand(Mic, 5, 2, 8.0, 1.0, 300);
  SetHighPass(Mic, 5, 150);
  eq::EqCurveState state = AllActive();
  // The factor scales only the bands' part of the curve; the high-pass is added outside it.
  state.factorA = 0.0f;
  const std::array<float, eq::CurvePoints> bypassed = Compute(Mic, 5, state).first;
  SetBand(Mic, 5, 2, 0.0, 1.0, 300);
  const std::array<float, eq::CurvePoints> highPassOnly = Compute(Mic, 5).first;
  EXPECT_EQ(bypassed, highPassOnly);
  // Guards against both curves being flat, which would satisfy the equality above. 150 Hz is x 89,
  // so x 40 lies on the steep line at -800.
  EXPECT_LT(At(highPassOnly, 40), -20.0f);
}

TEST_F(Curves, SumsBelowTheFloorDrawAtMinus24) {
  // Three cuts of 12 dB at the same frequency sum to -36 dB, which the floor lifts to -24.
  for (int b : {2, 3, 4}) SetBand(Music, 1, b, -12.0, 2.0, 1000);
  const eq::EqCurves& c = Compute(Music, 1);
  EXPECT_EQ(At(c.first, 151), -24.0f);
  for (int x = 1; x <= eq::CurvePoints; ++x) ASSERT_GE(At(c.first, x), -24.0f) << x;
  EXPECT_GT(At(c.first, 60), -24.0f);
}

TEST_F(Curves, EffectBlocksAreDrawnApartAndBypassedApart) {
  SetBand(Effect, 6, 2, 9.0, 1.0, 500);   // first block
  SetBand(Effect, 6, 9, -6.0, 2.0, 5000);  // second block
  const eq::EqCurves both = Compute(Effect, 6);
  EXPECT_TRUE(both.hasSecond);
  EXPECT_NEAR(At(both.first, eq::RoundToInt(eq::FreqToX(500))), 9.0f, 0.05f);
  EXPECT_NEAR(At(both.second, eq::RoundToInt(eq::FreqToX(5000))), -6.0f, 0.05f);
  // If the second block's -6 dB cut leaked into the first curve, it would pull this point below 0;
  // the skirt of the 500 Hz boost alone keeps it positive.
  EXPECT_EQ(At(both.first, eq::RoundToInt(eq::FreqToX(5000))) > 0.0f, true);  // only the first band
  // The second block holds nothing but a cut, so a value above 0 would come from the first block's
  // boost.
  for (int x = 1; x <= eq::CurvePoints; ++x) ASSERT_LE(At(both.second, x), 0.0f) << x;

  eq::EqCurveState state = AllActive();
  state.factorB = 0.0f;
  const eq::EqCurves& blockB = Compute(Effect, 6, state);
  EXPECT_EQ(blockB.first, both.first);
  for (float v : blockB.second) ASSERT_EQ(v, 0.0f);
}

TEST_F(Curves, MarkersForNoBandAreParked) {
  SetHighPass(Music, 0, 100);
  const eq::EqCurves music = Compute(Music, 0);
  // Music has ten bands, in markers 0 to 9. The unused band places sit at x -50, left of the
  // chart, and place 15 belongs to the high-pass.
  for (int i = 10; i < 15; ++i) EXPECT_EQ(music.markers[static_cast<std::size_t>(i)], (eq::MarkerPoint{-50, 0.0f})) << i;
  EXPECT_EQ(music.markers[15], (eq::MarkerPoint{75, 0.0f}));
  const eq::EqCurves effect = Compute(Effect, 0);
  // The effect equaliser has no high-pass, so place 15 is parked too.
  for (int i = 10; i < 16; ++i) EXPECT_EQ(effect.markers[static_cast<std::size_t>(i)], (eq::MarkerPoint{-50, 0.0f})) << i;
  const eq::EqCurves mic = Compute(Mic, 0);
  for (int i = 0; i < 15; ++i)
    EXPECT_EQ(mic.markers[static_cast<std::size_t>(i)].x,
              eq::RoundToInt(eq::FreqToX(core::BandDefaultHz[static_cast<std::size_t>(i)]))) << i;
}

TEST_F(Curves, AboveTwentyKilohertzTheMarkerKeepsItsXAndTheFilterStaysAt249) {
  SetBand(Mic, 0, 15, 6.0, 2.0, 30000);
  const eq::EqCurves high = Compute(Mic, 0);
  // 30000 Hz gives x 262, past the last curve point, and the marker is not pulled back to 249.
  EXPECT_EQ(high.markers[14].x, eq::RoundToInt(eq::FreqToX(30000)));
  SetBand(Mic, 0, 15, 6.0, 2.0, 20000);
  const eq::EqCurves at20k = Compute(Mic, 0);
  EXPECT_EQ(at20k.markers[14].x, 249);
  EXPECT_EQ(high.first, at20k.first);
}

// Values no entry produces: every curve value stays finite, the odd band adds 0 dB and the
// other bands are drawn as without it.
TEST_F(Curves, OddStoredValuesDrawTheBandFlat) {
  struct Odd {
    const char* what;
    int gain, q, hz;
  };
  // Gain 200 is +8 dB, so a band that was drawn by mistake would show. 5 Hz gives x -23, 10 Hz
  // gives 0, and 0 or negative Hz reads as 1 Hz, x -75.
  const Odd cases[] = {
      {"Q 0", 200, 0, 1000},          {"negative Q", 200, -30, 1000},   {"0 Hz", 200, 10, 0},
      {"5 Hz (x < 0)", 200, 10, 5},   {"10 Hz (x = 0)", 200, 10, 10},   {"negative Hz", 200, 10, -400},
      {"huge gain", 2000000000, 10, 1000}, {"huge negative gain", -2000000000, 10, 1000},
  };
  SetBand(Mic, 2, 1, 7.0, 1.5, 400);
  SetHighPass(Mic, 2, 120);
  // The baseline has band 2 at its default 0 dB, with a boost and a high-pass around it, so a
  // disturbance of the other parts would show as well as one from the odd band.
  const std::array<float, eq::CurvePoints> others = Compute(Mic, 2).first;
  for (const Odd& o : cases) {
    SetCell(Mic, 2, 3, o.gain);
    SetCell(Mic, 2, 4, o.q);
    SetCell(Mic, 2, 5, o.hz);
    const eq::EqCurves& c = Compute(Mic, 2);
    for (int x = 1; x <= eq::CurvePoints; ++x) ASSERT_TRUE(std::isfinite(At(c.first, x))) << o.what << " x " << x;
    EXPECT_EQ(c.first, others) << o.what;
    // The marker still follows the stored frequency even though the band itself draws flat.
    EXPECT_EQ(c.markers[1].x, eq::RoundToInt(eq::FreqToX(o.hz))) << o.what;
  }
  // A large but finite out-of-range gain is still drawn as a band, and stays finite.
  SetCell(Mic, 2, 3, 600);  // +48 dB
  SetCell(Mic, 2, 4, 10);
  SetCell(Mic, 2, 5, 1000);
  const eq::EqCurves& big = Compute(Mic, 2);
  // There is a floor at -24 but no matching ceiling: the curve may run far above the 12 dB that
  // the normal range allows.
  EXPECT_GT(At(big.first, 151), 40.0f);
  for (float v : big.first) ASSERT_TRUE(std::isfinite(v));
}

TEST_F(Curves, OutOfRangeEqualiserAndModeDoNotReadOutsideTheirBlocks) {
  SetBand(Music, 0, 1, 5.0, 1.0, 100);
  SetBand(Effect, 7, 1, -5.0, 1.0, 100);
  EXPECT_EQ(Compute(9, 0).first, Compute(Music, 0).first);
  EXPECT_EQ(Compute(Music, -3).first, Compute(Music, 0).first);
  EXPECT_EQ(Compute(Effect, 200).first, Compute(Effect, 7).first);
}

// The computation against the model written out plainly with the public pieces: each band's
// impulse, its transform, 20 log10 of the real part per band, summed in long double.
TEST_F(Curves, AgreesWithThePlainSumOfTheBands) {
  const int mode = 3;
  for (int b = 1; b <= 15; ++b)
    SetBand(Mic, mode, b, (b % 3 - 1) * (2.0 + 0.7 * b), 0.2 + 0.9 * b, core::BandDefaultHz[static_cast<std::size_t>(b - 1)] + 11 * b);
  SetHighPass(Mic, mode, 90);
  eq::EqCurveState state = AllActive();
  // Index 4 is band 5, set to +5.5 dB by the loop above, so ignoring the flag would change the
  // curve noticeably.
  state.bandActive[4] = false;
  const eq::EqCurves& c = Compute(Mic, mode, state);

  std::vector<std::vector<eq::Complex>> spectra;
  std::vector<int> signs;
  for (int b = 0; b < 15; ++b) {
    // Undoes the scaling of SetBand: a stored 175 becomes 17.5 - 12 = 5.5 dB. Reading the cells
    // back gives the model the same rounded settings the calculator sees.
    const float gain = static_cast<float>(image.Cell(core::MicGroup, mode, 3 * b)) / 10.0f - 12.0f;
    const float q = static_cast<float>(image.Cell(core::MicGroup, mode, 3 * b + 1)) / 10.0f;
    const int x = eq::RoundToInt(eq::FreqToX(image.Cell(core::MicGroup, mode, 3 * b + 2)));
    std::vector<eq::Complex> impulse(eq::BufferLength), spectrum(eq::BufferLength);
    eq::PeakingImpulse(impulse.data(), x, q, gain);
    eq::Fft(impulse.data(), spectrum.data(), eq::SpectrumLength);
    spectra.push_back(spectrum);
    // Restores the direction that PeakingImpulse drops; without it every cut would be summed as a
    // boost.
    signs.push_back(gain >= 0 ? 1 : -1);
  }
  std::vector<eq::Complex> hpImpulse(eq::BufferLength), hpSpectrum(eq::BufferLength), hpCurve(eq::BufferLength);
  eq::HighPassImpulse(hpImpulse.data());
  eq::Fft(hpImpulse.data(), hpSpectrum.data(), eq::SpectrumLength);
  eq::ShapeHighPassCurve(hpSpectrum.data(), hpCurve.data(), eq::RoundToInt(eq::FreqToX(90)));
  for (int x = 1; x <= eq::CurvePoints; ++x) {
    long double t = 0;
    for (int b = 0; b < 15; ++b)
      if (b != 4) t += 20.0L * signs[static_cast<std::size_t>(b)] * std::log10(std::fabs(static_cast<long double>(spectra[static_cast<std::size_t>(b)][static_cast<std::size_t>(x)].re)));
    // The order matters: the floor limits the bands alone, and the high-pass is added after it, so
    // the total may go below -24.
    if (t < -24) t = -24;
    const long double expected = t + hpCurve[static_cast<std::size_t>(x)].re;
    ASSERT_NEAR(At(c.first, x), static_cast<float>(expected), 2e-4f) << x;
  }
}

// Impulse tails that fall below the smallest normal float are cut to 0 for speed; the drawn
// curves and markers must be the very same as with the tails kept.
class SubnormalTails : public Curves {
 protected:
  // The inherited calculator cuts the tails and the other keeps them, both fed the same image and
  // state. A failing ASSERT ends only this helper; the calling test carries on.
  void ExpectSameAsKept(const char* what) {
    for (int e : {Music, Mic, Effect}) {
      // HighestMode is indexed by group, so the equaliser index has to go through EqGroup first.
      const int highest = core::HighestMode[static_cast<std::size_t>(core::EqGroup[static_cast<std::size_t>(e)])];
      for (int mode = 0; mode <= highest; ++mode) {
        // Taking the state from the stored flags, not from AllActive, brings the bypass cells into
        // the comparison.
        const eq::EqCurveState state = eq::CurveStateFromImage(image, e, mode);
        const eq::EqCurves& cut = calculator.Compute(image, e, mode, state);
        const eq::EqCurves& kept = keeping.Compute(image, e, mode, state);
        ASSERT_EQ(cut.first, kept.first) << what << ", eq " << e << ", mode " << mode;
        ASSERT_EQ(cut.second, kept.second) << what << ", eq " << e << ", mode " << mode;
        ASSERT_EQ(cut.markers, kept.markers) << what << ", eq " << e << ", mode " << mode;
      }
    }
  }
  eq::EqCurveCalculator keeping{eq::ImpulseTails::KeepSubnormal};
};

TEST_F(SubnormalTails, DefaultQsDecayIntoSubnormalsAndTheCurvesStayTheSame) {
  ExpectSameAsKept("defaults");
  // Every band away from 0 dB at the default Q, the high-pass on. Mid bands of small gain ring
  // down past FLT_MIN well within the 257 samples: that is the case the cut is for.
  int subnormalBands = 0;
  for (int e : {Music, Mic, Effect}) {
    for (int mode = 0; mode <= 5; ++mode) {
      for (int b = 1; b <= core::EqBandCount[static_cast<std::size_t>(e)]; ++b) {
        const double gainDb = (b % 2 ? 1 : -1) * (0.5 + 0.7 * b);
        // Adding the mode shifts each frequency a little, so the six modes do not repeat the same
        // impulses.
        const int hz = core::BandDefaultHz[static_cast<std::size_t>(b - 1)] + mode;
        SetBand(e, mode, b, gainDb, 1.0, hz);
        std::vector<eq::Complex> impulse(eq::BufferLength);
        eq::PeakingImpulse(impulse.data(), eq::RoundToInt(eq::FreqToX(hz)), 1.0f, static_cast<float>(gainDb));
        bool subnormal = false;
        for (int n = 0; n < eq::ImpulseLength; ++n)
          subnormal = subnormal || std::fpclassify(impulse[static_cast<std::size_t>(n)].re) == FP_SUBNORMAL;
        subnormalBands += subnormal;
      }
    }
  }
  // Checks the premise: if hardly any impulse reached subnormal values, cutting and keeping would
  // agree without proving anything.
  ASSERT_GT(subnormalBands, 20);
  SetHighPass(Music, 0, 120);
  SetHighPass(Mic, 2, 300);
  ExpectSameAsKept("default Q");
}

TEST_F(SubnormalTails, RandomSettingsDrawTheSameCurves) {
  // A fixed seed makes a failure repeatable with the same standard library; the distributions may
  // give other values with another one.
  std::mt19937 random(521);
  std::uniform_int_distribution<int> gain(0, core::GainMax), q(core::QMin, core::QMax),
      freq(core::FreqMin, core::FreqMax), logFreq(0, 1000), bypass(0, 5);
  for (int round = 0; round < 20; ++round) {
    for (int e : {Music, Mic, Effect}) {
      const int group = core::EqGroup[static_cast<std::size_t>(e)];
      for (int mode = 0; mode <= core::HighestMode[static_cast<std::size_t>(group)]; ++mode) {
        for (int b = 0; b < core::EqBandCount[static_cast<std::size_t>(e)]; ++b) {
          image[core::CellIndex(group, mode, 3 * b)] = gain(random);
          // Low Qs and low frequencies make the longest tails; half the bands draw from there.
          image[core::CellIndex(group, mode, 3 * b + 1)] = b % 2 ? q(random) : 1 + q(random) % 12;
          // The even-numbered indices draw frequencies evenly on a logarithmic scale: 0 gives 20
          // Hz, 500 about 632 Hz and 1000 gives 20000 Hz. An even draw in Hz would rarely land on
          // the low ones.
          image[core::CellIndex(group, mode, 3 * b + 2)] =
              b % 2 ? freq(random) : static_cast<int>(20 * std::pow(1000.0, logFreq(random) / 1000.0));
          // About one band in six is bypassed.
          image[core::CellIndex(group, mode, core::BandBypassOffset[static_cast<std::size_t>(e)] + b)] =
              bypass(random) == 0;
        }
        // Cut-offs run from 20 to 419 Hz, so the off position at 20 can occur too.
        if (e != Effect) SetHighPass(e, mode, freq(random) % 400 + 20);
      }
    }
    ExpectSameAsKept("random");
  }
}

TEST(CurveState, FromStoredFlags) {
  core::ParamImage image;
  // Music mode 2: band 1 flag 1, band 2 flag 2 (both out of the curve), EQ flag 2 (not
  // exactly 1: the equaliser is in).
  image[core::CellIndex(core::MusicGroup, 2, 54)] = 1;
  // Music's band flags start at cell 54, so band 2 is cell 55. Any non-zero band flag tried here
  // takes the band out, unlike the equaliser flag in cell 53.
  image[core::CellIndex(core::MusicGroup, 2, 55)] = 2;
  image[core::CellIndex(core::MusicGroup, 2, 53)] = 2;
  eq::EqCurveState s = eq::CurveStateFromImage(image, Music, 2);
  EXPECT_FALSE(s.bandActive[0]);
  EXPECT_FALSE(s.bandActive[1]);
  for (int b = 2; b < 10; ++b) EXPECT_TRUE(s.bandActive[static_cast<std::size_t>(b)]) << b;
  EXPECT_EQ(s.factorA, 1.0f);
  // Effect mode 5: block A bypassed, block B in, band 7 (B-2) out.
  image[core::CellIndex(core::EffectGroup, 5, 48)] = 1;
  // The effect group's band flags start at cell 50, so index 6, band 7, is cell 56.
  image[core::CellIndex(core::EffectGroup, 5, 56)] = 1;
  s = eq::CurveStateFromImage(image, Effect, 5);
  EXPECT_EQ(s.factorA, 0.0f);
  EXPECT_EQ(s.factorB, 1.0f);
  EXPECT_FALSE(s.bandActive[6]);
  // Band 6 sits right beside the bypassed one, so an offset wrong by one would show here.
  EXPECT_TRUE(s.bandActive[5]);
  image[core::CellIndex(core::MicGroup, 0, 53)] = 1;
  EXPECT_EQ(eq::CurveStateFromImage(image, Mic, 0).factorA, 0.0f);
}

}  // namespace
