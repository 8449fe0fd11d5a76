// The simulator's memory on disk, so that it remembers its settings across runs: a text file
// with one line per block (number, group, mode, then its 69 values).
#pragma once

#include <string>
#include <string_view>

#include "core/ParamImage.h"

namespace sim {

std::string FormatState(const core::ParamImage& image);

// Reads a state text over `image`: blocks the text names are replaced, the others kept.
// Returns "" on success, otherwise what is wrong and on which line; `image` is then unchanged.
std::string ParseState(std::string_view text, core::ParamImage& image);

// File forms. Loading a file that does not exist is no error and leaves `image` as it is.
// Saving writes a new file beside the old one and renames it over, so a failed save never
// leaves half a file.
std::string LoadStateFile(const std::string& path, core::ParamImage& image);
std::string SaveStateFile(const std::string& path, const core::ParamImage& image);

}  // namespace sim
