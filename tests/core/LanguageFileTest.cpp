// The language file's first line decides, and only the exact letters count.
#include <gtest/gtest.h>

#include "core/LanguageFile.h"

namespace {

TEST(LanguageFile, OnlyTheExactFirstLineCounts) {
  using core::LanguageChoice;
  const struct {
    std::string contents;
    LanguageChoice choice;
  } cases[] = {
      {"E\r\n", LanguageChoice::English},
      {"C\r\n", LanguageChoice::Chinese},
      {"E", LanguageChoice::English},          // no line break at the end
      {"E\n", LanguageChoice::English},
      {"E\r\nC\r\n", LanguageChoice::English},  // later lines are not read
      {"e\r\n", LanguageChoice::Unchanged},
      {"E \r\n", LanguageChoice::Unchanged},
      {" E\r\n", LanguageChoice::Unchanged},
      {"", LanguageChoice::Unchanged},
      {"\r\nE\r\n", LanguageChoice::Unchanged},
      {"EN\r\n", LanguageChoice::Unchanged},
      {std::string("E\0", 2), LanguageChoice::Unchanged},
  };
  for (const auto& c : cases) EXPECT_EQ(core::ParseLanguageFile(c.contents), c.choice) << c.contents;
  EXPECT_EQ(core::ParseLanguageFile(core::LanguageFileText(true)), LanguageChoice::English);
  EXPECT_EQ(core::LanguageFileText(false), "C\r\n");
}

}  // namespace
