// Fuzz target of the language file reader: any contents give a choice, the same one a slow
// reference reads (the text before the first line break is exactly "E" or "C").
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "core/LanguageFile.h"

namespace {

core::LanguageChoice Reference(std::string_view contents) {
  std::string first;
  for (const char c : contents) {
    if (c == '\r' || c == '\n') break;
    first += c;
  }
  if (first.size() == 1 && first[0] == 'E') return core::LanguageChoice::English;
  if (first.size() == 1 && first[0] == 'C') return core::LanguageChoice::Chinese;
  return core::LanguageChoice::Unchanged;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view contents(reinterpret_cast<const char*>(data), size);
  FUZZ_CHECK(core::ParseLanguageFile(contents) == Reference(contents), "reader and reference disagree");
  // What the switch writes is read back as the same language, whatever follows it.
  const bool english = size > 0 && (data[0] & 1);
  const std::string written = core::LanguageFileText(english) + std::string(contents);
  FUZZ_CHECK(core::ParseLanguageFile(written) ==
                 (english ? core::LanguageChoice::English : core::LanguageChoice::Chinese),
             "the written file does not read back");
  return 0;
}
