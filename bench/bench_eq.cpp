// Equaliser maths cost: our FFT against FFTW's at 512 points (the length the curves use) and at
// the mixed lengths 1000 and 60, and one full curve update of the 15-band microphone equaliser
// with the high-pass on, as a multiple of one FFTW 512-point transform. The table shows each on
// its own; the figures come from runs that alternate ours and FFTW's.
#include <benchmark/benchmark.h>

#include <chrono>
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

// Ours and FFTW's in alternate blocks within every iteration (which goes first changes each
// time), so that a machine that slows down or speeds up weighs on both alike. Each repetition
// records our time per call over FFTW's; a figure is the median of those ratios.
template <class Ours, class Theirs>
void Paired(benchmark::State& state, const std::string& key, int oursPerBlock, Ours ours, int theirsPerBlock,
            Theirs theirs) {
  using Clock = std::chrono::steady_clock;
  const auto time = [](auto&& run, int count) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) run();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  };
  double oursNs = 0, theirsNs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double o = 0, t = 0;
    if (oursFirst) {
      o = time(ours, oursPerBlock);
      t = time(theirs, theirsPerBlock);
    } else {
      t = time(theirs, theirsPerBlock);
      o = time(ours, oursPerBlock);
    }
    oursFirst = !oursFirst;
    oursNs += o;
    theirsNs += t;
    state.SetIterationTime(o * 1e-9 / oursPerBlock);
  }
  if (theirsNs > 0) bench::Record(key, (oursNs / oursPerBlock) / (theirsNs / theirsPerBlock));
}

void BM_FftVsFftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<eq::Complex> in = Signal(n);
  std::vector<eq::Complex> out(in.size());
  Fftw fftw(n);
  Paired(
      state, "fft_vs_fftw/" + std::to_string(n), 64,
      [&] {
        eq::Fft(in.data(), out.data(), n);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
      },
      64,
      [&] {
        fftw.Run();
        benchmark::DoNotOptimize(fftw.out);
        benchmark::ClobberMemory();
      });
}
BENCHMARK(BM_FftVsFftw)->Arg(512)->Arg(1000)->Arg(60)->Iterations(400)->UseManualTime();

void CurvesVsFftw(benchmark::State& state, bool defaultQ, const char* key) {
  const core::ParamImage image = Microphone15(defaultQ);
  const eq::EqCurveState curveState = eq::CurveStateFromImage(image, 1, MicMode);
  eq::EqCurveCalculator calculator;
  Fftw fftw(512);
  Paired(
      state, key, 4,
      [&] {
        const eq::EqCurves& curves = calculator.Compute(image, 1, MicMode, curveState);
        benchmark::DoNotOptimize(&curves);
        benchmark::ClobberMemory();
      },
      64,
      [&] {
        fftw.Run();
        benchmark::DoNotOptimize(fftw.out);
        benchmark::ClobberMemory();
      });
}
void BM_EqCurves15VsFftw(benchmark::State& state) { CurvesVsFftw(state, false, "curves15_vs_fftw512"); }
BENCHMARK(BM_EqCurves15VsFftw)->Iterations(200)->UseManualTime();
void BM_EqCurves15DefaultQVsFftw(benchmark::State& state) {
  CurvesVsFftw(state, true, "curves15_default_q_vs_fftw512");
}
BENCHMARK(BM_EqCurves15DefaultQVsFftw)->Iterations(200)->UseManualTime();

const bool registered = [] {
  for (int n : {512, 1000, 60}) {
    const std::string length = std::to_string(n);
    bench::AddFigure("fft" + length + "_vs_fftw", [length] { return bench::Recorded("fft_vs_fftw/" + length); });
  }
  bench::AddFigure("curves15_in_fftw512", [] { return bench::Recorded("curves15_vs_fftw512"); });
  bench::AddFigure("curves15_default_q_in_fftw512", [] { return bench::Recorded("curves15_default_q_vs_fftw512"); });
  return true;
}();
#endif

}  // namespace
