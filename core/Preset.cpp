// Building, checking and reading preset lines, and reading and writing preset files.
#include "core/Preset.h"

#include <charconv>
#include <system_error>

#include "core/SafeFile.h"

namespace core {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// Returns -1 for a character that is no hexadecimal digit; both cases are accepted.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The text in quotes, with bytes that would not print shown as \xNN: decoded garbage must not
// reach a terminal or a message box raw.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  // Taking each byte as unsigned keeps the shift below within 0 to 15, the range of HexDigits.
  for (unsigned char c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += HexDigits[c >> 4];
      out += HexDigits[c & 0xF];
    }
  }
  out += '"';
  return out;
}

std::string LineLabel(std::size_t index) { return "line " + std::to_string(index + 1) + ": "; }

// The whole text must be one number that fits 32 bits; a leading plus or blank fails. A text such
// as "12x" returns false but has already written 12, so value counts only on true.
bool ParseInt(std::string_view text, std::int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

PresetReadResult Fail(PresetStatus status, std::string message) { return {status, std::move(message)}; }

// Piece 1 of a header or trailer line read as a number.
PresetReadResult NumberAfterBlank(std::span<const std::string> lines, std::size_t index, std::int32_t& value) {
  // Pieces after the second are ignored. Two blanks in a row make the second piece empty, which is
  // then refused as no integer.
  const std::vector<std::string> pieces = SplitText(lines[index], ' ');
  if (pieces.size() < 2)
    return Fail(PresetStatus::ParseError, LineLabel(index) + Quote(lines[index]) + " has no number after a blank");
  if (!ParseInt(pieces[1], value))
    return Fail(PresetStatus::ParseError, LineLabel(index) + Quote(pieces[1]) + " is not a decimal integer");
  return {};
}

}  // namespace

// Each byte is XORed with a key byte and written as two hexadecimal digits, high one first. The
// key restarts with each line, so a line can be encoded or decoded without its neighbours, and the
// same XOR in DecodePresetLine undoes it.
std::string EncodePresetLine(std::string_view plain) {
  std::string out;
  out.reserve(plain.size() * 2);
  for (std::size_t k = 0; k < plain.size(); ++k) {
    const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(plain[k]) ^ PresetLineKey[k % 8]);
    out += HexDigits[b >> 4];
    out += HexDigits[b & 0xF];
  }
  return out;
}

bool DecodePresetLine(std::string_view scrambled, std::string& plain, std::string* error) {
  plain.clear();
  plain.reserve(scrambled.size() / 2);
  // Digits are taken in pairs; a single digit left at the end is not read.
  for (std::size_t i = 0; i + 1 < scrambled.size(); i += 2) {
    const int high = HexValue(scrambled[i]);
    const int low = HexValue(scrambled[i + 1]);
    if (high < 0 || low < 0) {
      if (error) *error = Quote(scrambled.substr(i, 2)) + " is not a hexadecimal number";
      // A failed line leaves no half-decoded text behind.
      plain.clear();
      return false;
    }
    // i counts digits and i / 2 counts bytes, so the key position is the one EncodePresetLine used
    // for this byte.
    plain += static_cast<char>((high << 4 | low) ^ PresetLineKey[(i / 2) % 8]);
  }
  return true;
}

// Gives one piece more than there are separators, so an empty text yields one empty piece and
// piece 0 can be read without a check. Neighbouring separators are not merged: "5  7" split at
// blanks gives "5", "" and "7".
std::vector<std::string> SplitText(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  for (;;) {
    const std::size_t at = text.find(separator, start);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::vector<std::string> BuildPresetLines(const ParamImage& image) {
  std::vector<std::string> lines;
  lines.reserve(PresetLineCount);
  lines.push_back(EncodePresetLine("DS521 " + std::to_string(PresetFileKind ^ PresetHeaderMask)));
  lines.push_back(EncodePresetLine("Korvane " + std::to_string(PresetFormatVersion ^ PresetHeaderMask)));
  // Starts at 1, the index of the second header line counted from 0, so that the increment before
  // each data line makes n that line's own index. ParsePresetData relies on this to undo the XOR.
  std::int32_t n = 1;
  for (int g = 0; g < GroupCount; ++g) {
    for (int j = 0; j < PresetCellsOfGroup(g); ++j) {
      ++n;
      // The file numbers cells with PresetGroupStride between groups, while the image index below
      // uses GroupRowSize; the two must not be mixed.
      const std::int32_t address = PresetGroupStride * g + j;
      const std::int32_t value = image[g * GroupRowSize + j];
      // Both numbers are XORed with the line's index. The first data line has n = 2, so address 0
      // with value 5 is written as "2 7", and reading it gives 2 ^ 2 = 0 and 2 ^ 7 = 5. A data
      // line moved to another position would decode differently.
      lines.push_back(EncodePresetLine(std::to_string(address ^ n) + ' ' + std::to_string(n ^ value)));
    }
  }
  // One more step gives the index of the trailer itself, which equals the number of lines before
  // it.
  ++n;
  lines.push_back(EncodePresetLine("Intoal: " + std::to_string(n)));
  return lines;
}

PresetReadResult DecodePresetLines(std::span<const std::string> scrambled, DecodedPreset& out) {
  std::vector<std::string> plain(scrambled.size());
  for (std::size_t i = 0; i < scrambled.size(); ++i) {
    std::string error;
    if (!DecodePresetLine(scrambled[i], plain[i], &error))
      return Fail(PresetStatus::ParseError, LineLabel(i) + error);
  }
  // Handed over only when every line has decoded, so a failure leaves out as it was.
  out.lines = std::move(plain);
  return {};
}

PresetReadResult DecodePresetFile(const std::filesystem::path& file, DecodedPreset& out) {
  std::string text;
  if (const FileOutcome read = ReadBoundedFile(file, PresetFileLimit, text); !read.ok())
    return Fail(PresetStatus::IoError, "cannot read " + Quote(PathToUtf8(file)) + ": " + read.error);

  // A line ends at CR LF, LF or CR; a break at the very end starts no further line.
  std::vector<std::string> lines;
  std::size_t start = 0;
  // An empty file gives no lines at all and is refused later by CheckPresetHeader.
  while (start < text.size()) {
    const std::size_t at = text.find_first_of("\r\n", start);
    if (at == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, at - start));
    start = at + 1;
    // CR LF counts as one break; without this step the LF would add an empty line and shift the
    // index that each data line is XORed with.
    if (text[at] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return DecodePresetLines(lines, out);
}

PresetReadResult CheckPresetHeader(std::span<const std::string> lines) {
  if (lines.size() < 2) return Fail(PresetStatus::WrongFormat, "wrong format: the file has no header");
  std::int32_t kind = 0, version = 0;
  if (PresetReadResult r = NumberAfterBlank(lines, 0, kind); !r.ok()) return r;
  if (PresetReadResult r = NumberAfterBlank(lines, 1, version); !r.ok()) return r;
  // The mask is undone for the comparison only; the message shows the numbers as they stand in the
  // file.
  if ((kind ^ PresetHeaderMask) != PresetFileKind || (version ^ PresetHeaderMask) != PresetFormatVersion)
    return Fail(PresetStatus::WrongFormat, "wrong format: the header numbers " + std::to_string(kind) + " and " +
                                               std::to_string(version) + " are not those of a preset file");
  return {};
}

PresetReadResult ParsePresetData(std::span<const std::string> lines, std::vector<PresetEntry>& out) {
  const std::size_t count = lines.size();
  if (count == 0) return Fail(PresetStatus::Damaged, "damaged file: it has no trailer line");
  std::int32_t told = 0;
  if (PresetReadResult r = NumberAfterBlank(lines, count - 1, told); !r.ok()) return r;
  // A file cut short at a line end has a data line last, and a data line whose cell holds 0
  // carries its own line number second: it would pass the count below as a trailer.
  if (SplitText(lines[count - 1], ' ')[0] != "Intoal:")
    return Fail(PresetStatus::Damaged, "damaged file: the last line " + Quote(lines[count - 1]) + " is no trailer");
  // The trailer's number plus itself must give the line count: two headers, three data lines and a
  // trailer are 6 lines, and the trailer says 5. The sum is made in 64 bits so that the largest
  // 32-bit number cannot overflow.
  if (static_cast<std::int64_t>(told) + 1 != static_cast<std::int64_t>(count))
    return Fail(PresetStatus::Damaged, "damaged file: the last line counts " + std::to_string(told) +
                                           " lines before it, but there are " + std::to_string(count - 1));

  std::vector<PresetEntry> entries;
  // The two headers and the trailer are no entries. The test keeps the unsigned subtraction from
  // wrapping round on a shorter list.
  entries.reserve(count > 3 ? count - 3 : 0);
  // Starts after the two header lines and stops before the trailer.
  for (std::size_t n = 2; n + 1 < count; ++n) {
    const std::vector<std::string> pieces = SplitText(lines[n], ' ');
    std::int32_t first = 0, second = 0;
    if (pieces.size() != 2)
      return Fail(PresetStatus::ParseError, LineLabel(n) + Quote(lines[n]) + " is not two numbers");
    for (int p = 0; p < 2; ++p) {
      if (!ParseInt(pieces[p], p == 0 ? first : second))
        return Fail(PresetStatus::ParseError, LineLabel(n) + Quote(pieces[p]) + " is not a decimal integer");
    }
    const auto key = static_cast<std::int32_t>(n);
    // XOR with the same index gives the address back. A negative number in the file makes it
    // negative, hence the lower bound in the check below.
    const std::int32_t address = key ^ first;
    if (address < 0 || address >= PresetAddressLimit)
      return Fail(PresetStatus::Damaged, "damaged file: " + LineLabel(n) + "address " + std::to_string(address) +
                                             " lies outside the parameter image");
    entries.push_back({address / PresetGroupStride, address % PresetGroupStride, key ^ second});
  }
  // Entries reach the caller only after the last line has passed.
  out = std::move(entries);
  return {};
}

// Group and column must name a cell of the image, as the index is used unchecked. When an address
// occurs twice, the later entry wins.
void StorePresetEntries(std::span<const PresetEntry> entries, ParamImage& image) {
  for (const PresetEntry& e : entries) image[e.group * GroupRowSize + e.column] = e.value;
}

// All lines are parsed before the first cell is stored, so a damaged file leaves the image
// unchanged. The header is not looked at here; ReadPresetFile checks it first.
PresetReadResult ApplyPresetLines(std::span<const std::string> lines, ParamImage& image) {
  std::vector<PresetEntry> entries;
  PresetReadResult result = ParsePresetData(lines, entries);
  if (result.ok()) StorePresetEntries(entries, image);
  return result;
}

PresetReadResult ReadPresetFile(const std::filesystem::path& file, ParamImage& image) {
  DecodedPreset decoded;
  if (PresetReadResult r = DecodePresetFile(file, decoded); !r.ok()) return r;
  // Checked before the data, so that a file of another kind is reported as a wrong format and not
  // as a damaged preset.
  if (PresetReadResult r = CheckPresetHeader(decoded.lines); !r.ok()) return r;
  return ApplyPresetLines(decoded.lines, image);
}

PresetWriteResult WritePresetFile(const std::filesystem::path& file, std::span<const std::string> lines) {
  std::string text;
  std::size_t size = 0;
  // The 2 is for the CR LF put after each line, the last one included.
  for (const std::string& line : lines) size += line.size() + 2;
  text.reserve(size);
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  // The complete text is built before the file is touched, and goes out in one call.
  if (const FileOutcome saved = ReplaceFile(file, text); !saved.ok())
    return {false, "cannot save " + Quote(PathToUtf8(file)) + ": " + saved.error};
  return {};
}

PresetWriteResult SavePresetFile(const std::filesystem::path& file, const ParamImage& image) {
  return WritePresetFile(file, BuildPresetLines(image));
}

std::filesystem::path PathFromUtf8(std::string_view utf8) {
  // The char8_t string tells the path that the bytes are UTF-8; from a plain char string it would
  // assume the platform's own narrow encoding, which on Windows can be another one.
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const std::filesystem::path& path) {
  // In C++20 u8string() returns char8_t text, which does not convert to std::string, so it is
  // copied byte by byte.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace core
