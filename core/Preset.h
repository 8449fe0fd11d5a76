// Preset files: the whole parameter image as scrambled text lines, how they are built, checked
// and read back (all or nothing), and how a file is written without risking the old one.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ParamImage.h"

namespace core {

// Byte k of every line is combined with byte k mod 8 of this key.
inline constexpr std::array<std::uint8_t, 8> PresetLineKey{0x3A, 0x7C, 0x15, 0xE2,
                                                           0x94, 0x5B, 0xC8, 0x06};
inline constexpr std::int32_t PresetHeaderMask = 0xA5;
inline constexpr std::int32_t PresetFileKind = 252;
inline constexpr std::int32_t PresetFormatVersion = 1;
// Addresses in the file use 600 cells per group, not the 601 of an image row.
inline constexpr int PresetGroupStride = 600;
inline constexpr int PresetAddressLimit = GroupCount * PresetGroupStride;  // 2400

// Cells a file keeps of group g: every mode block plus the one spare cell after the last.
constexpr int PresetCellsOfGroup(int group) { return ModeBlockSize * (HighestMode[group] + 1) + 1; }
inline constexpr int PresetCellCount = PresetCellsOfGroup(0) + PresetCellsOfGroup(1) +
                                       PresetCellsOfGroup(2) + PresetCellsOfGroup(3);  // 1453
inline constexpr int PresetLineCount = PresetCellCount + 3;  // two header lines and the trailer
// A saved file is about 50 KB; anything much larger is refused before it is read.
inline constexpr std::size_t PresetFileLimit = 1 << 20;

// --- Lines -------------------------------------------------------------------------------
// Two upper-case hex digits per byte, each byte XORed with the cycling line key.
std::string EncodePresetLine(std::string_view plain);
// The inverse; either letter case is read and an odd last character is ignored. Returns false
// and names the offending pair in `error` when a pair is not hexadecimal.
bool DecodePresetLine(std::string_view scrambled, std::string& plain, std::string* error = nullptr);
// Pieces between the separators, in order; two separators in a row give an empty piece.
std::vector<std::string> SplitText(std::string_view text, char separator);

// The 1456 scrambled lines of a file holding `image`.
std::vector<std::string> BuildPresetLines(const ParamImage& image);

// --- Reading -------------------------------------------------------------------------------
enum class PresetStatus {
  Ok,
  WrongFormat,  // the header numbers are not those of a preset file
  Damaged,      // the trailer does not match the line count, or a line names no cell
  ParseError,   // a pair is not hexadecimal or a piece is not a decimal number
  IoError,      // the file could not be read
};

struct PresetReadResult {
  PresetStatus status = PresetStatus::Ok;
  std::string message;  // what was wrong, for a person; empty when Ok
  bool ok() const { return status == PresetStatus::Ok; }
};

// One data line of a file: column 0..599 of the row of group 0..3.
struct PresetEntry {
  int group = 0;
  int column = 0;
  std::int32_t value = 0;
  bool operator==(const PresetEntry&) const = default;
};

// A file read and decoded but not yet stored: the import checks the header, asks the user,
// then applies.
struct DecodedPreset {
  std::vector<std::string> lines;  // plain lines in file order
};

// Reads every line (CR LF, LF or CR ends a line) and decodes it. IoError or ParseError. IoError
// too, before anything is read, for a file larger than PresetFileLimit and for anything that is
// not a regular file (a FIFO or a device never blocks the read).
PresetReadResult DecodePresetFile(const std::filesystem::path& file, DecodedPreset& out);
// Decodes already read lines. ParseError names the line and its pair.
PresetReadResult DecodePresetLines(std::span<const std::string> scrambled, DecodedPreset& out);
// WrongFormat when the two header numbers are wrong or missing; ParseError for a header line
// without a number.
PresetReadResult CheckPresetHeader(std::span<const std::string> lines);
// Checks the trailer and every data line and turns them into entries, in file order.
PresetReadResult ParsePresetData(std::span<const std::string> lines, std::vector<PresetEntry>& out);
// Stores checked entries into `image`, in file order.
void StorePresetEntries(std::span<const PresetEntry> entries, ParamImage& image);
// Stores the data lines into `image` only when every one of them is sound; otherwise the image
// is untouched and the result says why.
PresetReadResult ApplyPresetLines(std::span<const std::string> lines, ParamImage& image);
// The whole import without the question: decode, check the header, apply.
PresetReadResult ReadPresetFile(const std::filesystem::path& file, ParamImage& image);

// --- Writing -------------------------------------------------------------------------------
struct PresetWriteResult {
  bool ok = true;
  std::string message;  // the system's reason when not ok
};

// Writes the lines, each ending in CR LF, the careful way of ReplaceFile (core/SafeFile.h): an
// existing file is replaced only once the new one is complete, a read-only one is refused, a
// link is followed, and the old file's mode and owner carry over.
PresetWriteResult WritePresetFile(const std::filesystem::path& file, std::span<const std::string> lines);
PresetWriteResult SavePresetFile(const std::filesystem::path& file, const ParamImage& image);

// UTF-8 text <-> path, the same on every system (file names with spaces or Chinese included).
std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string PathToUtf8(const std::filesystem::path& path);

}  // namespace core
