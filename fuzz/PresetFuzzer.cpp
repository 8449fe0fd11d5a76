// Fuzz target of the preset reader: arbitrary file contents read the way the import reads
// them (decode the file, check the header, apply the lines), compared with a slow reference of
// the file format. The import is all or nothing: the image is either unchanged or holds the
// old cells overwritten by exactly the file's data lines.
// An input starting with 'P' is plain lines instead, scrambled here before they are written,
// so that mutations reach the numbers behind the scrambling.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <string_view>
#include <vector>

#include "FuzzCheck.h"
#include "core/Preset.h"

namespace {

using core::PresetStatus;

// Set once by LLVMFuzzerInitialize, rewritten for each input, read back by Import and removed by
// RemoveFile.
std::string g_file;

// --- Reference of the format --------------------------------------------------------------

std::vector<std::string> Lines(std::string_view text) {
  // CR, LF and CR LF each end one line. Empty lines in between are kept, because they count
  // towards the trailer's total and shift the line number used as key; only an empty rest after
  // the last line end is dropped.
  std::vector<std::string> lines;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current += c;
    }
  }
  if (!current.empty()) lines.push_back(current);
  return lines;
}

int Hex(char c) {
  const std::string_view digits = "0123456789ABCDEF";
  for (int d = 0; d < 16; ++d)
    if (c == digits[d] || (d >= 10 && c == digits[d] + ('a' - 'A'))) return d;
  return -1;
}

// The key position restarts with each line and repeats after 8 bytes. A lone last character is
// ignored, so a line of one character decodes to empty text and is no error.
bool Decode(const std::string& line, std::string& plain) {
  plain.clear();
  for (std::size_t i = 0; i + 1 < line.size(); i += 2) {
    const int h = Hex(line[i]), l = Hex(line[i + 1]);
    if (h < 0 || l < 0) return false;
    plain += static_cast<char>((h * 16 + l) ^ core::PresetLineKey[(i / 2) % 8]);
  }
  return true;
}

// The result has at least one piece, even for empty text, so callers may read piece 0 unchecked.
// Two blanks in a row give an empty piece between them.
std::vector<std::string> Pieces(const std::string& text) {
  std::vector<std::string> out(1);
  for (const char c : text) {
    if (c == ' ') out.emplace_back();
    else out.back() += c;
  }
  return out;
}

// A decimal: an optional minus and at least one digit, within the 32-bit range.
bool Decimal(const std::string& text, std::int32_t& value) {
  std::size_t i = text.size() > 0 && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  std::int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // Stopping here keeps v from overflowing on long digit strings. One more than the positive
    // maximum still passes, since -2147483648 is valid; without the minus it is refused after the
    // loop.
    if (v > 2147483648LL) return false;
  }
  if (text[0] == '-') v = -v;
  if (v > 2147483647LL) return false;
  value = static_cast<std::int32_t>(v);
  return true;
}

// Pieces after the second are ignored here, unlike in data lines, which must have exactly two.
bool NumberAfterBlank(const std::string& line, std::int32_t& value) {
  const std::vector<std::string> p = Pieces(line);
  return p.size() >= 2 && Decimal(p[1], value);
}

// The order of the checks decides the verdict when a file has several faults: a bad hex digit in
// the last line gives ParseError even if the header is wrong too.
PresetStatus Reference(std::string_view text, core::ParamImage& image) {
  const std::vector<std::string> raw = Lines(text);
  std::vector<std::string> lines(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i)
    if (!Decode(raw[i], lines[i])) return PresetStatus::ParseError;

  if (lines.size() < 2) return PresetStatus::WrongFormat;
  std::int32_t kind = 0, version = 0;
  if (!NumberAfterBlank(lines[0], kind) || !NumberAfterBlank(lines[1], version)) return PresetStatus::ParseError;
  if ((kind ^ core::PresetHeaderMask) != 252 || (version ^ core::PresetHeaderMask) != 1) return PresetStatus::WrongFormat;

  const std::size_t count = lines.size();
  std::int32_t told = 0;
  if (!NumberAfterBlank(lines[count - 1], told)) return PresetStatus::ParseError;
  if (Pieces(lines[count - 1])[0] != "Intoal:") return PresetStatus::Damaged;  // a data line is no trailer
  // The trailer tells the number of lines before it: two header lines and three data lines make 5,
  // with 6 lines in all. The sum is taken in 64 bits because told may be 2147483647.
  if (static_cast<std::int64_t>(told) + 1 != static_cast<std::int64_t>(count)) return PresetStatus::Damaged;

  // Work on a copy, so that a bad line after good ones leaves the caller's image as it was.
  core::ParamImage result = image;
  for (std::size_t n = 2; n + 1 < count; ++n) {
    const std::vector<std::string> p = Pieces(lines[n]);
    std::int32_t a = 0, v = 0;
    if (p.size() != 2 || !Decimal(p[0], a) || !Decimal(p[1], v)) return PresetStatus::ParseError;
    // The zero-based line number unscrambles both numbers, so the first data line has key 2. An
    // address written there as 602 becomes 600.
    const auto key = static_cast<std::int32_t>(n);
    a ^= key;
    if (a < 0 || a >= 2400) return PresetStatus::Damaged;
    // File addresses count 600 cells a row while the image has 601, so address 600 lands in cell
    // 601 and 2399 in cell 2402. The last column of a row is never written. A repeated address
    // keeps its last value.
    result[(a / 600) * 601 + a % 600] = v ^ key;
  }
  image = result;
  return PresetStatus::Ok;
}

// --- The import ---------------------------------------------------------------------------

PresetStatus Import(core::ParamImage& image) {
  core::DecodedPreset decoded;
  if (auto r = core::DecodePresetFile(g_file, decoded); !r.ok()) return r.status;
  if (auto r = core::CheckPresetHeader(decoded.lines); !r.ok()) return r.status;
  std::vector<core::PresetEntry> entries;
  const core::PresetReadResult parsed = core::ParsePresetData(decoded.lines, entries);
  const core::PresetReadResult applied = core::ApplyPresetLines(decoded.lines, image);
  FUZZ_CHECK(parsed.status == applied.status, "parsing and applying disagree");
  if (!applied.ok()) FUZZ_CHECK(!applied.message.empty(), "a refused file without a reason");
  return applied.status;
}

// Each plain line is encoded separately, as the key restarts per line. The loop also runs with
// start equal to the size, so "P" alone gives one empty line and a final newline adds one.
std::string FileText(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  if (input.empty() || input[0] != 'P') return input;
  std::string text;
  std::size_t start = 1;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string::npos) end = input.size();
    text += core::EncodePresetLine(std::string_view(input).substr(start, end - start));
    text += "\r\n";
    start = end + 1;
  }
  return text;
}

void RemoveFile() { std::remove(g_file.c_str()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The file is rewritten for every input: a memory file system keeps that cheap.
  const char* dir = std::getenv("TMPDIR");
  // With the error code, a failed lookup of the folder yields false instead of throwing.
  std::error_code ec;
  const std::string folder = std::filesystem::is_directory("/dev/shm", ec) ? "/dev/shm" : dir && *dir ? dir : "/tmp";
  // The process id keeps fuzzers running side by side from overwriting each other's file.
  g_file = folder + "/aec-preset-fuzz-" + std::to_string(::getpid()) + ".dat";
  // Registered after g_file was constructed, so the handler runs before the string is destroyed.
  std::atexit(RemoveFile);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text = FileText(data, size);
  std::FILE* f = std::fopen(g_file.c_str(), "wb");
  FUZZ_CHECK(f != nullptr, "cannot write the input file");
  FUZZ_CHECK(std::fwrite(text.data(), 1, text.size(), f) == text.size(), "cannot write the input file");
  // Closing flushes the buffered bytes; the import opens the file by name and must find them
  // there.
  std::fclose(f);

  core::ParamImage image;
  // The odd factor gives each cell a different value, so a write to the wrong cell shows. The
  // product is unsigned because it wraps.
  for (int i = 0; i < core::CellCount; ++i)
    image[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(i) * 2246822519u);
  const core::ParamImage before = image;
  core::ParamImage want = image;

  const PresetStatus got = Import(image);
  const PresetStatus expected = Reference(text, want);
  FUZZ_CHECK(got == expected, "the import's verdict differs from the reference");
  if (got != PresetStatus::Ok) FUZZ_CHECK(image == before, "a refused file changed the image");
  // Reference leaves want untouched when it refuses, so this holds for both verdicts.
  FUZZ_CHECK(image == want, "the image does not hold exactly the file's cells");
  return 0;
}
