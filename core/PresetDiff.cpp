// Changed cells in words, collapsed when long, and the blocks that carry them.
#include "core/PresetDiff.h"

#include <algorithm>
#include <map>
#include <regex>

#include "core/Frames.h"
#include "core/session/ValueText.h"

namespace core {

namespace {

// Turns the cell differences of a CellDiff into text for the user and block numbers for the
// upload. NameChanges resolves a block cell to its place, equaliser section, name and two values;
// ChangeLines folds that list, and LoadQuestionText puts the path and the total in front of it.
// ChangedBlocks walks the same diff with the same IsBlockCell test, so the text and the block
// numbers speak of the same cells.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  // The search goes on behind the inserted text, so a replacement that contains the searched words
  // is not replaced again. An empty search text would match everywhere and never end the loop.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string Trim(std::string text) {
  const auto blank = [](char c) { return c == ' '; };
  while (!text.empty() && blank(text.front())) text.erase(text.begin());
  while (!text.empty() && blank(text.back())) text.pop_back();
  return text;
}

}  // namespace

// English words of the generated names in Chinese; the controls' own names ("Music-PEQ",
// "ECHO-A", "Q") read the same in both languages.
std::string ChineseWords(std::string text) {
  // The pairs apply in this order: "EQ bypass" must stand before " bypass", which would otherwise
  // take its tail.
  static const std::pair<const char*, const char*> Words[] = {
      {"music volume", "音乐音量"}, {"microphone volume", "话筒音量"}, {"effect volume", "效果音量"},
      {"effect EQ", "效果 EQ"},     {"EQ bypass", "均衡直通"},         {" bypass", " 直通"},
      {" gain", " 增益"},           {" frequency", " 频率"},           {"L/R out, ", "L/R 输出 "},
      {"CEN Out, ", "中置输出 "},   {"Bass", "低音"},                  {"Mid", "中音"},
      {"Treble", "高音"},           {" Phase", " 相位"},
  };
  for (const auto& [english, chinese] : Words) ReplaceAll(text, english, chinese);
  static const std::regex band("\\bband (\\d+)");
  // "band 3 gain" arrives here as "band 3 增益" and leaves as "第 3 段 增益".
  return std::regex_replace(text, band, "第 $1 段");
}

namespace {

std::string Count(std::size_t n, bool english) {
  return english ? std::to_string(n) + (n == 1 ? " value" : " values") : std::to_string(n) + " 个值";
}

const ParamDef* DefOfCell(int cell) {
  const CellPlace at = PlaceOf(cell);
  // The mode is left out of the address, so one definition serves a cell in whichever mode block
  // it lies. Group 2, offset 5 gives 517.
  return FindParam(static_cast<std::uint16_t>(at.group * 256 + at.offset));
}

}  // namespace

std::string ParamName(const ParamDef& def, bool english) {
  const std::string name = def.name.empty() ? Trim(def.label.english) : def.name;
  if (english) return name;
  const std::string caption = Trim(def.label.chinese);
  if (caption.empty()) return ChineseWords(name);
  const std::string hint = Trim(def.label.english);
  if (!hint.empty() && name != hint) {
    // With the label "Repeat", "ECHO-A Repeat" keeps its first 7 characters, "ECHO-A ", and the
    // caption takes the place of the rest.
    if (name.size() > hint.size() && name.ends_with(hint)) return name.substr(0, name.size() - hint.size()) + caption;
    // The remainder keeps its leading space, which table entries such as " gain" need in order to
    // match.
    if (name.size() > hint.size() && name.starts_with(hint)) return caption + ChineseWords(name.substr(hint.size()));
  }
  return caption;
}

std::string PlaceName(int group, int mode, bool english) {
  switch (group) {
    case MusicGroup: return ModeName(ModeTable::Music, mode);
    case MicGroup: return ModeName(ModeTable::Mic, mode);
    case EffectGroup: return (english ? "Effect " : "效果 ") + ModeName(ModeTable::Effect, mode);
    default: return english ? "System" : "系统";
  }
}

std::string EqSectionOf(const ParamDef& def, int mode) {
  if (def.eq < 0 || def.eq >= EqCount) return "";
  // The range check above must come first, as a negative eq would become a huge index in this
  // cast.
  if (def.eq != 2) return EqCaption[static_cast<std::size_t>(def.eq)];
  const EffectBlockNaming naming = EffectBlockNames(mode);
  // Equaliser 2 is split into two blocks whose captions depend on the mode: band 5 still belongs
  // to the first, band 6 to the second. The bypass cell is told apart by its address instead.
  const bool second = def.band > 5 || def.address == EqBypassAddress(2, true);
  return second ? naming.captionB : naming.captionA;
}

std::string ChangeValueText(const ParamDef& def, std::int32_t value) {
  if (def.format == Format::EqGain) return Level(value);
  return ShownValue(def, value);
}

std::vector<NamedChange> NameChanges(const CellDiff& diff, bool english) {
  std::vector<NamedChange> named;
  for (const CellChange& c : diff.changes()) {
    if (!IsBlockCell(c.cell)) continue;
    const CellPlace at = PlaceOf(c.cell);
    NamedChange n;
    n.cell = c.cell;
    n.group = at.group;
    n.mode = at.mode;
    n.place = PlaceName(at.group, at.mode, english);
    if (const ParamDef* def = DefOfCell(c.cell)) {
      // Set before the name, because a bypass cell builds its name from the section.
      n.section = EqSectionOf(*def, at.mode);
      n.name = ParamName(*def, english);
      // The bypass button is named by the block it bypasses in this mode ("REV-PEQ bypass").
      if (def->kind == Kind::EqBypass) n.name = n.section + (english ? " bypass" : " 直通");
      n.before = ChangeValueText(*def, c.before);
      n.after = ChangeValueText(*def, c.after);
    } else {
      // A cell no control shows still reaches the processor with its block.
      n.name = (english ? "cell " : "单元 ") + std::to_string(at.offset);
      // Without a definition there is no format to apply, so the raw numbers are shown. The
      // section stays empty, which puts the cell among the other values of its place in
      // ChangeLines.
      n.before = std::to_string(c.before);
      n.after = std::to_string(c.after);
    }
    named.push_back(std::move(n));
  }
  return named;
}

std::string ChangeLine(const NamedChange& change) {
  return change.place + " · " + change.name + ": " + change.before + " → " + change.after;
}

std::vector<std::string> ChangeLines(const CellDiff& diff, bool english, std::size_t listUpTo, std::size_t maxLines) {
  const std::vector<NamedChange> named = NameChanges(diff, english);
  std::vector<std::string> lines;
  // Exactly listUpTo changes are still listed one by one; maxLines plays no part in this short
  // form.
  if (named.size() <= listUpTo) {
    for (const NamedChange& n : named) lines.push_back(ChangeLine(n));
    return lines;
  }
  // Per place, its equalisers and the rest, each in the order of its first change.
  struct Part {
    std::string title;
    // Points into named, which must stay unchanged while the parts are in use.
    std::vector<const NamedChange*> changes;
  };
  std::vector<Part> parts;
  std::map<std::string, std::size_t> index;
  for (const NamedChange& n : named) {
    const std::string key = n.place + "\x1f" + n.section;
    // The map only finds a part again; the order comes from the vector. For a new key the stored
    // index is the slot that the push_back below fills.
    auto [it, added] = index.emplace(key, parts.size());
    if (added) parts.push_back({n.section.empty() ? n.place : n.place + " · " + n.section, {}});
    parts[it->second].changes.push_back(&n);
  }
  for (const Part& part : parts) {
    // Three changes are still written out, a fourth folds them into one line.
    if (part.changes.size() > 3) {
      const std::size_t n = part.changes.size();
      // All changes of a part share one section, so the first speaks for the rest.
      const bool rest = part.changes.front()->section.empty();
      if (!rest) lines.push_back(part.title + ": " + Count(n, english));
      else if (english) lines.push_back(part.title + ": " + std::to_string(n) + " other values");
      else lines.push_back(part.title + "：" + std::to_string(n) + " 个其他值");
    } else {
      for (const NamedChange* n : part.changes) lines.push_back(ChangeLine(*n));
    }
  }
  if (lines.size() > maxLines) {
    // The closing line takes one of the places: 30 lines with a limit of 24 keep 23 and report 7
    // more. It counts lines, not values, and maxLines must be at least 1 or the subtraction wraps.
    const std::size_t more = lines.size() - (maxLines - 1);
    lines.resize(maxLines - 1);
    lines.push_back(english ? "… and " + std::to_string(more) + " more lines" : "… 另有 " + std::to_string(more) + " 行");
  }
  return lines;
}

std::vector<int> ChangedBlocks(const CellDiff& diff) {
  std::vector<int> blocks;
  for (const CellChange& c : diff.changes()) {
    if (!IsBlockCell(c.cell)) continue;
    const CellPlace at = PlaceOf(c.cell);
    blocks.push_back(UploadBlockNumber({at.group, at.mode}));
  }
  std::sort(blocks.begin(), blocks.end());
  // unique drops only equal neighbours, hence the sort before it. A block with many changed cells
  // is thus listed once.
  blocks.erase(std::unique(blocks.begin(), blocks.end()), blocks.end());
  return blocks;
}

std::string LoadQuestionText(const std::string& path, const CellDiff& diff, bool english) {
  // Counted from the changes and not from the lines, so folding and cutting the list do not lower
  // the total.
  const std::size_t cells = NameChanges(diff, english).size();
  std::string text = "是否下载这个文件：" + path + "\n\n";
  text += english ? "It changes " + Count(cells, true) + ":" : "它将修改 " + Count(cells, false) + "：";
  for (const std::string& line : ChangeLines(diff, english)) text += "\n  " + line;
  return text;
}

// The caller has to know already that nothing differs; online only chooses whether the text speaks
// of the processor or of the settings shown.
std::string NothingChangesText(const std::string& path, bool online, bool english) {
  if (english)
    return path + "\n" +
           (online ? "The processor already holds these settings: nothing was written."
                   : "These settings are the ones shown already: nothing changed.");
  return path + "\n" + (online ? "处理器已是这些设置，未写入任何内容。" : "这些设置与当前显示的相同，没有任何改变。");
}

}  // namespace core
