// Preset cost: building the lines of a full image and reading them back (decode, check, apply).
#include <benchmark/benchmark.h>

#include "Figures.h"
#include "core/Preset.h"

namespace {

// Each pass builds the lines from the source, decodes them, checks the header and applies them to
// the target. The && chain stops at the first refusal, so a later step never works on lines an
// earlier one rejected.
void BM_PresetRoundtrip(benchmark::State& state) {
  core::ParamImage source;
  // Negates the cells at multiples of five: cell 1 holds 97, cell 5 holds -485.
  for (int i = 0; i < core::CellCount; ++i) source[i] = (i % 5 == 0 ? -1 : 1) * (i * 97 % 65536);
  core::ParamImage target;
  for (auto _ : state) {
    const std::vector<std::string> lines = core::BuildPresetLines(source);
    core::DecodedPreset decoded;
    bool ok = core::DecodePresetLines(lines, decoded).ok();
    ok = ok && core::CheckPresetHeader(decoded.lines).ok();
    ok = ok && core::ApplyPresetLines(decoded.lines, target).ok();
    if (!ok) state.SkipWithError("round trip refused its own file");
    benchmark::DoNotOptimize(target);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PresetRoundtrip)->Unit(benchmark::kMicrosecond);

const bool registered = [] {
  // The recorded time is in nanoseconds; 1000 of them make a microsecond.
  bench::AddFigure("preset_roundtrip_us", [] { return bench::Recorded("BM_PresetRoundtrip") / 1000.0; });
  return true;
}();

}  // namespace
