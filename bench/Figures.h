// Target figures of a benchmark run, printed after Google Benchmark's table as
// "figure NAME VALUE" lines so that scripts can read them.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Registers a figure computed after all benchmarks have run (it may read their results).
void AddFigure(std::string name, std::function<double()> compute);
// Records a measured time for later figures, in nanoseconds per iteration.
void Record(const std::string& key, double nanosecondsPerIteration);
double Recorded(const std::string& key);  // 0 when never recorded

}  // namespace bench
