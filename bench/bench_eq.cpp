// Equaliser maths cost: our 512-point FFT against FFTW's, and one full curve update of the
// 15-band microphone equaliser with the high-pass on, as a multiple of one FFTW transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Figures.h"
#include "core/Catalogue.h"
#include "eq/EqResponse.h"
#include "eq/Fft.h"

#ifdef AEC_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

constexpr int N = 512;

std::vector<eq::Complex> Signal() {
  std::vector<eq::Complex> v(N);
  for (int i = 0; i < N; ++i)
    v[static_cast<std::size_t>(i)] = eq::ComplexMake(std::sin(0.37f * i) + 0.25f * std::cos(1.9f * i),
                                                     std::cos(0.11f * i) - 0.5f);
  return v;
}

void BM_Fft512(benchmark::State& state) {
  const std::vector<eq::Complex> in = Signal();
  std::vector<eq::Complex> out(N);
  for (auto _ : state) {
    eq::Fft(in.data(), out.data(), N);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fft512);

// Every band of the microphone equaliser away from 0 dB, with its own frequency and Q, and
// the high-pass at 120 Hz, so that no part of the update is skipped.
constexpr int MicMode = 2;
core::ParamImage Microphone15() {
  core::ParamImage image;
  for (int b = 0; b < 15; ++b) {
    image[core::CellIndex(core::MicGroup, MicMode, 3 * b)] = 120 + ((b % 2) ? -1 : 1) * (15 + 7 * b);
    image[core::CellIndex(core::MicGroup, MicMode, 3 * b + 1)] = 5 + 9 * b;
    image[core::CellIndex(core::MicGroup, MicMode, 3 * b + 2)] = core::BandDefaultHz[static_cast<std::size_t>(b)] + 7;
  }
  image[core::CellIndex(core::MicGroup, MicMode, core::HighPassOffset[1])] = 120;
  return image;
}

void BM_EqCurves15(benchmark::State& state) {
  const core::ParamImage image = Microphone15();
  const eq::EqCurveState curveState = eq::CurveStateFromImage(image, 1, MicMode);
  eq::EqCurveCalculator calculator;
  for (auto _ : state) {
    const eq::EqCurves& curves = calculator.Compute(image, 1, MicMode, curveState);
    benchmark::DoNotOptimize(&curves);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_EqCurves15);

#ifdef AEC_HAVE_FFTW
// FFTW's single-precision complex transform of the same size, planned once with FFTW_MEASURE.
struct Fftw512 {
  fftwf_complex* in = fftwf_alloc_complex(N);
  fftwf_complex* out = fftwf_alloc_complex(N);
  fftwf_plan plan = fftwf_plan_dft_1d(N, in, out, FFTW_FORWARD, FFTW_MEASURE);
  Fftw512() {
    const std::vector<eq::Complex> signal = Signal();  // after planning, which overwrites in
    for (int i = 0; i < N; ++i) {
      in[i][0] = signal[static_cast<std::size_t>(i)].re;
      in[i][1] = signal[static_cast<std::size_t>(i)].im;
    }
  }
  ~Fftw512() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  void Run() { fftwf_execute(plan); }
};

void BM_Fftw512(benchmark::State& state) {
  Fftw512 fftw;
  for (auto _ : state) {
    fftw.Run();
    benchmark::DoNotOptimize(fftw.out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fftw512);

double Ratio(const char* ours) {
  const double fftw = bench::Recorded("BM_Fftw512");
  return fftw > 0 ? bench::Recorded(ours) / fftw : 0.0;
}

const bool registered = [] {
  bench::AddFigure("fft512_vs_fftw", [] { return Ratio("BM_Fft512"); });
  bench::AddFigure("curves15_in_fftw512", [] { return Ratio("BM_EqCurves15"); });
  return true;
}();
#endif

}  // namespace
