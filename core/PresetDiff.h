// What a change of the whole image would do, in words a user reads before saying Yes: each
// changed cell by page, mode and parameter name with both values as the window shows them,
// collapsed per equaliser or page when there are many; and the blocks that carry the change.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "CellDiff.h"
#include "Catalogue.h"

namespace core {

// One changed cell in words.
struct NamedChange {
  int cell = 0;
  int group = 0;
  int mode = 0;
  std::string place;    // "Music 2", "MIC 1", "Effect KTV3", "System" (效果 KTV3, 系统)
  std::string section;  // the equaliser's caption for its cells ("Music-PEQ", "ECHO-B-PEQ"), else ""
  std::string name;     // "Music-PEQ band 3 gain" / "Music-PEQ 第 3 段 增益"
  std::string before;   // the values as shown: "-2.0dB", "OFF", "Music 3"
  std::string after;
};

// The parameter's name in the language asked for: the English name, or the label's Chinese
// caption with what the English name adds to it ("ECHO-A Repeat" is "ECHO-A 重复次数").
std::string ParamName(const ParamDef& def, bool english);
// English words of the generated names in Chinese ("band 3 gain" is "第 3 段 增益"); the
// controls' own names ("Music-PEQ", "ECHO-A", "Q") read the same in both languages.
std::string ChineseWords(std::string text);
// "Music 2", "MIC 1", "Effect KTV3" / "效果 KTV3", "System" / "系统".
std::string PlaceName(int group, int mode, bool english);
// The caption of the equaliser block a band or bypass cell belongs to in that mode; "" for a
// cell of no equaliser.
std::string EqSectionOf(const ParamDef& def, int mode);
// A value as the change list shows it: a gain with its sign ("+1.5dB"), everything else as the
// window shows it.
std::string ChangeValueText(const ParamDef& def, std::int32_t value);

// The block cells of the diff in words, in cell order.
std::vector<NamedChange> NameChanges(const CellDiff& diff, bool english);
// "Music 2 · Music-PEQ band 3 gain: -2.0dB → +1.5dB".
std::string ChangeLine(const NamedChange& change);

// The lines of the list: one per change while there are at most `listUpTo`; beyond that every
// equaliser (or the rest of a page's mode) with more than three changes is one line
// ("Music 2 · Music-PEQ: 12 values"), and at most `maxLines` lines are shown, the last saying
// how many more there are.
std::vector<std::string> ChangeLines(const CellDiff& diff, bool english, std::size_t listUpTo = 12,
                                     std::size_t maxLines = 24);

// The upload numbers of the blocks holding a changed cell, in upload order (system first).
std::vector<int> ChangedBlocks(const CellDiff& diff);

// The load question: the first line as always ("是否下载这个文件：" and the path), then what
// would change in the language shown.
std::string LoadQuestionText(const std::string& path, const CellDiff& diff, bool english);
// Said instead of the question when the file holds nothing new.
std::string NothingChangesText(const std::string& path, bool online, bool english);

}  // namespace core
