// Reading and writing the language file's single line.
#include "core/LanguageFile.h"

namespace core {

LanguageChoice ParseLanguageFile(std::string_view contents) {
  const std::size_t end = contents.find_first_of("\r\n");
  const std::string_view first = contents.substr(0, end);
  if (first == "E") return LanguageChoice::English;
  if (first == "C") return LanguageChoice::Chinese;
  return LanguageChoice::Unchanged;
}

std::string LanguageFileText(bool english) { return english ? "E\r\n" : "C\r\n"; }

}  // namespace core
