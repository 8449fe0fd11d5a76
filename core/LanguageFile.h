// The remembered language: the one-line file "mod.dat" holding "E" or "C".
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

inline constexpr const char* LanguageFileName = "mod.dat";
// The file holds one letter; a larger one is not read at all.
inline constexpr std::size_t LanguageFileLimit = 4096;

enum class LanguageChoice { Unchanged, English, Chinese };

// Only the first line counts, and only the exact one-letter texts "E" and "C"; anything else
// (lower case, trailing blanks, an empty file, binary junk) leaves the language as it is.
LanguageChoice ParseLanguageFile(std::string_view contents);

// What the language switch writes: the letter and CR LF.
std::string LanguageFileText(bool english);

struct LanguageFileRead {
  LanguageChoice choice = LanguageChoice::Unchanged;
  std::string error;  // why the file could not be read; empty when it was
};

// Reads the file within LanguageFileLimit; anything that is not a regular file (a FIFO, a
// device) is refused without blocking. A file that cannot be read leaves the language unchanged.
LanguageFileRead ReadLanguageFile(const std::filesystem::path& file);

// Writes the letter the careful way of ReplaceFile; "" on success, else the system's reason.
std::string WriteLanguageFile(const std::filesystem::path& file, bool english);

}  // namespace core
