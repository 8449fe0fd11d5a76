// Catalogue rows by name and values as the window shows them.
#include "core/session/ValueText.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <vector>

namespace core {

namespace {

// Indexed by group number. The words must stay in lower case and without blanks, since
// FindParamByName compares them with a folded prefix.
constexpr const char* GroupWords[GroupCount] = {"system", "music", "mic", "effect"};
constexpr const char* GroupWordsChinese[GroupCount] = {"系统", "音乐", "话筒", "效果"};
// Indexed by the stored value 0..10, so 5 shows "natural" and 7 shows "#2".
constexpr const char* KeyMarks[11] = {"b5", "b4", "b3", "b2", "b1", "natural", "#1", "#2", "#3", "#4", "#5"};

// Lower case (ASCII only, so Chinese stays as it is), without blanks.
std::string Folded(std::string_view text) {
  std::string out;
  // The casts matter for Chinese text: its bytes can be negative as plain char, which the cctype
  // functions do not accept.
  for (const char c : text)
    if (!std::isspace(static_cast<unsigned char>(c))) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  return text;
}

// `folded` must have been through Folded already. The empty tests keep an empty search text from
// matching rows that lack a name or label.
bool NameOfRow(const ParamDef& def, const std::string& folded) {
  return (!def.name.empty() && Folded(def.name) == folded) ||
         (!def.label.chinese.empty() && Folded(def.label.chinese) == folded) ||
         (!def.label.english.empty() && Folded(def.label.english) == folded);
}

std::vector<const ParamDef*> RowsNamed(const std::string& folded, int group) {
  std::vector<const ParamDef*> rows;
  for (const ParamDef& def : Catalogue())
    if ((group < 0 || def.group() == group) && NameOfRow(def, folded)) rows.push_back(&def);
  return rows;
}

// The whole text has to be a number up to 0xFFFF: "0x0105" and "261" both give 261, while "2dB",
// "-1", "0x" and "65536" give nullopt.
std::optional<std::uint16_t> AddressText(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  unsigned value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (ec != std::errc{} || end != text.data() + text.size() || text.empty() || value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// A shown text split into its number and what follows ("+2.0dB" -> 2.0, "db"); no number for
// texts that do not start with one ("OFF", "x2", "Music 3").
struct NumberAndUnit {
  std::optional<double> number;
  std::string unit;
};
NumberAndUnit Split(const std::string& folded) {
  std::size_t i = 0;
  if (i < folded.size() && (folded[i] == '+' || folded[i] == '-')) ++i;
  const std::size_t digits = i;
  while (i < folded.size() && (std::isdigit(static_cast<unsigned char>(folded[i])) || folded[i] == '.')) ++i;
  if (i == digits) return {std::nullopt, folded};
  std::string number = folded.substr(folded[0] == '+' ? 1 : 0, i - (folded[0] == '+' ? 1 : 0));
  char* end = nullptr;
  const double value = std::strtod(number.c_str(), &end);
  // The scan above takes any run of digits and points, so "1.2.3" gets this far; strtod stops
  // after "1.2", and the text counts as having no number.
  if (end != number.c_str() + number.size()) return {std::nullopt, folded};
  return {value, folded.substr(i)};
}

bool SameValueText(const std::string& shown, const std::string& typed) {
  const std::string a = Folded(shown), b = Folded(typed);
  if (a == b) return true;
  const NumberAndUnit s = Split(a), t = Split(b);
  if (!s.number || !t.number) return false;
  // A typed unit must match, a missing one is accepted: for "+2.0dB" both "2" and "2 db" fit,
  // "2Hz" does not.
  return std::fabs(*s.number - *t.number) < 1e-9 && (t.unit.empty() || t.unit == s.unit);
}

}  // namespace

std::string GroupWord(int group) { return group >= 0 && group < GroupCount ? GroupWords[group] : ""; }

std::string QualifiedName(const ParamDef& def) {
  const std::string name = def.name.empty() ? std::string(Trimmed(def.label.english)) : def.name;
  // The search covers all groups and also compares captions and labels, so a name that equals
  // another row's label counts as shared too.
  if (RowsNamed(Folded(name), -1).size() <= 1) return name;
  return GroupWord(def.group()) + ":" + name;
}

NameLookup FindParamByName(std::string_view text) {
  text = Trimmed(text);
  // Addresses come first, so a text that reads as a number is never looked up as a name, even when
  // no row has that address.
  if (const auto address = AddressText(text)) {
    if (const ParamDef* def = FindParam(*address)) return {def, {}};
    return {nullptr, "no parameter has the address " + std::string(text)};
  }
  int group = -1;
  std::string name(text);
  if (const auto colon = name.find(':'); colon != std::string::npos) {
    const std::string word = Folded(name.substr(0, colon));
    for (int g = 0; g < GroupCount; ++g)
      if (word == GroupWords[g] || word == GroupWordsChinese[g]) group = g;
    // The prefix is cut off only when it is a group word; otherwise the colon stays part of the
    // name and all groups are searched.
    if (group >= 0) name = name.substr(colon + 1);
  }
  const std::vector<const ParamDef*> rows = RowsNamed(Folded(name), group);
  if (rows.size() == 1) return {rows.front(), {}};
  if (rows.empty()) return {nullptr, "no parameter is called \"" + std::string(text) + "\""};
  std::string error = "\"" + std::string(text) + "\" could be";
  // Candidates are listed by qualified name, a form this lookup reads back.
  for (std::size_t i = 0; i < rows.size(); ++i) error += (i ? ", " : " ") + QualifiedName(*rows[i]);
  return {nullptr, error};
}

std::string ShownValue(const ParamDef& def, std::int32_t v) {
  switch (def.format) {
    // Only the low byte counts here, so 256 shows as off, whereas Bypass below tests the whole
    // value.
    case Format::OnOff: return (v & 0xFF) != 0 ? OnCaption : OffCaption;
    case Format::Bypass: return v != 0 ? OnCaption : OffCaption;
    case Format::Phase: return v != 0 ? PhaseInvertedCaption : PhaseNormalCaption;
    case Format::Input: return v >= 0 && v < static_cast<int>(InputNames.size()) ? InputNames[static_cast<std::size_t>(v)] : Integer(v);
    case Format::Key: return v >= 0 && v < 11 ? KeyMarks[v] : Integer(v);
    case Format::Balance: {
      const auto [left, right] = Balance(v);
      return "L:" + left + " R:" + right;
    }
    default: break;
  }
  const std::string text = FormatValue(def, v);
  return text.empty() ? Integer(v) : text;
}

// Works backwards by search: each value of the row's range is formatted with ShownValue and
// compared, so the two cannot drift apart. Where several values show the same text, the lowest is
// returned.
std::optional<std::int32_t> ParseShownValue(const ParamDef& def, std::string_view text) {
  std::string typed(Trimmed(text));
  if (typed.empty()) return std::nullopt;
  // The balance may be given by one side alone.
  if (def.format == Format::Balance) {
    const std::string f = Folded(typed);
    for (std::int32_t v = def.min; v <= def.max; ++v) {
      const auto [left, right] = Balance(v);
      // Folding has removed the blank between the sides, so "L:20 R:80" is compared as "l:20r:80".
      if (f == "l:" + left + "r:" + right || f == "l:" + left || f == "r:" + right) return v;
    }
    return std::nullopt;
  }
  for (std::int32_t v = def.min; v <= def.max; ++v)
    if (SameValueText(ShownValue(def, v), typed)) return v;
  return std::nullopt;
}

std::string ShownRange(const ParamDef& def) {
  // Up to four values are listed one by one: 0..3 gives four texts, 0..4 only its two ends.
  if (def.max - def.min < 4) {
    std::string all;
    for (std::int32_t v = def.min; v <= def.max; ++v) all += (v == def.min ? "" : ", ") + ShownValue(def, v);
    return all;
  }
  return ShownValue(def, def.min) + " .. " + ShownValue(def, def.max);
}

}  // namespace core
