// The equaliser response model: the logarithmic frequency axis of the chart, the band and
// high-pass impulse responses, and the computation of the curves and markers the chart draws.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "core/ParamImage.h"
#include "eq/Complex.h"

namespace eq {

// The axis: 256 x units span AxisDecades decades, x = 0 at 10 Hz.
inline constexpr double AxisDecades = 3.39897000433602;
inline constexpr double AxisSpan = 256.0;

inline constexpr int SpectrumLength = 512;  // transform length
inline constexpr int ImpulseLength = SpectrumLength / 2 + 1;  // 257 samples
inline constexpr int CurvePoints = SpectrumLength / 2;        // x = 1..256
inline constexpr int BufferLength = 1025;   // working arrays; only the first 512 take part
inline constexpr float CurveFloorDb = -24.0f;
inline constexpr int ParkedX = -50;         // markers that stand for no band
inline constexpr int MaxEqBands = 15;
inline constexpr int MarkerCount = 16;      // bands 1..15, then the high-pass
inline constexpr int HighPassMarker = 15;

// x of a frequency in Hz; frequencies below 1 Hz are taken as 1 Hz.
double FreqToX(double f);
double XToFreq(double x);
// Nearest integer, halves to the even neighbour.
int RoundToInt(double v);

// Factor applied to a band's Q by its centre frequency in Hz (it widens low and high bands).
double QCorrection(double f);

// Peaking band centred at chart x (used as the bin of a 512-point transform): fills
// out[0..256].re with its impulse response and writes nothing else. Only |gainDb| is used.
void PeakingImpulse(Complex* out, int x, float q, float gainDb);
// The fixed first-order high-pass with its cut-off at x = 23 (20 Hz): out[0..256].re.
void HighPassImpulse(Complex* out);
// out[1..256].re = the high-pass curve in dB for cut-off hpX, from the reference spectrum.
void ShapeHighPassCurve(const Complex* spectrum, Complex* out, int hpX);

struct MarkerPoint {
  int x = 0;
  float y = 0.0f;
  bool operator==(const MarkerPoint&) const = default;
};

// What the chart draws for one equaliser. first/second hold y for x = 1..256 (index x - 1).
struct EqCurves {
  int eq = 0;
  std::array<float, CurvePoints> first{};   // summed response, or the first effect block
  std::array<float, CurvePoints> second{};  // second effect block; unused otherwise
  bool hasSecond = false;                   // only the effect equaliser has two curves
  std::array<MarkerPoint, MarkerCount> markers{};
};

// The inputs the window keeps of its own: which bands take part and the bypass factors
// (1 while the equaliser or effect block is in, 0 while bypassed).
struct EqCurveState {
  std::array<bool, MaxEqBands> bandActive{};
  float factorA = 1.0f;
  float factorB = 1.0f;
};

// The state as the window derives it from stored flags: a band takes part while its bypass
// flag is 0, and an equaliser (block) counts as bypassed while its flag is exactly 1.
EqCurveState CurveStateFromImage(const core::ParamImage& image, int eq, int mode);

// Computes curves and markers from the image, as UpdateEqCurves draws them. Holds the working
// arrays, allocated once with the object, so repeated updates allocate nothing.
//
// Stored values no entry can produce (from the processor or a file) are drawn in a defined way:
// - a band with Q of 0 or less, or at x of 0 or less (10 Hz or lower), has no defined filter;
//   it adds 0 dB, as a band at 0 dB does, and its marker stays at its frequency and gain;
// - a band whose impulse response is not finite or beyond 1e30 (gains far outside -12..+12 dB
//   can overflow single precision) adds 0 dB as well, so the sum stays finite;
// - a frequency above 20 kHz is filtered at x = 249, its marker stays at its own x;
// - eq outside 0..2 is taken as 0 and a mode outside the group's modes as its nearest mode.
//
// Band impulse responses decay towards zero; the samples of a tail that fall below the smallest
// normal float are set to 0 (and so is the rest of that tail), since arithmetic on subnormal
// numbers is many times slower on common processors, and values that small do not move any
// drawn point. KeepSubnormal runs the recursion unchanged, to compare against.
enum class ImpulseTails { StopBelowNormal, KeepSubnormal };

class EqCurveCalculator {
 public:
  explicit EqCurveCalculator(ImpulseTails tails = ImpulseTails::StopBelowNormal);
  ~EqCurveCalculator();
  EqCurveCalculator(const EqCurveCalculator&) = delete;
  EqCurveCalculator& operator=(const EqCurveCalculator&) = delete;

  // The result stays valid until the next call.
  const EqCurves& Compute(const core::ParamImage& image, int eq, int mode,
                          const EqCurveState& state);

 private:
  struct Work;
  std::unique_ptr<Work> work_;
  ImpulseTails tails_;
  EqCurves result_;
};

}  // namespace eq
