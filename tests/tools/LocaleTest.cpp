// Numbers keep their decimal point in a locale that writes a comma: the Qt program runs in the
// user's locale (a German Windows among them), where printf("%.1f") would write "3,5".
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "CurveCommand.h"
#include "core/Catalogue.h"
#include "core/ParamImage.h"
#include "core/Preset.h"

namespace {

namespace fs = std::filesystem;

// Every kind of number with decimals the program shows, and the curve command's output.
std::vector<std::string> Texts(const fs::path& preset) {
  std::vector<std::string> texts = {core::FormatFixed1(3.45), core::FormatFixed1(-0.05), core::FormatFixed0(2.5),
                                    core::Level(0),           core::Level(125),          core::EqGainText(155),
                                    core::EqQText(10),        core::HighPass(21),        core::EchoBDelay(127)};
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{core::PathToUtf8(preset), "--eq", "music", "--mode", "1"},
        std::vector<std::string>{core::PathToUtf8(preset), "--eq", "effect", "--mode", "2"}}) {
    std::ostringstream out, err;
    EXPECT_EQ(CurveCommand(args, out, err), 0) << err.str();
    texts.push_back(out.str());
  }
  return texts;
}

TEST(Locale, NumbersKeepTheirPointWhereTheLocaleWritesAComma) {
  const fs::path preset = fs::temp_directory_path() / "aec-locale-test.dat";
  core::ParamImage image;
  core::WriteEqDefaults(image);
  ASSERT_TRUE(core::SavePresetFile(preset, image).ok);
  const std::vector<std::string> inC = Texts(preset);
  ASSERT_NE(inC[0].find('.'), std::string::npos) << inC[0];

  const char* comma = nullptr;
  for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "German_Germany.1252", "German", "de-DE"}) {
    if (std::setlocale(LC_ALL, name) && std::localeconv()->decimal_point[0] == ',') {
      comma = name;
      break;
    }
  }
  if (!comma) {
    std::setlocale(LC_ALL, "C");
    fs::remove(preset);
    GTEST_SKIP() << "no locale with a decimal comma here (Windows and Wine have one)";
  }
  char printed[16];
  std::snprintf(printed, sizeof printed, "%.1f", 3.5);
  const std::vector<std::string> inComma = Texts(preset);
  std::setlocale(LC_ALL, "C");
  fs::remove(preset);
  EXPECT_EQ(std::string(printed), "3,5") << comma << ": the locale is not in effect";
  ASSERT_EQ(inComma.size(), inC.size());
  for (std::size_t i = 0; i < inC.size(); ++i) {
    // The first line that differs is enough to see the fault.
    std::istringstream a(inComma[i]), b(inC[i]);
    for (std::string lineA, lineB; std::getline(b, lineB);) {
      std::getline(a, lineA);
      if (lineA != lineB) {
        ADD_FAILURE() << comma << ": \"" << lineA << "\" instead of \"" << lineB << "\"";
        break;
      }
    }
  }
}

}  // namespace
