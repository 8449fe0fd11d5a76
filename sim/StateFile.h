// The simulator's memory on disk, so that it remembers its settings across runs: a text file
// with one line per block (number, group, mode, then its 69 values).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/ParamImage.h"

namespace sim {

// A full state file is about 8 KB.
inline constexpr std::size_t StateFileLimit = 1 << 20;

std::string FormatState(const core::ParamImage& image);

// Reads a state text over `image`: blocks the text names are replaced, the others kept.
// Returns "" on success, otherwise what is wrong and on which line; `image` is then unchanged.
std::string ParseState(std::string_view text, core::ParamImage& image);

// File forms. Loading a file that does not exist is no error and leaves `image` as it is; one
// that is not a regular file or is too large is refused without reading it. Saving replaces the
// file the careful way of core::ReplaceFile: never half a file, never through a planted link.
std::string LoadStateFile(const std::string& path, core::ParamImage& image);
std::string SaveStateFile(const std::string& path, const core::ParamImage& image);

}  // namespace sim
