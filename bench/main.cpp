// ds521-bench: Google Benchmark's table, then one "figure NAME VALUE" line per target figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <utility>
#include <vector>

#include "Figures.h"

namespace bench {
namespace {
std::vector<std::pair<std::string, std::function<double()>>>& Figures() {
  static std::vector<std::pair<std::string, std::function<double()>>> figures;
  return figures;
}
std::map<std::string, double>& Records() {
  static std::map<std::string, double> records;
  return records;
}

// Keeps the per-iteration real time of every finished run, keyed by its benchmark name.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0)
        Record(run.benchmark_name(), run.GetAdjustedRealTime() *
                                         benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                         benchmark::GetTimeUnitMultiplier(run.time_unit));
    }
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

void AddFigure(std::string name, std::function<double()> compute) {
  Figures().emplace_back(std::move(name), std::move(compute));
}
void Record(const std::string& key, double ns) { Records()[key] = ns; }
double Recorded(const std::string& key) {
  auto it = Records().find(key);
  return it == Records().end() ? 0.0 : it->second;
}

}  // namespace bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  for (auto& [name, compute] : bench::Figures()) std::printf("figure %s %.6g\n", name.c_str(), compute());
  return 0;
}
