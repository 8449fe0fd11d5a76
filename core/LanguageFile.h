// The remembered language: the one-line file "mod.dat" holding "E" or "C".
#pragma once

#include <string>
#include <string_view>

namespace core {

inline constexpr const char* LanguageFileName = "mod.dat";

enum class LanguageChoice { Unchanged, English, Chinese };

// Only the first line counts, and only the exact one-letter texts "E" and "C"; anything else
// (lower case, trailing blanks, an empty file, binary junk) leaves the language as it is.
LanguageChoice ParseLanguageFile(std::string_view contents);

// What the language switch writes: the letter and CR LF.
std::string LanguageFileText(bool english);

}  // namespace core
