// Frequency axis, band and high-pass responses, and the curve computation behind the chart.
#include "eq/EqResponse.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/Catalogue.h"
#include "eq/Fft.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define AEC_EQ_SSE 1
#endif

namespace eq {

namespace {

constexpr double Pi = std::numbers::pi;
constexpr double Ln10 = std::numbers::ln10;

// Filter coefficients of one peaking band, already divided by a0.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
};

Biquad PeakingCoefficients(int x, float q, float gainDb) {
  double f = XToFreq(x);
  if (f > 20000.0) {
    x = RoundToInt(FreqToX(20000.0));
    f = XToFreq(x);
  }
  const double qc = QCorrection(f) * q;
  const double a = std::exp(Ln10 * std::fabs(static_cast<double>(gainDb)) / 40.0);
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

int ClampMode(int group, int mode) {
  return std::clamp(mode, 0, core::HighestMode[static_cast<std::size_t>(group)]);
}
int ValidEq(int eq) { return eq >= 0 && eq < core::EqCount ? eq : 0; }

}  // namespace

double FreqToX(double f) {
  const double v = f > 1.0 ? f : 1.0;  // NaN reads as 1 Hz too
  return AxisSpan * (std::log10(v) - 1.0) / AxisDecades;
}

double QCorrection(double f) {
  if (f < 50.0) return 0.8 - (50.0 - f) * 0.01;
  if (f > 15000.0) return (20480.0 - f) * 5.88e-5 + 0.15;
  if (f > 3000.0) return (20480.0 - f) * 5.88e-5 + 0.02;
  return 1.0;
}

double XToFreq(double x) { return std::exp(Ln10 * (x * AxisDecades / AxisSpan + 1.0)); }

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

namespace {

constexpr int HighPassListLength = SpectrumLength;

// The reference response in dB, list[1..256]; the rest of the list stays as it is (0).
void HighPassList(const Complex* spectrum, float* list) {
  for (int k = 1; k <= CurvePoints; ++k) {
    // A zero bin would give -inf; it reads as the smallest normal float instead.
    const float m = std::max(std::fabs(spectrum[k].re), FLT_MIN);
    list[k] = 20.0f * std::log10(m);
  }
}

// Slides the list so that its point at x = 36 lands on the cut-off hpX; below hpX - 36 the
// curve is -20 x k dB. Past the end of the list the reference has reached 0 dB.
void SlideHighPassList(const float* list, Complex* out, int hpX) {
  const int shift = RoundToInt(FreqToX(30.0));  // 36
  for (int k = 1; k <= CurvePoints; ++k) {
    if (k > hpX - shift) {
      const long long at = static_cast<long long>(k) - hpX + shift;
      out[k].re = at < HighPassListLength ? list[at] : 0.0f;
    } else {
      out[k].re = -20.0f * static_cast<float>(k);
    }
  }
}

// Below this cut-off (21 Hz, x = 24) the high-pass is off and its curve flat.
int HighPassLimit() { return RoundToInt(FreqToX(21.0)); }

// log10 of a positive normal float, within a few ulps; unlike the library call, a loop of it
// vectorises. v = m 2^e with m in [sqrt(1/2), sqrt(2)) taken straight from the bits (offset
// by the bits of sqrt(1/2), so that no comparison is needed), ln m from the atanh series.
inline float Log10Positive(float v) {
  constexpr std::int32_t Offset = 0x3F3504F3;  // sqrt(1/2)
  const std::int32_t ix = std::bit_cast<std::int32_t>(v) - Offset;
  const int e = ix >> 23;
  const float m = std::bit_cast<float>(static_cast<std::int32_t>((ix & 0x007FFFFF) + Offset));
  const float s = (m - 1.0f) / (m + 1.0f), s2 = s * s;
  const float series = 1.0f + s2 * (1.0f / 3 + s2 * (1.0f / 5 + s2 * (1.0f / 7 + s2 * (1.0f / 9))));
  return 2.0f * s * series * static_cast<float>(std::numbers::log10e) +
         static_cast<float>(e) * 0.30102999566f;
}

}  // namespace

void ShapeHighPassCurve(const Complex* spectrum, Complex* out, int hpX) {
  float list[HighPassListLength] = {};
  if (hpX >= HighPassLimit()) HighPassList(spectrum, list);
  SlideHighPassList(list, out, hpX);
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
  state.factorA = image.Cell(group, mode, core::EqBypassOffset[e]) == 1 ? 0.0f : 1.0f;
  if (eq == 2) state.factorB = image.Cell(group, mode, core::EqBypassOffset[e] + 1) == 1 ? 0.0f : 1.0f;
  return state;
}

// Working storage of one calculator; zero at start, overwritten by every update.
struct EqCurveCalculator::Work {
  static constexpr int Lanes = 16;  // the bands' recursions run side by side

  std::array<int, MaxEqBands> bandX{};
  std::array<float, MaxEqBands> bandGainDb{};
  std::array<int, MaxEqBands> bandSign{};
  std::array<bool, MaxEqBands> flat{};
  std::array<bool, MaxEqBands> unit{};  // at 0 dB: the unit impulse
  // One transform buffer pair serves every pair of bands in turn, so that the working set stays
  // in the first-level cache; of each band's spectrum only the real parts of bins 0..256 are kept.
  std::array<Complex, BufferLength> impulse{}, spectrum{};
  alignas(16) float impulseRows[MaxEqBands + 1][ImpulseLength + 3]{};  // band, sample
  alignas(16) float zeroRow[ImpulseLength + 3]{};
  alignas(16) float bandRe[MaxEqBands + 1][CurvePoints + 4]{};         // band, bin
  std::array<Complex, BufferLength> hpImpulse{}, hpSpectrum{}, hpCurve{};
  // The high-pass reference has no inputs: its dB list is made once, with the calculator.
  std::array<float, HighPassListLength> hpList{}, flatList{};

  alignas(64) float b0[Lanes]{}, b1[Lanes]{}, b2[Lanes]{}, a1[Lanes]{}, a2[Lanes]{};
  alignas(64) float lanes[ImpulseLength + 3][Lanes]{};  // rows past 256 stay 0
  // Per block: products of |r| over the rising and the cutting bands.
  std::array<std::array<float, CurvePoints + 1>, 2> rising{}, cutting{};
  std::array<float, CurvePoints + 1> sum{}, argRise{}, argCut{};

  Work() {
    HighPassImpulse(hpImpulse.data());
    Fft(hpImpulse.data(), hpSpectrum.data(), SpectrumLength);
    HighPassList(hpSpectrum.data(), hpList.data());
  }
};

namespace {

// The impulse responses of all lanes at once: the recursion of PeakingImpulse, fed with the
// unit impulse, one row per sample. Past the first three samples the inputs are 0 and a sample
// is (-a1) y1 - a2 y2, which is the same number as 0 - a1 y1 - a2 y2 with one operation less
// on the chain from one sample to the next. With stopTails the SSE path relies on the caller's
// flush-to-zero mode (FlushSubnormals); the portable path sets a sample whose magnitude is
// below FLT_MIN to 0 itself (NaN is kept).
void RunRecursions(const float* __restrict b0, const float* __restrict b1, const float* __restrict b2,
                   const float* __restrict a1, const float* __restrict a2, float (*__restrict rows)[16],
                   bool stopTails) {
  const float* bx[3] = {b0, b1, b2};
#ifdef AEC_EQ_SSE
  (void)stopTails;
  // Four lanes per register.
  __m128 y1[4], y2[4], c1[4], c2[4];
  for (int v = 0; v < 4; ++v) {
    y1[v] = y2[v] = _mm_setzero_ps();
    c1[v] = _mm_loadu_ps(a1 + 4 * v);
    c2[v] = _mm_loadu_ps(a2 + 4 * v);
  }
  for (int n = 0; n < 3; ++n) {
    for (int v = 0; v < 4; ++v) {
      const __m128 in = _mm_loadu_ps(bx[n] + 4 * v);
      const __m128 yn = _mm_sub_ps(_mm_sub_ps(in, _mm_mul_ps(c1[v], y1[v])), _mm_mul_ps(c2[v], y2[v]));
      _mm_storeu_ps(&rows[n][4 * v], yn);
      y2[v] = y1[v];
      y1[v] = yn;
    }
  }
  const __m128 sign = _mm_set1_ps(-0.0f);
  for (int v = 0; v < 4; ++v) c1[v] = _mm_xor_ps(c1[v], sign);
  for (int n = 3; n < ImpulseLength; ++n) {
    for (int v = 0; v < 4; ++v) {
      const __m128 yn = _mm_sub_ps(_mm_mul_ps(c1[v], y1[v]), _mm_mul_ps(c2[v], y2[v]));
      _mm_storeu_ps(&rows[n][4 * v], yn);
      y2[v] = y1[v];
      y1[v] = yn;
    }
  }
#else
  constexpr int L = 16;
  float y1[L]{}, y2[L]{};
  for (int n = 0; n < ImpulseLength; ++n) {
    for (int l = 0; l < L; ++l) {
      float yn = (n < 3 ? bx[n][l] : 0.0f) - a1[l] * y1[l] - a2[l] * y2[l];
      if (stopTails && n >= 3 && std::fabs(yn) < FLT_MIN) yn = 0.0f;
      rows[n][l] = yn;
      y2[l] = y1[l];
      y1[l] = yn;
    }
  }
#endif
}

// Flush-to-zero and denormals-are-zero for the SSE unit while it lives (when on): results that
// would be subnormal are 0, and so are subnormal operands.
class FlushSubnormals {
 public:
  explicit FlushSubnormals(bool on) {
#ifdef AEC_EQ_SSE
    saved_ = _mm_getcsr();
    if (on) _mm_setcsr(saved_ | 0x8040u);  // FTZ (bit 15) and DAZ (bit 6)
#else
    (void)on;
#endif
  }
  ~FlushSubnormals() {
#ifdef AEC_EQ_SSE
    _mm_setcsr(saved_);
#endif
  }
  FlushSubnormals(const FlushSubnormals&) = delete;
  FlushSubnormals& operator=(const FlushSubnormals&) = delete;

 private:
  unsigned saved_ = 0;
};

// Turns rows[sample][lane] into out[lane][sample] for samples 0..256.
void RowsToBands(const float (*rows)[16], float (*out)[ImpulseLength + 3]) {
  int n = 0;
#ifdef AEC_EQ_SSE
  for (; n + 4 <= ImpulseLength; n += 4) {
    for (int l = 0; l < 16; l += 4) {
      __m128 r0 = _mm_load_ps(&rows[n][l]), r1 = _mm_load_ps(&rows[n + 1][l]);
      __m128 r2 = _mm_load_ps(&rows[n + 2][l]), r3 = _mm_load_ps(&rows[n + 3][l]);
      _MM_TRANSPOSE4_PS(r0, r1, r2, r3);
      _mm_storeu_ps(&out[l][n], r0);
      _mm_storeu_ps(&out[l + 1][n], r1);
      _mm_storeu_ps(&out[l + 2][n], r2);
      _mm_storeu_ps(&out[l + 3][n], r3);
    }
  }
#endif
  for (; n < ImpulseLength; ++n)
    for (int l = 0; l < 16; ++l) out[l][n] = rows[n][l];
}

// Two real sequences in one transform: samples of band a in the real parts, of band b in the
// imaginary parts (0..256; the rest of the buffer stays 0).
void ToPair(const float* __restrict a, const float* __restrict b, Complex* __restrict out) {
  int n = 0;
#ifdef AEC_EQ_SSE
  for (; n + 4 <= ImpulseLength; n += 4) {
    const __m128 va = _mm_loadu_ps(a + n), vb = _mm_loadu_ps(b + n);
    _mm_storeu_ps(&out[n].re, _mm_unpacklo_ps(va, vb));
    _mm_storeu_ps(&out[n + 2].re, _mm_unpackhi_ps(va, vb));
  }
#endif
  for (; n < ImpulseLength; ++n) out[n] = Complex{a[n], b[n]};
}

// Separates the pair: for real a and b with z = a + i b, Re A[k] = (Re Z[k] + Re Z[N - k]) / 2
// and Re B[k] = (Im Z[k] + Im Z[N - k]) / 2; bins 0..256.
void SplitPair(const Complex* __restrict z, float* __restrict a, float* __restrict b) {
  a[0] = z[0].re;
  b[0] = z[0].im;
  int k = 1;
#ifdef AEC_EQ_SSE
  // Four bins at a time: z[k..k+3] against z[N-k..N-k-3], taken in pairs and turned around.
  const __m128 half = _mm_set1_ps(0.5f);
  for (; k + 4 <= CurvePoints + 1; k += 4) {
    const __m128 lo = _mm_loadu_ps(&z[k].re), hi = _mm_loadu_ps(&z[k + 2].re);
    const __m128 r1 = _mm_loadu_ps(&z[SpectrumLength - k - 1].re);
    const __m128 r2 = _mm_loadu_ps(&z[SpectrumLength - k - 3].re);
    const __m128 s1 = _mm_mul_ps(half, _mm_add_ps(lo, _mm_shuffle_ps(r1, r1, _MM_SHUFFLE(1, 0, 3, 2))));
    const __m128 s2 = _mm_mul_ps(half, _mm_add_ps(hi, _mm_shuffle_ps(r2, r2, _MM_SHUFFLE(1, 0, 3, 2))));
    _mm_storeu_ps(a + k, _mm_shuffle_ps(s1, s2, _MM_SHUFFLE(2, 0, 2, 0)));
    _mm_storeu_ps(b + k, _mm_shuffle_ps(s1, s2, _MM_SHUFFLE(3, 1, 3, 1)));
  }
#endif
  for (; k <= CurvePoints; ++k) {
    a[k] = 0.5f * (z[k].re + z[SpectrumLength - k].re);
    b[k] = 0.5f * (z[k].im + z[SpectrumLength - k].im);
  }
}

// The real parts of bins 0..256.
void RealParts(const Complex* __restrict spectrum, float* __restrict out) {
  for (int k = 0; k <= CurvePoints; ++k) out[k] = spectrum[k].re;
}

// A band whose impulse response is not finite, or so large that its transform could overflow
// (and so spoil the band sharing its transform), has no usable response.
bool UsableImpulse(const float* h) {
  std::uint32_t bad = 0;
  for (int n = 0; n < ImpulseLength; ++n) bad |= std::fabs(h[n]) <= 1e30f ? 0u : 1u;  // NaN too
  return bad == 0;
}

// Replaces every zero bin by the bin below it (bin 0 by 1) and tells whether all of bins
// 0..256 are finite.
bool FixSpectrum(float* re) {
  if (re[0] == 0.0f) re[0] = 1.0f;
  // On the bits: a zero has no bits but the sign, inf and NaN have every exponent bit.
  std::uint32_t zero = 0, notFinite = 0;
  for (int x = 1; x <= CurvePoints; ++x) {
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(re[x]);
    zero |= (bits & 0x7FFFFFFFu) == 0 ? 1u : 0u;
    notFinite |= (bits & 0x7F800000u) == 0x7F800000u ? 1u : 0u;
  }
  const bool finite = notFinite == 0;
  if (zero)
    for (int x = 1; x <= CurvePoints; ++x)
      if (re[x] == 0.0f) re[x] = re[x - 1];
  return finite && std::fabs(re[0]) <= FLT_MAX;
}

}  // namespace

EqCurveCalculator::EqCurveCalculator(ImpulseTails tails) : work_(std::make_unique<Work>()), tails_(tails) {}
EqCurveCalculator::~EqCurveCalculator() = default;

const EqCurves& EqCurveCalculator::Compute(const core::ParamImage& image, int eq, int mode,
                                           const EqCurveState& state) {
  const FlushSubnormals flush(tails_ == ImpulseTails::StopBelowNormal);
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

  // Bands: markers and filter coefficients. Lanes without a filter run the unit impulse.
  for (int lane = 0; lane < Work::Lanes; ++lane) {
    w.b0[lane] = 1.0f;
    w.b1[lane] = w.b2[lane] = w.a1[lane] = w.a2[lane] = 0.0f;
  }
  for (int i = 0; i < bands; ++i) {
    const std::size_t b = static_cast<std::size_t>(i);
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

  // Impulse responses (real parts of samples 0..256; the rest of each buffer stays 0), their
  // transforms, and the bands whose response is not finite drop out.
  RunRecursions(w.b0, w.b1, w.b2, w.a1, w.a2, w.lanes, tails_ == ImpulseTails::StopBelowNormal);
  RowsToBands(w.lanes, w.impulseRows);
  for (int i = 0; i < bands; ++i) {
    if (w.flat[static_cast<std::size_t>(i)] || UsableImpulse(w.impulseRows[i])) continue;
    w.flat[static_cast<std::size_t>(i)] = true;
    std::fill(std::begin(w.impulseRows[i]), std::end(w.impulseRows[i]), 0.0f);
    w.impulseRows[i][0] = 1.0f;
  }
  // A band at 0 dB has the unit impulse as its response, so it adds exactly 0 dB and needs no
  // transform; neither does a band left out of the curve. The others share transforms two by
  // two (a lone last one has its own).
  int pending[MaxEqBands];
  int count = 0;
  for (int i = 0; i < bands; ++i) {
    const std::size_t b = static_cast<std::size_t>(i);
    w.unit[b] = w.bandGainDb[b] == 0.0f;
    if (!w.flat[b] && !w.unit[b] && state.bandActive[b]) pending[count++] = i;
  }
  for (int j = 0; j + 1 < count; j += 2) {
    const int a = pending[j], b = pending[j + 1];
    ToPair(w.impulseRows[a], w.impulseRows[b], w.impulse.data());
    Fft(w.impulse.data(), w.spectrum.data(), SpectrumLength);
    SplitPair(w.spectrum.data(), w.bandRe[a], w.bandRe[b]);
  }
  if (count % 2 == 1) {
    const int a = pending[count - 1];
    ToPair(w.impulseRows[a], w.zeroRow, w.impulse.data());
    Fft(w.impulse.data(), w.spectrum.data(), SpectrumLength);
    RealParts(w.spectrum.data(), w.bandRe[a]);
  }
  for (int j = 0; j < count; ++j)
    if (!FixSpectrum(w.bandRe[pending[j]])) w.flat[static_cast<std::size_t>(pending[j])] = true;

  if (!effect)
    SlideHighPassList(hpX >= HighPassLimit() ? w.hpList.data() : w.flatList.data(), w.hpCurve.data(), hpX);

  // Sum of the bands in dB: 20 log10 of the product of the rising bands' |r| over the
  // product of the cutting bands' |r|, one logarithm per point instead of one per band.
  const int blocks = effect ? 2 : 1;
  const int perBlock = effect ? bands / 2 : bands;
  for (int blk = 0; blk < blocks; ++blk) {
    auto& rise = w.rising[static_cast<std::size_t>(blk)];
    auto& cut = w.cutting[static_cast<std::size_t>(blk)];
    std::fill(rise.begin(), rise.end(), 1.0f);
    std::fill(cut.begin(), cut.end(), 1.0f);
    const int first = blk * perBlock, last = (blk + 1) * perBlock;
    for (int i = first; i < last; ++i) {
      const std::size_t b = static_cast<std::size_t>(i);
      if (w.flat[b] || w.unit[b] || !state.bandActive[b]) continue;
      const float* re = w.bandRe[i];
      float* p = w.bandSign[b] > 0 ? rise.data() : cut.data();
      for (int x = 1; x <= CurvePoints; ++x) p[x] *= std::fabs(re[x]);
    }
    // Products are kept within 1e+-30 (+-600 dB); beyond, the bands' logarithms are summed one
    // by one.
    // The difference of two logarithms keeps a cut the exact mirror image of the same boost.
    const auto inRange = [](float r, float c) {
      return (r > 1e-30f) & (r < 1e30f) & (c > 1e-30f) & (c < 1e30f);
    };
    int extreme = 0;
    for (int x = 1; x <= CurvePoints; ++x) {
      const float r = rise[x], c = cut[x];
      const bool ok = inRange(r, c);
      extreme |= ok ? 0 : 1;
      w.argRise[x] = ok ? r : 1.0f;
      w.argCut[x] = ok ? c : 1.0f;
    }
    for (int x = 1; x <= CurvePoints; ++x) w.sum[x] = 20.0f * (Log10Positive(w.argRise[x]) - Log10Positive(w.argCut[x]));
    if (extreme) {
      for (int x = 1; x <= CurvePoints; ++x) {
        if (inRange(rise[x], cut[x])) continue;
        double t = 0.0;
        for (int i = first; i < last; ++i) {
          const std::size_t b = static_cast<std::size_t>(i);
          if (w.flat[b] || w.unit[b] || !state.bandActive[b]) continue;
          t += 20.0 * w.bandSign[b] * std::log10(std::fabs(static_cast<double>(w.bandRe[i][x])));
        }
        w.sum[x] = static_cast<float>(t);
      }
    }
    float* curve = blk == 0 ? out.first.data() : out.second.data();
    const float factor = blk == 0 ? state.factorA : state.factorB;
    for (int x = 1; x <= CurvePoints; ++x) {
      float total = w.sum[x];
      if (total < CurveFloorDb) total = CurveFloorDb;
      float y = factor * total;
      if (!effect) y += w.hpCurve[static_cast<std::size_t>(x)].re;
      curve[x - 1] = y;
    }
  }
  if (!effect) std::fill(out.second.begin(), out.second.end(), 0.0f);
  return out;
}

}  // namespace eq
