// Equaliser maths cost: our FFT against FFTW's at 512 points (the length the curves use) and at
// the mixed lengths 1000 and 60, and one full curve update of the 15-band microphone equaliser
// with the high-pass on, as a multiple of one FFTW 512-point transform, each measured in runs
// that alternate ours and FFTW's.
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
    v[static_cast<std::size_t>(i)] =
        eq::ComplexMake(std::sin(0.37f * i) + 0.25f * std::cos(1.9f * i), std::cos(0.11f * i) - 0.5f);
  return v;
}

// One transform of ours, its result kept from being optimised away.
struct OurFft {
  explicit OurFft(int n) : n(n), in(Signal(n)), out(in.size()) {}
  void operator()() {
    eq::Fft(in.data(), out.data(), n);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  int n;
  std::vector<eq::Complex> in, out;
};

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

// One full curve update of that equaliser.
struct OurCurves {
  explicit OurCurves(bool defaultQ)
      : image(Microphone15(defaultQ)), curveState(eq::CurveStateFromImage(image, 1, MicMode)) {}
  void operator()() {
    const eq::EqCurves& curves = calculator.Compute(image, 1, MicMode, curveState);
    benchmark::DoNotOptimize(&curves);
    benchmark::ClobberMemory();
  }
  core::ParamImage image;
  eq::EqCurveState curveState;
  eq::EqCurveCalculator calculator;
};

#ifndef AEC_HAVE_FFTW
// Without FFTW to compare with, our times alone.
void BM_Fft(benchmark::State& state) {
  OurFft fft(static_cast<int>(state.range(0)));
  for (auto _ : state) fft();
}
BENCHMARK(BM_Fft)->Arg(512)->Arg(1000)->Arg(60);
void BM_EqCurves15(benchmark::State& state) {
  OurCurves curves(false);
  for (auto _ : state) curves();
}
BENCHMARK(BM_EqCurves15);
#else
// FFTW's single-precision complex transform of the same length, out of place on its own
// aligned buffers, planned once with FFTW_MEASURE; a call runs it and keeps the result.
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
  void operator()() {
    fftwf_execute(plan);
    benchmark::DoNotOptimize(out);
    benchmark::ClobberMemory();
  }
  fftwf_complex* in;
  fftwf_complex* out;
  fftwf_plan plan;
};

// Ours and FFTW's in alternate blocks within every iteration (which goes first changes each
// time), so that a machine that slows down or speeds up weighs on both alike. The table's time
// is ours per call, its counter fftw_ns FFTW's; each repetition records our time over FFTW's,
// and a figure is the median of those ratios.
template <class Ours>
void Paired(benchmark::State& state, const std::string& key, int oursPerBlock, Ours& ours, int fftwPerBlock,
            Fftw& fftw) {
  using Clock = std::chrono::steady_clock;
  const auto time = [](auto& run, int count) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) run();
    return std::chrono::duration<double, std::nano>(Clock::now() - start).count();
  };
  double oursNs = 0, fftwNs = 0;
  bool oursFirst = true;
  for (auto _ : state) {
    double o = 0, t = 0;
    if (oursFirst) {
      o = time(ours, oursPerBlock);
      t = time(fftw, fftwPerBlock);
    } else {
      t = time(fftw, fftwPerBlock);
      o = time(ours, oursPerBlock);
    }
    oursFirst = !oursFirst;
    oursNs += o;
    fftwNs += t;
    state.SetIterationTime(o * 1e-9 / oursPerBlock);
  }
  if (fftwNs <= 0) return;
  const double fftwPerCall = fftwNs / fftwPerBlock / static_cast<double>(state.iterations());
  state.counters["fftw_ns"] = fftwPerCall;
  bench::Record(key, (oursNs / oursPerBlock) / (fftwNs / fftwPerBlock));
}

void BM_FftVsFftw(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  OurFft fft(n);
  Fftw fftw(n);
  Paired(state, "fft_vs_fftw/" + std::to_string(n), 64, fft, 64, fftw);
}
BENCHMARK(BM_FftVsFftw)->Arg(512)->Arg(1000)->Arg(60)->Iterations(400)->UseManualTime();

void CurvesVsFftw(benchmark::State& state, bool defaultQ, const char* key) {
  OurCurves curves(defaultQ);
  Fftw fftw(512);
  Paired(state, key, 4, curves, 64, fftw);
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
