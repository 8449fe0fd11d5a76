// "ds521-preset curve FILE --eq music|mic|effect --mode N": reads the file as the program's
// import does and runs the chart's own curve computation on it.
#include "CurveCommand.h"

#include <charconv>
#include <cstdio>
#include <iostream>

#include "core/Catalogue.h"
#include "core/ParamImage.h"
#include "core/Preset.h"
#include "eq/EqResponse.h"

namespace {

// Turns one equaliser of a preset file into CSV text. The arguments are checked in full before the
// file is opened, so a usage error does not depend on the file. The file is then read over the
// equaliser defaults, the calculator computes the curve from that image and the bypass state taken
// from it, and the rows go to the stream the caller passed. The overload without streams only
// supplies the standard ones, and both return the exit status instead of ending the process.
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;

constexpr const char* CurveHelp =
    "Usage: ds521-preset curve FILE --eq music|mic|effect --mode N\n"
    "\n"
    "Prints the response curve that the program's chart draws for one equaliser of the preset\n"
    "FILE in mode N (1 to 6 for music and mic, as in \"Music 1\" or \"MIC 1\"; 1 to 8 for effect,\n"
    "KTV1 to KTV4 then EFF1 to EFF4). The band bypass flags and the equaliser bypass flags of\n"
    "the file are applied as the chart applies them, and the high-pass curve is included for\n"
    "music and mic.\n"
    "\n"
    "Output: CSV with a header line, then one row for each chart x from 1 to 256:\n"
    "  x,hz,db            music and mic\n"
    "  x,hz,db_a,db_b     effect: the two blocks (ECHO-A and ECHO-B, or ECHO and REV)\n"
    "hz is the frequency of x on the chart's logarithmic axis, db the gain in dB.\n"
    "\n"
    "Exit status: 0 done, 1 the file was refused (reason on standard error), 2 wrong usage.\n";

// A decimal point whatever the locale (a program that set a German one would print commas).
std::string Fixed(double value, int decimals) {
  // Sign, 309 digits, point and the 3 decimals asked for at most here make 314 characters.
  char text[400];  // the largest double has 309 digits
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  // to_chars writes no terminating zero, so the string is built from the two pointers; a failed
  // conversion gives an empty string.
  return std::string(text, ec == std::errc() ? end : text);
}

int Usage(std::ostream& err, const std::string& problem) {
  err << "ds521-preset curve: " << problem << "\nTry \"ds521-preset curve --help\".\n";
  return ExitUsage;
}

}  // namespace

int CurveCommand(const std::vector<std::string>& args) { return CurveCommand(args, std::cout, std::cerr); }

int CurveCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string file, eqName, modeText;
  bool haveFile = false;
  // Options and FILE may come in any order, and a repeated option overwrites its earlier value.
  // Words are judged from left to right, so --help wins over anything missing or wrong after it,
  // but not over an error before it.
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      out << CurveHelp;
      return 0;
    }
    if (a == "--eq" || a == "--mode") {
      // The next word is taken as the value whatever it looks like, so "--mode -1" reaches the
      // range check below and not the unknown option message.
      if (i + 1 >= args.size()) return Usage(err, a + " needs a value");
      (a == "--eq" ? eqName : modeText) = args[++i];
    } else if (!a.empty() && a[0] == '-' && a != "-") {
      return Usage(err, "unknown option \"" + a + "\"");
    } else if (haveFile) {
      return Usage(err, "more than one FILE");
    } else {
      // A lone "-" and an empty word also end up here as names, which is why haveFile and not an
      // empty string tells whether a FILE was given.
      file = a;
      haveFile = true;
    }
  }
  if (!haveFile) return Usage(err, "no FILE");
  if (eqName.empty()) return Usage(err, "no --eq");
  if (modeText.empty()) return Usage(err, "no --mode");

  int eqIndex = -1;
  if (eqName == "music") eqIndex = 0;
  else if (eqName == "mic") eqIndex = 1;
  else if (eqName == "effect") eqIndex = 2;
  else return Usage(err, "--eq must be music, mic or effect, not \"" + eqName + "\"");

  const int group = core::EqGroup[static_cast<std::size_t>(eqIndex)];
  // HighestMode counts from 0, so a highest mode of 5 means the user may ask for 1 to 6.
  const int modes = core::HighestMode[static_cast<std::size_t>(group)] + 1;
  int modeNumber = 0;
  const char* end = modeText.data() + modeText.size();
  const auto [ptr, ec] = std::from_chars(modeText.data(), end, modeNumber);
  // from_chars stops at the first character that is no digit, so "3x" leaves ptr short of end;
  // "+3", " 3" and a number too large for int fail through ec.
  if (ec != std::errc() || ptr != end || modeNumber < 1 || modeNumber > modes)
    return Usage(err, "--mode of " + eqName + " must be 1 to " + std::to_string(modes) + ", not \"" +
                          modeText + "\"");
  const int mode = modeNumber - 1;

  // The program's start-up image with the file read over it, all or nothing.
  core::ParamImage image;
  core::WriteEqDefaults(image);
  const core::PresetReadResult read = core::ReadPresetFile(core::PathFromUtf8(file), image);
  if (!read.ok()) {
    // A read failure already names the file.
    err << "ds521-preset: " << (read.status == core::PresetStatus::IoError ? "" : file + ": ") << read.message
        << '\n';
    return ExitRefused;
  }

  eq::EqCurveCalculator calculator;
  const eq::EqCurves& curves =
      calculator.Compute(image, eqIndex, mode, eq::CurveStateFromImage(image, eqIndex, mode));
  out << (curves.hasSecond ? "x,hz,db_a,db_b\n" : "x,hz,db\n");
  for (int x = 1; x <= eq::CurvePoints; ++x) {
    // The chart counts x from 1 and the arrays from 0: x 1 reads element 0 and x 256 element 255.
    const std::size_t i = static_cast<std::size_t>(x - 1);
    // + 0 turns a bypassed -0 into 0, so that it prints without a sign.
    const double a = curves.first[i] + 0.0, b = curves.second[i] + 0.0;
    std::string line = std::to_string(x) + ',' + Fixed(eq::XToFreq(x), 1) + ',' + Fixed(a, 3);
    if (curves.hasSecond) line += ',' + Fixed(b, 3);
    out << line << '\n';
  }
  // Flushed before the stream is tested, so that a write that fails only now still changes the
  // exit status.
  out.flush();
  return out ? 0 : ExitRefused;
}
