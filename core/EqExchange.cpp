// Peaking-filter text in and out of one equaliser.
#include "core/EqExchange.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <set>

#include "core/Catalogue.h"
#include "core/PresetDiff.h"

namespace core {

namespace {

std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast matters because std::tolower is undefined for negative char values, which UTF-8 bytes
  // can be.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::vector<std::string> Words(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) {
      if (!word.empty()) words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// A number, with the unit written straight after it allowed ("100Hz").
bool ReadNumber(const std::string& word, const char* unit, double& out) {
  const char* begin = word.data();
  const char* end = word.data() + word.size();
  // std::from_chars accepts a minus sign but not a plus, so "+3.0" needs its sign skipped first.
  if (begin != end && *begin == '+') ++begin;
  const auto [stop, ec] = std::from_chars(begin, end, out);
  // std::from_chars also reads "inf" and "nan", which must not reach the rounding in Stored.
  if (ec != std::errc{} || !std::isfinite(out)) return false;
  const std::string rest = Lower(std::string_view(stop, static_cast<std::size_t>(end - stop)));
  // `unit` has to be passed in lower case, since only the text is lowered. Anything else left over
  // fails the word, so "1,5" is refused rather than read as 1.
  return rest.empty() || rest == unit;
}

// "Filter 3:" or "Filter:" at the start of a line: the rest after the colon and the number.
bool FilterHead(const std::string& line, int& number, std::string& rest) {
  const std::string lower = Lower(line);
  if (!lower.starts_with("filter")) return false;
  std::size_t i = 6;
  while (i < line.size() && line[i] == ' ') ++i;
  // At most six digits are taken, which keeps the number well inside an int. A seventh digit then
  // stands where the colon is expected, and the line counts as no filter.
  const std::size_t digits = i;
  while (i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])) && i - digits < 6) ++i;
  std::size_t colon = i;
  while (colon < line.size() && line[colon] == ' ') ++colon;
  if (colon >= line.size() || line[colon] != ':') return false;
  number = 0;
  // Without digits the number stays 0, which PlanEqImport takes as unnumbered; an explicit "Filter
  // 0:" is treated the same way.
  if (i > digits) std::from_chars(line.data() + digits, line.data() + i, number);
  rest = line.substr(colon + 1);
  return true;
}

std::string Tidy(double v) {
  // As a person wrote it: up to three decimals, no trailing zeros.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.3f", v);
  std::string text = buffer;
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  // The zero trimming stops at the decimal point, so 3.0 goes from "3.000" to "3." and loses the
  // point here.
  if (text.back() == '.') text.pop_back();
  // A tiny negative such as -0.0004 prints as "-0.000" and would otherwise be shown as "-0".
  if (text == "-0") text = "0";
  return text;
}

std::int32_t Stored(double v, double scale, double offset, std::int32_t lo, std::int32_t hi) {
  // Clamping happens while the value is still a double, so a huge number in the text cannot
  // overflow the conversion to an integer. A gain of -3.0 dB with scale 10 and offset 120 becomes
  // 90.
  const double x = std::clamp(v * scale + offset, static_cast<double>(lo), static_cast<double>(hi));
  return static_cast<std::int32_t>(std::lround(x));
}

int EqOf(int group) { return std::clamp(group, 1, 3) - 1; }

}  // namespace

EqTextParse ParseEqText(std::string_view text) {
  EqTextParse parse;
  int lineNumber = 0;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    const std::string line(text.substr(start, end - start));
    ++lineNumber;
    // CR LF is skipped as one break, so it does not add an empty line and shift the reported line
    // numbers. At the end of the text start moves past the size and the loop ends.
    start = end + (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n' ? 2 : 1);

    int number = 0;
    std::string rest;
    std::string trimmed = line;
    // On a blank line the search returns npos, and erasing that many characters leaves an empty
    // string.
    trimmed.erase(0, trimmed.find_first_not_of(" \t"));
    if (!FilterHead(trimmed, number, rest)) continue;  // titles, notes, comments, preamp
    const std::vector<std::string> words = Words(rest);
    EqTextFilter filter;
    filter.line = lineNumber;
    filter.number = number;
    // Both the state and the type must be present before words[1] is read below.
    if (words.size() < 2 || (Lower(words[0]) != "on" && Lower(words[0]) != "off")) {
      parse.problems.push_back({lineNumber, EqLineFault::Unreadable, ""});
      continue;
    }
    filter.on = Lower(words[0]) == "on";
    const std::string type = Lower(words[1]);
    // Passed over without a problem, so empty slots do not make the user confirm anything.
    if (type == "none") continue;  // an empty slot of REW's list
    if (type != "pk" && type != "peq") {
      std::string shown = words[1];
      if (shown.size() > 12) shown.resize(12);
      parse.problems.push_back({lineNumber, EqLineFault::UnsupportedType, shown});
      continue;
    }
    // The three flags record which values were read; `sound` turns false at the first word that
    // does not fit and ends the loop.
    bool fc = false, gain = false, q = false, sound = true;
    for (std::size_t w = 2; w < words.size() && sound; ++w) {
      const std::string key = Lower(words[w]);
      // Guards the ++w in the branches below: a key at the very end of the line has no value to
      // read.
      const bool last = w + 1 >= words.size();
      // The value is consumed together with its key. In "Fc 100 Hz" the separate unit comes round
      // as the next word and is accepted by the last branch, while "100Hz" is handled by
      // ReadNumber. An unknown key makes the whole line unreadable.
      if (key == "fc") sound = !last && (fc = ReadNumber(words[++w], "hz", filter.fc));
      else if (key == "gain") sound = !last && (gain = ReadNumber(words[++w], "db", filter.gainDb));
      else if (key == "q") sound = !last && (q = ReadNumber(words[++w], "", filter.q));
      else if (key != "hz" && key != "db") sound = false;
    }
    if (!sound || !fc || !gain || !q) {
      parse.problems.push_back({lineNumber, EqLineFault::Unreadable, ""});
      continue;
    }
    parse.filters.push_back(filter);
  }
  return parse;
}

// Clamps come before refused lines, each in the order PlanEqImport sorted them. `asked` is in the
// units of the text, whereas `stored` is the raw cell value and has to go through a formatter.
std::vector<std::string> EqImportPlan::Reports(bool english) const {
  std::vector<std::string> reports;
  for (const BandClamp& c : clamps) {
    const std::string band = english ? "band " + std::to_string(c.band) + ": " : "第 " + std::to_string(c.band) + " 段：";
    switch (c.what) {
      case BandClamp::Gain:
        reports.push_back(band + (english ? "gain " : "增益 ") + Tidy(c.asked) + " dB → " + Level(c.stored) +
                          (english ? " (-12.0 to +12.0 dB in 0.1 dB steps)" : "（-12.0 至 +12.0 dB，步长 0.1 dB）"));
        break;
      case BandClamp::Q:
        reports.push_back(band + "Q " + Tidy(c.asked) + " → " + EqQText(c.stored) +
                          (english ? " (0.1 to 15.0 in steps of 0.1)" : "（0.1 至 15.0，步长 0.1）"));
        break;
      case BandClamp::Frequency:
        reports.push_back(band + (english ? "frequency " : "频率 ") + Tidy(c.asked) + " Hz → " + EqFreqText(c.stored) +
                          (english ? " (20 to 20000 Hz in 1 Hz steps)" : "（20 至 20000 Hz，步长 1 Hz）"));
        break;
    }
  }
  for (const EqLineProblem& p : refused) {
    const std::string line = english ? "line " + std::to_string(p.line) + ": " : "第 " + std::to_string(p.line) + " 行：";
    // `detail` holds the filter type for an unsupported type and the band number for the two band
    // faults; it is empty for an unreadable line.
    switch (p.fault) {
      case EqLineFault::UnsupportedType:
        reports.push_back(line + (english ? p.detail + " filters are not supported, only peaking (PK) ones; left out"
                                          : "不支持 " + p.detail + " 滤波器，只支持峰值（PK）滤波器；已略过"));
        break;
      case EqLineFault::Unreadable:
        reports.push_back(line + (english ? "no frequency, gain and Q can be read here; left out"
                                          : "读不出频率、增益和 Q；已略过"));
        break;
      case EqLineFault::NoSuchBand:
        reports.push_back(line + (english ? "the equaliser has no band " + p.detail + "; left out"
                                          : "均衡器没有第 " + p.detail + " 段；已略过"));
        break;
      case EqLineFault::BandTwice:
        reports.push_back(line + (english ? "band " + p.detail + " was given before; left out"
                                          : "第 " + p.detail + " 段已在前面给出；已略过"));
        break;
    }
  }
  return reports;
}

// Works on a const image: every change is only noted in the plan's diff, so the caller can show
// the reports before applying anything.
EqImportPlan PlanEqImport(const ParamImage& image, int group, int mode, std::string_view text) {
  EqImportPlan plan;
  plan.group = std::clamp(group, 1, 3);
  // The mode's limit depends on the group, so the group has to be clamped first.
  plan.mode = std::clamp(mode, 0, HighestMode[static_cast<std::size_t>(plan.group)]);
  const int eq = EqOf(plan.group);
  const std::span<const EqBand> bands = EqBands(eq);
  EqTextParse parse = ParseEqText(text);
  // Line faults from parsing open the list; band faults are appended in the loop, which is why it
  // is sorted at the end.
  plan.refused = std::move(parse.problems);

  std::set<int> used;
  int last = 0;
  // Only cells whose value differs are noted, so importing the settings already in place gives an
  // empty diff. The low byte of the address is the cell's offset in the mode block.
  const auto set = [&](std::uint16_t address, std::int32_t value) {
    const int cell = CellIndex(plan.group, plan.mode, address & 0xFF);
    if (image[cell] != value) plan.diff.Note(cell, image[cell], value);
  };
  for (const EqTextFilter& f : parse.filters) {
    // After "Filter 4:" an unnumbered filter goes to band 5. `last` moves on before the checks
    // below, so a refused filter counts too.
    const int band = f.number > 0 ? f.number : last + 1;
    last = band;
    if (band > static_cast<int>(bands.size())) {
      plan.refused.push_back({f.line, EqLineFault::NoSuchBand, std::to_string(band)});
      continue;
    }
    // The first filter for a band wins; insert reports false for a later one.
    if (!used.insert(band).second) {
      plan.refused.push_back({f.line, EqLineFault::BandTwice, std::to_string(band)});
      continue;
    }
    // Bands are looked up by position here but by b.band in the loop that flattens unused ones, so
    // the table must list them as 1, 2, 3 and so on.
    const EqBand& b = bands[static_cast<std::size_t>(band - 1)];
    const std::int32_t gain = Stored(f.gainDb, 10, 120, 0, GainMax);
    const std::int32_t q = Stored(f.q, 10, 0, QMin, QMax);
    const std::int32_t freq = Stored(f.fc, 1, 0, FreqMin, FreqMax);
    // Kept to the band's range and step: told when that is not what the text asked.
    if (std::fabs((gain - 120) / 10.0 - f.gainDb) > 1e-6) plan.clamps.push_back({band, BandClamp::Gain, f.gainDb, gain});
    // A Q of 1.41 is stored as 14, reads back as 1.4 and is reported. The tolerance keeps
    // floating-point noise in values like 0.7 from counting as a change.
    if (std::fabs(q / 10.0 - f.q) > 1e-6) plan.clamps.push_back({band, BandClamp::Q, f.q, q});
    if (std::fabs(freq - f.fc) > 1e-6) plan.clamps.push_back({band, BandClamp::Frequency, f.fc, freq});
    set(b.gain, gain);
    set(b.q, q);
    set(b.freq, freq);
    set(b.bypass, f.on ? 0 : 1);
    ++plan.filtersUsed;
  }
  // Only the gain is reset; an unused band keeps its frequency, Q and bypass. A text with no
  // usable filter therefore flattens the whole equaliser.
  for (const EqBand& b : bands)
    if (!used.contains(b.band)) set(b.gain, GainDefault);
  // A stable sort keeps gain, Q and frequency in that order within a band.
  std::stable_sort(plan.clamps.begin(), plan.clamps.end(),
                   [](const BandClamp& a, const BandClamp& b) { return a.band < b.band; });
  std::stable_sort(plan.refused.begin(), plan.refused.end(),
                   [](const EqLineProblem& a, const EqLineProblem& b) { return a.line < b.line; });
  return plan;
}

std::string ExportEqText(const ParamImage& image, int group, int mode) {
  group = std::clamp(group, 1, 3);
  mode = std::clamp(mode, 0, HighestMode[static_cast<std::size_t>(group)]);
  const int eq = EqOf(group);
  std::string section = EqCaption[static_cast<std::size_t>(eq)];
  if (eq == 2) {
    // The effect's captions depend on the mode, so they are fetched for each export.
    const EffectBlockNaming naming = EffectBlockNames(mode);
    section = std::string(naming.captionA) + " (bands 1-5), " + naming.captionB + " (bands 6-10)";
  }
  // The leading "#" keeps FilterHead from taking this line for a filter when the text is read
  // back.
  std::string text = "# " + PlaceName(group, mode, true) + " · " + section + "\n";
  for (const EqBand& b : EqBands(eq)) {
    const auto cell = [&](std::uint16_t address) { return image.Cell(group, mode, address & 0xFF); };
    // A gain cell of 90 gives 90 - 120 = -30 tenths, the reverse of the offset and scale used on
    // import. Values are written in the cells' own steps, so rounding on import does not alter
    // them.
    text += "Filter " + std::to_string(b.band) + ": " + (cell(b.bypass) != 0 ? "OFF" : "ON") + " PK Fc " +
            std::to_string(cell(b.freq)) + " Hz Gain " + FormatTenths(cell(b.gain) - 120) + " dB Q " +
            FormatTenths(cell(b.q)) + "\n";
  }
  return text;
}

}  // namespace core
