// "ds521-preset curve": prints the response curve the chart draws for one equaliser and mode
// of a preset file, as CSV.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// args are the words after "curve". Returns the exit status: 0 done, 1 file refused, 2 usage.
int CurveCommand(const std::vector<std::string>& args);
int CurveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
