// Frequency axis, band and high-pass responses, and the curve computation behind the chart.
#include "eq/Paremetic.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/Catalogue.h"
#include "eq/FFTs.h"

namespace eq {

namespace {

// Turns an equaliser's parameter cells into the dB curves and markers of its chart. Filters are
// designed directly on the logarithmic chart axis: position x doubles as FFT bin x, so spectrum
// bin k is the curve's value at position k without any resampling. Compute reads the cells, runs
// each band's recursion on a unit impulse, transforms the result and sums the bands in dB.
// Equalisers other than number 2 add a high-pass curve, while number 2 splits its bands over two
// curves. Bypass states come in separately as an EqCurveState, which CurveStateFromImage can build
// from the same cells.
constexpr double Pi = std::numbers::pi;

// Filter coefficients of one peaking band, already divided by a0.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

// The gain enters as its absolute value, so the filter is a boost even for a cut, and the caller
// must apply the sign. At the centre the response is a*a: -6 dB gives a = 1.41 and a peak of
// 1.995, that is +6 dB.
Biquad PeakingCoefficients(int x, float q, float gainDb) {
  // The cap keeps QCorrection positive: its top branch reaches zero near 23 kHz, and qc is a
  // divisor below.
  if (XToFreq(x) > 20000.0) x = RoundToInt(FreqToX(20000.0));
  const double qc = QCorrection(XToFreq(x)) * q;
  const double a = std::pow(10.0, std::fabs(static_cast<double>(gainDb)) / 40.0);
  const double w = 2.0 * Pi * x / SpectrumLength;
  const double alpha = std::sin(w) / (2.0 * qc);
  const double cw = -2.0 * std::cos(w);
  const double a0 = 1.0 + alpha / a;
  Biquad c;
  c.b0 = static_cast<float>((1.0 + alpha * a) / a0);
  c.b1 = static_cast<float>(cw / a0);
  c.b2 = static_cast<float>((1.0 - alpha * a) / a0);
  c.a1 = static_cast<float>(cw / a0);
  c.a2 = static_cast<float>((1.0 - alpha / a) / a0);
  return c;
}

// A band has a filter only with a positive Q at a positive x; others are drawn flat.
bool HasFilter(int x, float q) { return q > 0.0f && x > 0; }

// The group indexes the table unchecked, so it must already be a valid one.
int ClampMode(int group, int mode) {
  return std::clamp(mode, 0, core::HighestMode[static_cast<std::size_t>(group)]);
}
int ValidEq(int eq) { return eq >= 0 && eq < core::EqCount ? eq : 0; }

}  // namespace

// 10 Hz lies at x = 0 and lower frequencies at negative x, which HasFilter then rejects. Raising
// the input to at least 1 keeps the logarithm finite for zero and negative values.
double FreqToX(double f) {
  const double v = f > 1.0 ? f : 1.0;  // NaN reads as 1 Hz too
  return AxisSpan * (std::log10(v) - 1.0) / AxisDecades;
}

// Factor on a band's Q, in pieces that do not join smoothly: 40 Hz gives 0.7, 50 to 3000 Hz gives
// 1, 10000 Hz gives about 0.636. The 15000 test must come before the 3000 test, which would
// otherwise catch those frequencies too.
double QCorrection(double f) {
  if (f < 50.0) return 0.8 - (50.0 - f) * 0.01;
  if (f > 15000.0) return (20480.0 - f) * 5.88e-5 + 0.15;
  if (f > 3000.0) return (20480.0 - f) * 5.88e-5 + 0.02;
  return 1.0;
}

double XToFreq(double x) { return std::pow(10.0, x * AxisDecades / AxisSpan + 1.0); }

// NaN gives 0. The clamp comes before the cast because converting a double outside the int range
// is undefined. In the default rounding mode halves go to the even neighbour, so 2.5 gives 2.
int RoundToInt(double v) {
  if (!(v == v)) return 0;
  const double r = std::nearbyint(std::clamp(v, -2147483648.0, 2147483647.0));
  return static_cast<int>(r);
}

void PeakingImpulse(Complex* out, int x, float q, float gainDb) {
  const Biquad c = PeakingCoefficients(x, q, gainDb);
  // Direct form I fed with the unit impulse, zero initial state.
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  for (int n = 0; n < ImpulseLength; ++n) {
    const float xn = n == 0 ? 1.0f : 0.0f;
    const float yn = c.b0 * xn + c.b1 * x1 + c.b2 * x2 - c.a1 * y1 - c.a2 * y2;
    out[n].re = yn;
    x2 = x1;
    x1 = xn;
    y2 = y1;
    y1 = yn;
  }
}

// First-order high-pass with a fixed corner at 20 Hz. The gain equals (1 + pole) / 2, which makes
// the response 0 at bin 0 and 1 at half the spectrum length. ShapeHighPassCurve moves this one
// reference to the wanted position.
void HighPassImpulse(Complex* out) {
  const int c = RoundToInt(FreqToX(20.0));  // 23
  const double k = -0.5 * std::tan(Pi * (static_cast<double>(c) / SpectrumLength - 0.25));
  const double g = 0.5 * k + 0.25;
  const float gain = static_cast<float>(2.0 * g), pole = static_cast<float>(2.0 * k);
  float x1 = 0, y1 = 0;
  for (int n = 0; n < ImpulseLength; ++n) {
    const float xn = n == 0 ? 1.0f : 0.0f;
    const float yn = gain * xn - gain * x1 + pole * y1;
    out[n].re = yn;
    x1 = xn;
    y1 = yn;
  }
}

void ShapeHighPassCurve(const Complex* spectrum, Complex* out, int hpX) {
  const int lim = RoundToInt(FreqToX(21.0));    // 24
  const int shift = RoundToInt(FreqToX(30.0));  // 36
  constexpr int ListLength = SpectrumLength;
  float list[ListLength] = {};
  // Below this limit the list stays all zero and every k exceeds hpX - shift, so the whole curve
  // is 0 dB.
  if (hpX >= lim) {
    for (int k = 1; k <= CurvePoints; ++k) {
      // A zero bin would give -inf; it reads as the smallest normal float instead.
      const float m = std::max(std::fabs(spectrum[k].re), FLT_MIN);
      list[k] = 20.0f * std::log10(m);
    }
  }
  for (int k = 1; k <= CurvePoints; ++k) {
    if (k > hpX - shift) {
      // Past the end of the list the reference has reached 0 dB.
      const long long at = static_cast<long long>(k) - hpX + shift;
      out[k].re = at < ListLength ? list[at] : 0.0f;
    } else {
      out[k].re = -20.0f * static_cast<float>(k);
    }
  }
}

EqCurveState CurveStateFromImage(const core::ParamImage& image, int eq, int mode) {
  eq = ValidEq(eq);
  const std::size_t e = static_cast<std::size_t>(eq);
  const int group = core::EqGroup[e];
  mode = ClampMode(group, mode);
  EqCurveState state;
  for (int i = 0; i < core::EqBandCount[e]; ++i)
    state.bandActive[static_cast<std::size_t>(i)] =
        image.Cell(group, mode, core::BandBypassOffset[e] + i) == 0;
  // Only the value 1 bypasses the whole equaliser, whereas a band above is active only at exactly
  // 0.
  state.factorA = image.Cell(group, mode, core::EqBypassOffset[e]) == 1 ? 0.0f : 1.0f;
  if (eq == 2) state.factorB = image.Cell(group, mode, core::EqBypassOffset[e] + 1) == 1 ? 0.0f : 1.0f;
  return state;
}

// Working storage of one calculator; zero at start, overwritten by every update.
struct EqCurveCalculator::Work {
  // Each band takes the lane of its own index, so an equaliser may not have more bands than lanes.
  static constexpr int Lanes = 16;  // the bands' recursions run side by side

  std::array<int, MaxEqBands> bandX{};
  std::array<float, MaxEqBands> bandGainDb{};
  std::array<int, MaxEqBands> bandSign{};
  std::array<bool, MaxEqBands> flat{};
  std::array<std::array<Complex, BufferLength>, MaxEqBands> bandImpulse{};
  std::array<std::array<Complex, BufferLength>, MaxEqBands> bandSpectrum{};
  std::array<Complex, BufferLength> hpImpulse{}, hpSpectrum{}, hpCurve{};

  alignas(64) float b0[Lanes]{}, b1[Lanes]{}, b2[Lanes]{}, a1[Lanes]{}, a2[Lanes]{};
  alignas(64) float lanes[ImpulseLength][Lanes]{};
  // Per block: products of |r| over the rising and the cutting bands.
  std::array<std::array<double, CurvePoints + 1>, 2> rising{}, cutting{};
};

EqCurveCalculator::EqCurveCalculator() : work_(std::make_unique<Work>()) {}
EqCurveCalculator::~EqCurveCalculator() = default;

// The returned reference points to the calculator's own result, which the next call overwrites.
const EqCurves& EqCurveCalculator::Compute(const core::ParamImage& image, int eq, int mode,
                                           const EqCurveState& state) {
  Work& w = *work_;
  EqCurves& out = result_;
  eq = ValidEq(eq);
  const std::size_t e = static_cast<std::size_t>(eq);
  const int group = core::EqGroup[e];
  mode = ClampMode(group, mode);
  const int bands = core::EqBandCount[e];
  const bool effect = eq == 2;
  const int hpX = effect ? ParkedX
                         : RoundToInt(FreqToX(image.Cell(group, mode, core::HighPassOffset[e])));

  out.eq = eq;
  out.hasSecond = effect;

  // Bands: markers and filter coefficients.
  for (int lane = 0; lane < Work::Lanes; ++lane) {
    // Lanes without a filter pass the impulse through, so no coefficients of an earlier call keep
    // running in them.
    w.b0[lane] = 1.0f;
    w.b1[lane] = w.b2[lane] = w.a1[lane] = w.a2[lane] = 0.0f;
  }
  for (int i = 0; i < bands; ++i) {
    const std::size_t b = static_cast<std::size_t>(i);
    // Each band owns three cells: gain, Q, frequency. A gain cell of 150 means 15.0 - 12 = +3 dB,
    // and a Q cell of 7 means 0.7.
    const double freq = image.Cell(group, mode, 3 * i + 2);
    const float q = static_cast<float>(image.Cell(group, mode, 3 * i + 1)) / 10.0f;
    w.bandX[b] = RoundToInt(FreqToX(freq));
    w.bandGainDb[b] = static_cast<float>(image.Cell(group, mode, 3 * i)) / 10.0f - 12.0f;
    w.bandSign[b] = w.bandGainDb[b] >= 0.0f ? 1 : -1;
    out.markers[b] = MarkerPoint{w.bandX[b], w.bandGainDb[b]};
    w.flat[b] = !HasFilter(w.bandX[b], q);
    if (!w.flat[b]) {
      const Biquad c = PeakingCoefficients(w.bandX[b], q, w.bandGainDb[b]);
      w.b0[i] = c.b0;
      w.b1[i] = c.b1;
      w.b2[i] = c.b2;
      w.a1[i] = c.a1;
      w.a2[i] = c.a2;
    }
  }
  for (int i = bands; i < MaxEqBands; ++i) out.markers[static_cast<std::size_t>(i)] = {ParkedX, 0.0f};
  out.markers[HighPassMarker] = MarkerPoint{hpX, 0.0f};

  // The impulse responses of all bands at once, the same arithmetic as PeakingImpulse.
  {
    alignas(64) float y1[Work::Lanes]{}, y2[Work::Lanes]{};
    for (int n = 0; n < ImpulseLength; ++n) {
      // With a unit impulse as input, the feed-forward part is just b0, b1, b2 in the first three
      // samples and nothing afterwards.
      const float* bx = n == 0 ? w.b0 : n == 1 ? w.b1 : n == 2 ? w.b2 : nullptr;
      float* row = w.lanes[n];
      for (int lane = 0; lane < Work::Lanes; ++lane) {
        const float yn = (bx ? bx[lane] : 0.0f) - w.a1[lane] * y1[lane] - w.a2[lane] * y2[lane];
        row[lane] = yn;
        y2[lane] = y1[lane];
        y1[lane] = yn;
      }
    }
  }
  for (int i = 0; i < bands; ++i) {
    const std::size_t b = static_cast<std::size_t>(i);
    // A flat band's spectrum still holds older values, so later readers must test flat first.
    if (w.flat[b]) continue;
    Complex* impulse = w.bandImpulse[b].data();
    for (int n = 0; n < ImpulseLength; ++n) impulse[n].re = w.lanes[n][i];
    Complex* spectrum = w.bandSpectrum[b].data();
    Fft(impulse, spectrum, SpectrumLength);
    // Bin 0 must not be zero because bin 1 may copy it; going upwards, a run of zeros repeats the
    // last non-zero value.
    if (spectrum[0].re == 0.0f) spectrum[0].re = 1.0f;
    // A zero bin takes the value of the bin below it, so the logarithm stays finite.
    bool finite = true;
    for (int x = 1; x <= CurvePoints; ++x) {
      if (spectrum[x].re == 0.0f) spectrum[x].re = spectrum[x - 1].re;
      finite = finite && std::isfinite(spectrum[x].re);
    }
    // A band with an infinite or NaN bin drops out of the sum but keeps its marker.
    if (!finite) w.flat[b] = true;
  }

  if (!effect) {
    HighPassImpulse(w.hpImpulse.data());
    Fft(w.hpImpulse.data(), w.hpSpectrum.data(), SpectrumLength);
    ShapeHighPassCurve(w.hpSpectrum.data(), w.hpCurve.data(), hpX);
  }

  // Sum of the bands in dB: 20 log10 of the product of the rising bands' |r| over the
  // product of the cutting bands' |r|, one logarithm per point instead of one per band.
  const int blocks = effect ? 2 : 1;
  // For the two-curve equaliser the first half of the bands forms the first curve; ten bands would
  // split into 0-4 and 5-9.
  const int perBlock = effect ? bands / 2 : bands;
  for (int blk = 0; blk < blocks; ++blk) {
    auto& rise = w.rising[static_cast<std::size_t>(blk)];
    auto& cut = w.cutting[static_cast<std::size_t>(blk)];
    std::fill(rise.begin(), rise.end(), 1.0);
    std::fill(cut.begin(), cut.end(), 1.0);
    for (int i = blk * perBlock; i < (blk + 1) * perBlock; ++i) {
      const std::size_t b = static_cast<std::size_t>(i);
      if (w.flat[b] || !state.bandActive[b]) continue;
      const Complex* spectrum = w.bandSpectrum[b].data();
      // Cuts were designed as boosts, so their magnitudes go into the divisor: 1 / 1.995 gives -6
      // dB.
      double* p = w.bandSign[b] > 0 ? rise.data() : cut.data();
      for (int x = 1; x <= CurvePoints; ++x) p[x] *= std::fabs(static_cast<double>(spectrum[x].re));
    }
    float* curve = blk == 0 ? out.first.data() : out.second.data();
    const float factor = blk == 0 ? state.factorA : state.factorB;
    for (int x = 1; x <= CurvePoints; ++x) {
      const double ratio = rise[x] / cut[x];
      double t;
      // A product of many floats can leave the double range although each factor is finite and
      // non-zero; the separate logarithms stay finite.
      if (rise[x] > 1e-300 && rise[x] < 1e300 && cut[x] > 1e-300 && cut[x] < 1e300 &&
          ratio > 1e-300 && ratio < 1e300) {
        t = 20.0 * std::log10(ratio);
      } else {
        // Extreme values: sum the bands' logarithms one by one.
        t = 0.0;
        for (int i = blk * perBlock; i < (blk + 1) * perBlock; ++i) {
          const std::size_t b = static_cast<std::size_t>(i);
          if (w.flat[b] || !state.bandActive[b]) continue;
          t += 20.0 * w.bandSign[b] * std::log10(std::fabs(static_cast<double>(w.bandSpectrum[b][static_cast<std::size_t>(x)].re)));
        }
      }
      float total = static_cast<float>(t);
      // The floor applies to the band sum alone, before the bypass factor, so the high-pass added
      // below can still take the curve under it, and remains when the factor is 0.
      if (total < CurveFloorDb) total = CurveFloorDb;
      float y = factor * total;
      if (!effect) y += w.hpCurve[static_cast<std::size_t>(x)].re;
      curve[x - 1] = y;
    }
  }
  // Clears what an earlier two-curve call may have left in the reused result.
  if (!effect) std::fill(out.second.begin(), out.second.end(), 0.0f);
  return out;
}

}  // namespace eq
