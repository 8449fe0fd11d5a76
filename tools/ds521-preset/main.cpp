// ds521-preset: looks inside preset files and makes them from plain text, with the same core
// code the program's import and save use.
#include <charconv>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core/Catalogue.h"
#include "core/ParamImage.h"
#include "core/Preset.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>
#endif

#if __has_include("CurveCommand.h")
#include "CurveCommand.h"
// Defined only where the header is found; the help text and the dispatch in main both test it, so
// the command is offered exactly when it can run.
#define DS521_PRESET_HAS_CURVE 1
#endif

namespace {

// Dispatches on the first argument: show turns a preset file into GROUP COLUMN VALUE lines, and
// make turns such lines back into a preset file, so the output of one is valid input for the
// other. Both work through the core preset functions. make collects its cells in a ParamImage and
// saves it only after the last line has been accepted. Arguments are brought to UTF-8 before
// anything looks at them, and each command returns its exit status to main after giving any reason
// on standard error.
constexpr int ExitRefused = 1;  // a file the import refuses, bad input, a failed save
constexpr int ExitUsage = 2;

constexpr const char* HelpText =
    "Usage: ds521-preset COMMAND ARGUMENTS\n"
    "\n"
    "Looks inside the preset files (*.dat) of the Audio Effect Controller and makes new ones.\n"
    "A cell is named by GROUP (0 system, 1 music, 2 microphone, 3 effect) and COLUMN (0 to 599\n"
    "of the group's row: mode m of a channel holds columns 69 x m to 69 x m + 68).\n"
    "\n"
    "Commands:\n"
    "  show FILE   Checks FILE exactly as the program's import does and prints one line per\n"
    "              data line, in file order: GROUP COLUMN VALUE, all decimal.\n"
    "              A file the import would refuse prints the reason on standard error and\n"
    "              exits 1: \"wrong format\" (wrong header), \"damaged file\" (the last line\n"
    "              does not count the lines, or a line names no cell), or a line that cannot\n"
    "              be read, with its number and offending text. Anything that is not a\n"
    "              regular file (a FIFO, a device, a folder) and a file over 1 MiB are refused\n"
    "              before they are read.\n"
    "  make FILE   Reads GROUP COLUMN VALUE lines (decimal, separated by blanks) from standard\n"
    "              input, applies them in order to the program's start-up image (all zeros\n"
    "              plus the equaliser defaults) and writes a complete preset file to FILE as\n"
    "              the program's save does, replacing FILE only once it is fully written.\n"
    "              A FILE that is read-only or not a regular file is refused and left as it\n"
    "              is; a link is followed and kept; FILE keeps its permissions and owner.\n"
    "              Blank lines are skipped. A file keeps columns 0 to 69 of the system group,\n"
    "              0 to 414 of music and microphone and 0 to 552 of effect; a line that is not\n"
    "              three numbers or names another cell is reported with its line number and\n"
    "              nothing is written (exit 1).\n"
#ifdef DS521_PRESET_HAS_CURVE
    "  curve ...   Equaliser curves of a preset; see \"ds521-preset curve --help\".\n"
#endif
    "  --help      Shows this text.\n"
    "\n"
    "Exit status: 0 done, 1 refused file, bad input or failed save, 2 wrong usage.\n"
    "\n"
    "Example (change one value of a preset):\n"
    "  ds521-preset show old.dat > cells.txt\n"
    "  echo \"1 0 100\" >> cells.txt\n"
    "  ds521-preset make new.dat < cells.txt\n";

int Usage(const std::string& problem) {
  std::cerr << "ds521-preset: " << problem << "\nTry \"ds521-preset --help\".\n";
  return ExitUsage;
}

// Works on the list of entries and not on a ParamImage, because an image would lose the order of
// the lines and could not tell which cells the file names.
int Show(const std::string& fileName) {
  const std::filesystem::path file = core::PathFromUtf8(fileName);
  core::DecodedPreset decoded;
  std::vector<core::PresetEntry> entries;
  // Three stages, each using what the one before produced: decoding fills the lines, then the
  // header is checked, then the data lines become entries. A stage runs only while result is ok,
  // so the message printed is that of the first failure.
  core::PresetReadResult result = core::DecodePresetFile(file, decoded);
  if (result.ok()) result = core::CheckPresetHeader(decoded.lines);
  if (result.ok()) result = core::ParsePresetData(decoded.lines, entries);
  if (!result.ok()) {
    // A read failure already names the file.
    std::cerr << "ds521-preset: " << (result.status == core::PresetStatus::IoError ? "" : fileName + ": ")
              << result.message << '\n';
    return ExitRefused;
  }
  std::string out;
  // An estimate and not a limit: "1 100 -2147483648" takes 18 characters with its line end, and
  // the string grows when needed.
  out.reserve(entries.size() * 16);
  for (const core::PresetEntry& e : entries) {
    out += std::to_string(e.group);
    out += ' ';
    out += std::to_string(e.column);
    out += ' ';
    out += std::to_string(e.value);
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return std::fflush(stdout) == 0 ? 0 : ExitRefused;
}

// True only when the whole text is one number. A leading minus is accepted, a plus or a blank is
// not, and 2147483648 is refused as out of range. For "12x" value may already hold 12 when false
// is returned, so callers must not use it then.
bool ParseNumber(std::string_view text, std::int32_t& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return !text.empty() && ec == std::errc() && ptr == end;
}

// One input line of `make` into a cell; false with the reason when it names no kept cell.
bool ParseCellLine(const std::string& line, core::PresetEntry& entry, std::string& problem) {
  std::istringstream words(line);
  std::vector<std::string> fields;
  // All words are kept, not just three, so that a surplus one is noticed: "1 0 100 5" gives four
  // fields and is refused. Tabs and runs of blanks separate words just as one blank does.
  for (std::string word; words >> word;) fields.push_back(word);
  if (fields.size() != 3) {
    problem = "\"" + line + "\" is not GROUP COLUMN VALUE";
    return false;
  }
  std::int32_t numbers[3] = {};
  for (int i = 0; i < 3; ++i) {
    if (!ParseNumber(fields[static_cast<std::size_t>(i)], numbers[i])) {
      problem = "\"" + fields[static_cast<std::size_t>(i)] + "\" is not a 32-bit decimal integer";
      return false;
    }
  }
  // Filled before the range checks, whose messages quote it; the caller may use entry only when
  // the result is true.
  entry = {numbers[0], numbers[1], numbers[2]};
  // The group is checked first because the column limit below is looked up by group.
  if (entry.group < 0 || entry.group >= core::GroupCount) {
    problem = "group " + std::to_string(entry.group) + " is not 0 to 3";
    return false;
  }
  // The limit is what a file keeps, which is less than the row holds. For music kept is 415, so
  // column 414 passes and 415 is refused with "0 to 414", although the image has a cell there.
  const int kept = core::PresetCellsOfGroup(entry.group);
  if (entry.column < 0 || entry.column >= kept) {
    problem = "column " + std::to_string(entry.column) + " of group " + std::to_string(entry.group) +
              " is not kept in a preset file (0 to " + std::to_string(kept - 1) + ")";
    return false;
  }
  return true;
}

int Make(const std::string& fileName) {
  core::ParamImage image;
  core::WriteEqDefaults(image);
  std::string line;
  // The count goes up in the loop header, so skipped blank lines are counted too and the number in
  // a message matches the input.
  for (int number = 1; std::getline(std::cin, line); ++number) {
    // Input with CR LF line ends leaves the CR on the line. Without this an empty line would not
    // pass the blank test below and would be refused.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    core::PresetEntry entry;
    std::string problem;
    if (!ParseCellLine(line, entry, problem)) {
      std::cerr << "ds521-preset: standard input, line " << number << ": " << problem << "; nothing written\n";
      return ExitRefused;
    }
    // The image is one flat array of group rows: with 600 columns in a row, "1 0 100" sets cell
    // 600. A later line for the same cell replaces the earlier value, which is what lets a line
    // appended to the output of show change a preset.
    image[entry.group * core::GroupRowSize + entry.column] = entry.value;
  }
  // getline ends the loop at the end of input and on a read error alike. Only bad() tells them
  // apart, and without this test half of the input could be saved as a complete preset.
  if (std::cin.bad()) {
    std::cerr << "ds521-preset: cannot read standard input; nothing written\n";
    return ExitRefused;
  }
  // The first step that touches FILE; the returns above all leave it as it was.
  const core::PresetWriteResult saved = core::SavePresetFile(core::PathFromUtf8(fileName), image);
  if (!saved.ok) {
    std::cerr << "ds521-preset: " << saved.message << '\n';
    return ExitRefused;
  }
  return 0;
}

// The arguments as UTF-8. Windows hands main() its narrow arguments in the ANSI code page,
// which loses every character it lacks (a Chinese folder name on a European system): take the
// wide command line instead, and show UTF-8 on the console.
std::vector<std::string> Arguments(int argc, char** argv) {
#ifdef _WIN32
  ::SetConsoleOutputCP(CP_UTF8);
  int count = 0;
  // If the command line cannot be split, the result is null and control falls through to the
  // narrow arguments at the end.
  if (wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count)) {
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
      // With length -1 the count includes the terminating zero: a single "é" gives 3, two bytes of
      // UTF-8 and the zero.
      const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, nullptr, 0, nullptr, nullptr);
      // A failed conversion gives 0 bytes. One character is allocated even so, because pop_back on
      // an empty string is undefined; the argument then becomes empty.
      std::string arg(static_cast<std::size_t>(bytes > 0 ? bytes : 1), '\0');
      ::WideCharToMultiByte(CP_UTF8, 0, wide[i], -1, arg.data(), bytes, nullptr, nullptr);
      arg.pop_back();  // the terminating zero
      args.push_back(std::move(arg));
    }
    ::LocalFree(wide);
    return args;
  }
#endif
  // Used on other systems, and on Windows when the wide command line could not be split. The
  // program name is left out, as above.
  return std::vector<std::string>(argv + 1, argv + argc);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = Arguments(argc, argv);
  if (args.empty()) return Usage("no command given");
  const std::string& command = args[0];
  // Matched only as the first word, so "curve --help" passes on to CurveCommand, which has its own
  // text.
  if (command == "--help" || command == "-h" || command == "help") {
    std::cout << HelpText;
    return 0;
  }
#ifdef DS521_PRESET_HAS_CURVE
  // CurveCommand expects the words after "curve", so the command word itself is dropped.
  if (command == "curve") return CurveCommand(std::vector<std::string>(args.begin() + 1, args.end()));
#endif
  if (command == "show" || command == "make") {
    // The count includes the command word: two means the command and one FILE.
    if (args.size() != 2) return Usage(command + " takes exactly one FILE");
    return command == "show" ? Show(args[1]) : Make(args[1]);
  }
  return Usage("unknown command \"" + command + "\"");
}
