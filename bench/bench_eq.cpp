// Equaliser maths cost: our FFT against FFTW's at 512 points (the length the curves use) and at
// the mixed lengths 1000 and 60, and one full curve update of the 15-band microphone equaliser
// with the high-pass on, as a multiple of one FFTW 512-point transform.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Figures.h"
#include "core/Catalogue.h"
#include "eq/EqResponse.h"
#include "eq/Fft.h"

#ifdef AEC_HAVE_FFTW
#include <fftw3.h>
#endif

namespace {

std::vector<eq::Complex> Signal(int n) {
  std::vector<eq::Complex> v(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i)
    v[static_cast<std::size_t>(i)] = eq::ComplexMake(std::sin(0.37f * i) + 0.25f * std::cos(1.9f * i),
                                                     std::cos(0.11f * i) - 0.5f);
  return v;
}

void BM_Fft(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<eq::Complex> in = Signal(n);
  std::vector<eq::Complex> out(in.size());
  for (auto _ : state) {
    eq::Fft(in.data(), out.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fft)->Arg(512)->Arg(1000)->Arg(60);

// Every band of the microphone equaliser away from 0 dB, with its own frequency and Q, and
// the high-pass at 120 Hz, so that no part of the update is skipped. With defaultQ every band
// keeps Q 1.0, as a fresh program has it.
constexpr int MicMode = 2;
core::ParamImage Microphone15(bool defaultQ) {
  core::ParamImage image;
  for (int b = 0; b < 15; ++b) {
    image[core::CellIndex(core::MicGroup, MicMode, 3 * b)] = 120 + ((b % 2) ? -1 : 1) * (15 + 7 * b);
    image[core::CellIndex(core::MicGroup, MicMode, 3 * b + 1)] = defaultQ ? core::QDefault : 5 + 9 * b;
    image[core::CellIndex(core::MicGroup, MicMode, 3 * b + 2)] = core::BandDefaultHz[static_cast<std::size_t>(b)] + 7;
  }
  image[core::CellIndex(core::MicGroup, MicMode, core::HighPassOffset[1])] = 120;
  return image;
}

void EqCurves15(benchmark::State& state, bool defaultQ) {
  const core::ParamImage image = Microphone15(defaultQ);
  const eq::EqCurveState curveState = eq::CurveStateFromImage(image, 1, MicMode);
  eq::EqCurveCalculator calculator;
  for (auto _ : state) {
    const eq::EqCurves& curves = calculator.Compute(image, 1, MicMode, curveState);
    benchmark::DoNotOptimize(&curves);
    benchmark::ClobberMemory();
  }
}
void BM_EqCurves15(benchmark::State& state) { EqCurves15(state, false); }
BENCHMARK(BM_EqCurves15);
void BM_EqCurves15DefaultQ(benchmark::State& state) { EqCurves15(state, true); }
BENCHMARK(BM_EqCurves15DefaultQ);

#ifdef AEC_HAVE_FFTW
// FFTW's single-precision complex transform of the same length, out of place on its own
// aligned buffers, planned once with FFTW_MEASURE.
struct Fftw {
  explicit Fftw(int n)
      : in(fftwf_alloc_complex(static_cast<std::size_t>(n))),
        out(fftwf_alloc_complex(static_cast<std::size_t>(n))),
        plan(fftwf_plan_dft_1d(n, in, out, FFTW_FORWARD, FFTW_MEASURE)) {
    const std::vector<eq::Complex> signal = Signal(n);  // after planning, which overwrites in
    for (int i = 0; i < n; ++i) {
      in[i][0] = signal[static_cast<std::size_t>(i)].re;
      in[i][1] = signal[static_cast<std::size_t>(i)].im;
    }
  }
  ~Fftw() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  Fftw(const Fftw&) = delete;
  Fftw& operator=(const Fftw&) = delete;
  void Run() { fftwf_execute(plan); }
  fftwf_complex* in;
  fftwf_complex* out;
  fftwf_plan plan;
};

void BM_Fftw(benchmark::State& state) {
  Fftw fftw(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    fftw.Run();
    benchmark::DoNotOptimize(fftw.out);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_Fftw)->Arg(512)->Arg(1000)->Arg(60);

double Ratio(const std::string& ours, int n) {
  return bench::Recorded(ours) / bench::Recorded("BM_Fftw/" + std::to_string(n));
}

const bool registered = [] {
  for (int n : {512, 1000, 60})
    bench::AddFigure("fft" + std::to_string(n) + "_vs_fftw", [n] { return Ratio("BM_Fft/" + std::to_string(n), n); });
  bench::AddFigure("curves15_in_fftw512", [] { return Ratio("BM_EqCurves15", 512); });
  bench::AddFigure("curves15_default_q_in_fftw512", [] { return Ratio("BM_EqCurves15DefaultQ", 512); });
  return true;
}();
#endif

}  // namespace
