// ds521-bench: Google Benchmark's table, then one "figure NAME VALUE" line per target figure.
// Every benchmark runs Repetitions times unless --benchmark_repetitions says otherwise; a figure
// reads the median of its benchmarks' repetitions, and is left out when one of them did not run
// (filtered out, or only listed with --benchmark_list_tests). A build that is not optimised as
// the recorded figures' (a Debug or sanitizer build) runs nothing unless --allow-unoptimised is
// given, and then marks every figure line as not comparable.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Figures.h"

namespace bench {
namespace {
constexpr int Repetitions = 5;

std::vector<std::pair<std::string, std::function<double()>>>& Figures() {
  static std::vector<std::pair<std::string, std::function<double()>>> figures;
  return figures;
}
std::map<std::string, std::vector<double>>& Records() {
  static std::map<std::string, std::vector<double>> records;
  return records;
}
bool missing = false;  // set by Recorded while one figure is computed

// Keeps the per-iteration real time of every finished repetition, keyed by its benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0 && !run.error_occurred)
        Record(run.benchmark_name(), run.GetAdjustedRealTime() *
                                         benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t h = v.size() / 2;
  return v.size() % 2 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

// Why this build's figures cannot be compared with the recorded ones, or "" when they can.
std::string NotComparable() {
  std::string why;
#if !AEC_BENCH_COMPARABLE_BUILD
  why = std::string("the build type is ") + (*AEC_BENCH_BUILD_TYPE ? AEC_BENCH_BUILD_TYPE : "none") +
        " (figures come from Release or RelWithDebInfo without sanitizers)";
#endif
#if !defined(NDEBUG) || (defined(__GNUC__) && !defined(__OPTIMIZE__))
  why += std::string(why.empty() ? "" : "; ") + "the benchmark was compiled without optimisation or with assertions";
#endif
  return why;
}

bool HasRepetitionFlag(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) return true;
  return false;
}
}  // namespace

void AddFigure(std::string name, std::function<double()> compute) {
  Figures().emplace_back(std::move(name), std::move(compute));
}
void Record(const std::string& key, double ns) { Records()[key].push_back(ns); }
double Recorded(const std::string& key) {
  auto it = Records().find(key);
  if (it == Records().end() || it->second.empty()) {
    missing = true;
    return std::numeric_limits<double>::quiet_NaN();
  }
  return Median(it->second);
}
// "medians of N repetitions", and the records that hold another count of samples by name.
std::string SampleCounts() {
  std::map<std::size_t, std::vector<std::string>> byCount;
  for (const auto& [key, times] : Records()) byCount[times.size()].push_back(key);
  if (byCount.empty()) return "";
  std::size_t common = 0, most = 0;
  for (const auto& [count, keys] : byCount)
    if (keys.size() > most) most = keys.size(), common = count;
  std::string text = "figures: medians of " + std::to_string(common) + " repetitions";
  for (const auto& [count, keys] : byCount) {
    if (count == common) continue;
    text += ";";
    for (const std::string& key : keys) text += " " + key;
    text += " of " + std::to_string(count) + " samples";
  }
  return text;
}

}  // namespace bench

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  bool allowUnoptimised = false;
  for (auto it = args.begin() + 1; it != args.end();)
    if (std::strcmp(*it, "--allow-unoptimised") == 0) allowUnoptimised = true, it = args.erase(it);
    else ++it;
  const std::string notComparable = bench::NotComparable();
  if (!notComparable.empty()) {
    std::fprintf(stderr,
                 "ds521-bench: NOT AN OPTIMISED BUILD: %s.\n"
                 "Its figures are not comparable with the recorded ones. Build one with\n"
                 "  cmake -S . -B build-rel -G Ninja -DCMAKE_BUILD_TYPE=Release && cmake --build build-rel --target ds521-bench\n"
                 "or run this one with --allow-unoptimised to see its figures marked as such.\n",
                 notComparable.c_str());
    if (!allowUnoptimised) return 2;
  }
  // Repetitions by default: the figures are medians, not the luck of one run.
  std::string repetitions = "--benchmark_repetitions=" + std::to_string(bench::Repetitions);
  if (!bench::HasRepetitionFlag(argc, argv)) args.insert(args.begin() + 1, repetitions.data());
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  if (const std::string counts = bench::SampleCounts(); !counts.empty()) std::printf("%s\n", counts.c_str());
  for (auto& [name, compute] : bench::Figures()) {
    bench::missing = false;
    const double value = compute();
    if (!bench::missing)
      std::printf("%s %s %.6g\n", notComparable.empty() ? "figure" : "figure-unoptimised", name.c_str(), value);
  }
  if (!notComparable.empty()) std::printf("NOT COMPARABLE: %s\n", notComparable.c_str());
  std::fflush(stdout);
  return 0;
}
