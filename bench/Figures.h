// Target figures of a benchmark run, printed after Google Benchmark's table as
// "figure NAME VALUE" lines so that scripts can read them.
#pragma once

#include <functional>
#include <string>

namespace bench {

// Registers a figure computed after all benchmarks have run (it may read their results).
void AddFigure(std::string name, std::function<double()> compute);
// Records one repetition's measured time, in nanoseconds per iteration.
void Record(const std::string& key, double nanosecondsPerIteration);
// The median of the recorded repetitions; NaN when none was recorded, and then the figure
// that asked is not printed.
double Recorded(const std::string& key);

}  // namespace bench
