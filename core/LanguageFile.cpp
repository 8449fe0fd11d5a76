// Reading and writing the language file's single line.
#include "core/LanguageFile.h"

#include "core/SafeFile.h"

namespace core {

LanguageChoice ParseLanguageFile(std::string_view contents) {
  // With no line break, end is npos and substr keeps the whole text, so a bare "E" reads like
  // "E\r\n"; a leading break leaves an empty first line, hence Unchanged.
  const std::size_t end = contents.find_first_of("\r\n");
  const std::string_view first = contents.substr(0, end);
  if (first == "E") return LanguageChoice::English;
  if (first == "C") return LanguageChoice::Chinese;
  return LanguageChoice::Unchanged;
}

std::string LanguageFileText(bool english) { return english ? "E\r\n" : "C\r\n"; }

LanguageFileRead ReadLanguageFile(const std::filesystem::path& file) {
  std::string contents;
  if (const FileOutcome read = ReadBoundedFile(file, LanguageFileLimit, contents); !read.ok())
    return {LanguageChoice::Unchanged, read.error};
  // Unrecognised contents also give Unchanged, but with an empty error; only a failed read fills
  // it.
  return {ParseLanguageFile(contents), {}};
}

std::string WriteLanguageFile(const std::filesystem::path& file, bool english) {
  return ReplaceFile(file, LanguageFileText(english)).error;
}

}  // namespace core
