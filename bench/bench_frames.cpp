// Receive-path cost: checking and storing one 144-byte block frame.
#include <benchmark/benchmark.h>

#include "Figures.h"
#include "core/Link.h"

namespace {

// The frame is built once, outside the timed loop. image and counts carry over, so later
// iterations store the same values again.
void BM_ParseBlock(benchmark::State& state) {
  core::ParamImage image;
  core::BlockCounts counts{};
  core::ParamImage source;
  // Gives each cell its own value: 1000, 1037, 1074 and so on.
  for (int j = 0; j < core::ModeBlockSize; ++j) source[core::CellIndex(2, 3, j)] = 1000 + 37 * j;
  core::ReceiveBuffer buffer{};
  const auto frame = core::MakeBlockFrame(core::BlockFromDevice, source, 2, 3);
  std::copy(frame.begin(), frame.end(), buffer.begin());
  for (auto _ : state) {
    benchmark::DoNotOptimize(core::ParseBlock(image, counts, buffer, frame.size()));
    // Makes the compiler treat the stores into image as observed, so they stay in the loop.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ParseBlock);

const bool registered = [] {
  bench::AddFigure("parse_block_ns", [] { return bench::Recorded("BM_ParseBlock"); });
  return true;
}();

}  // namespace
