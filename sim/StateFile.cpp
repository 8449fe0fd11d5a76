// Writing and reading the simulator's state file.
#include "sim/StateFile.h"

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <vector>

#include "core/Frames.h"
#include "core/SafeFile.h"

namespace sim {

// Turns a memory image into text and back, one line per block in upload order. Group and mode
// follow from the block number; having them on the line as well lets the parser refuse a block
// that claims another place. The heading starts with '#', which the parser skips. The two file
// functions wrap this pair and put the path in front of an error.
std::string FormatState(const core::ParamImage& image) {
  std::string text = "# ds521-sim memory: block number, group, mode, then the block's 69 values\n";
  for (int number = 0; number < core::BlockTotal; ++number) {
    const core::BlockId id = core::UploadBlockId(number);
    text += std::to_string(number) + ' ' + std::to_string(id.group) + ' ' + std::to_string(id.mode);
    for (int j = 0; j < core::ModeBlockSize; ++j)
      text += ' ' + std::to_string(image[core::CellIndex(id.group, id.mode, j)]);
    text += '\n';
  }
  return text;
}

std::string ParseState(std::string_view text, core::ParamImage& image) {
  // Changes go to a copy that is handed over only after the last line has passed. If a block is
  // named twice, the later line wins.
  core::ParamImage result = image;
  std::istringstream in{std::string(text)};
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    // Blank lines and comments are skipped but counted, so that an error names the line an editor
    // shows. Treating '\r' as blank accepts files with CR LF line ends.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    std::istringstream fields(line);
    std::vector<long long> numbers;
    std::string field;
    while (fields >> field) {
      char* end = nullptr;
      errno = 0;
      const long long v = std::strtoll(field.c_str(), &end, 10);
      // Three ways to fail: a number too large for long long sets errno, a word without digits
      // leaves `end` at its start, and "12x" stops at the x. strtoll does not clear errno on
      // success, hence the reset above.
      if (errno != 0 || end == field.c_str() || *end != '\0')
        return "line " + std::to_string(lineNumber) + ": \"" + field + "\" is no whole number";
      numbers.push_back(v);
    }
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    // 3 + 69 = 72 numbers; checked before any of them is used by its index.
    if (numbers.size() != 3 + static_cast<std::size_t>(core::ModeBlockSize))
      return where + "expected block number, group, mode and 69 values, found " +
             std::to_string(numbers.size()) + " numbers";
    // Checked as long long, before the cast to int could change the number.
    if (numbers[0] < 0 || numbers[0] >= core::BlockTotal) return where + "no block " + std::to_string(numbers[0]);
    const core::BlockId id = core::UploadBlockId(static_cast<int>(numbers[0]));
    if (numbers[1] != id.group || numbers[2] != id.mode)
      return where + "block " + std::to_string(numbers[0]) + " is group " + std::to_string(id.group) +
             " mode " + std::to_string(id.mode);
    for (int j = 0; j < core::ModeBlockSize; ++j) {
      const long long v = numbers[3 + static_cast<std::size_t>(j)];
      // The limit is tested before the narrowing to 32 bits, so a huge number cannot wrap into the
      // range.
      if (v < 0 || v > 65535) return where + "value " + std::to_string(v) + " lies outside 0..65535";
      result[core::CellIndex(id.group, id.mode, j)] = static_cast<std::int32_t>(v);
    }
  }
  image = result;
  return "";
}

std::string LoadStateFile(const std::string& path, core::ParamImage& image) {
  std::string text;
  const core::FileOutcome read = core::ReadBoundedFile(path, StateFileLimit, text);
  if (read.code == std::errc::no_such_file_or_directory) return "";
  if (!read.ok()) return path + ": " + read.error;
  const std::string error = ParseState(text, image);
  return error.empty() ? "" : path + ": " + error;
}

std::string SaveStateFile(const std::string& path, const core::ParamImage& image) {
  // A fixed "path.new" would be written through a link planted under that name (a state file
  // under /tmp): the shared writer creates its temporary exclusively under a random name.
  const core::FileOutcome saved = core::ReplaceFile(path, FormatState(image));
  return saved.ok() ? "" : path + ": " + saved.error;
}

}  // namespace sim
