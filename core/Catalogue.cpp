// The catalogue table of every parameter address, the equaliser band tables, the equaliser
// start-up values and the value formats that turn stored integers into display text.
#include "core/Catalogue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

namespace core {

// --- Value formats ---------------------------------------------------------------------

namespace {

// Rounds num / den to the nearest integer, halves away from zero, in integers only.
std::int64_t RoundDiv(std::int64_t num, std::int64_t den) {
  // With den positive, the sign of num alone tells which way to round.
  if (den < 0) {
    num = -num;
    den = -den;
  }
  std::int64_t q = num / den;
  const std::int64_t r = num % den;
  // Division cuts towards zero and the remainder has the sign of num. For -7 / 2, q is -3 and r is
  // -1; twice 1 reaches 2, so q becomes -4. For 5 / 4, twice 1 stays below 4 and q remains 1.
  if (2 * (r < 0 ? -r : r) >= den) q += num < 0 ? -1 : 1;
  return q;
}

// Decimal digits of round(|x| x 10^decimals), rounded on the value's 15 significant decimal
// digits, so that a double written as 0.05 or 0.15 rounds as the decimal it stands for.
std::string RoundedDigits(double x, int decimals) {
  char buf[40];
  // d.dddddddddddddde[+-]xx, the same on every system and in every locale.
  *std::to_chars(buf, buf + sizeof buf - 1, std::fabs(x), std::chars_format::scientific, 14).ptr = '\0';
  std::string mantissa;
  mantissa.push_back(buf[0]);
  // The buffer has the first digit at 0, the point at 1, fourteen digits from 2, the 'e' at 16 and
  // the signed exponent from 17.
  mantissa.append(buf + 2, 14);
  const int exponent = std::atoi(buf + 17);
  // |x| = mantissa x 10^(exponent - 14); keep the digits in front of the rounding place.
  const int drop = 14 - exponent - decimals;
  std::string digits;
  bool up = false;
  // `drop` is the number of digits behind the rounding place. With none, zeros are added; with up
  // to 15, the first digit cut decides. With more, the value is below a tenth of the last place
  // and becomes 0. For 0.05 and one decimal, drop is 14 + 2 - 1 = 15: nothing is kept, the first
  // digit cut is 5, and "0" is rounded up to "1".
  if (drop <= 0) {
    digits = mantissa + std::string(static_cast<std::size_t>(-drop), '0');
  } else if (drop <= static_cast<int>(mantissa.size())) {
    digits = mantissa.substr(0, mantissa.size() - static_cast<std::size_t>(drop));
    up = mantissa[mantissa.size() - static_cast<std::size_t>(drop)] >= '5';
  }
  if (digits.empty()) digits = "0";
  if (up) {
    // Adds one in decimal, carrying to the left over nines. For 9.96 with one decimal, "99" is
    // kept and the 6 rounds up: it turns to "00" and gets a 1 in front, "100", which FormatFixed1
    // shows as 10.0.
    int i = static_cast<int>(digits.size()) - 1;
    while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9') digits[static_cast<std::size_t>(i--)] = '0';
    if (i < 0)
      digits.insert(digits.begin(), '1');
    else
      ++digits[static_cast<std::size_t>(i)];
  }
  // A zero value has a mantissa of zeros only, of which "00" is left with one decimal. Stripping
  // gives the plain "0" that the sign tests of the callers compare with.
  const auto first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

// Expects a value that is not finite: whatever is not a NaN here is taken for an infinity.
std::string NonFinite(double value) {
  if (std::isnan(value)) return "NAN";
  return value < 0 ? "-INF" : "INF";
}

}  // namespace

// The sign is taken off first because the whole part cannot carry it: -5 has to give "-0.5", while
// -5 / 10 is just 0.
std::string FormatTenths(std::int64_t tenths) {
  const bool negative = tenths < 0;
  // Negated as unsigned, which is also defined for the smallest 64-bit value, whose positive
  // counterpart does not fit the signed type.
  const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(tenths) : static_cast<std::uint64_t>(tenths);
  return (negative ? "-" : "") + std::to_string(magnitude / 10) + '.' + std::to_string(magnitude % 10);
}

std::string FormatFixed1(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  std::string digits = RoundedDigits(value, 1);
  // Values below 1 come back as a single digit; the zero put in front becomes the whole part, so
  // 0.5 goes from "5" over "05" to "0.5".
  if (digits.size() < 2) digits.insert(digits.begin(), '0');
  // The sign is decided on the rounded digits, so -0.04 shows as "0.0" and not as "-0.0".
  const bool negative = value < 0 && digits != "00";
  digits.insert(digits.end() - 1, '.');
  return negative ? '-' + digits : digits;
}

std::string FormatFixed0(double value) {
  if (!std::isfinite(value)) return NonFinite(value);
  const std::string digits = RoundedDigits(value, 0);
  // As in FormatFixed1, a value that rounds to nothing loses its sign: -0.4 shows as "0".
  return value < 0 && digits != "0" ? '-' + digits : digits;
}

std::string Integer(std::int32_t v) { return std::to_string(v); }

// Counts tenths of a dB from GainDefault, which itself shows as "+0.0dB". Below it the minus comes
// from FormatTenths.
std::string Level(std::int32_t v) {
  return (v >= GainDefault ? "+" : "") + FormatTenths(std::int64_t{v} - GainDefault) + "dB";
}

// Shows (v + k) / d with one decimal. The factor 10 goes in before the division, so that rounding
// falls on the tenths; the sum is made in 64 bits and cannot overflow. With k -50 and d 10, a
// stored 47 gives -30 / 10 = -3 tenths, "-0.3" and the unit.
std::string Scaled(std::int32_t v, int k, int d, const std::string& unit) {
  if (d == 0) return "";  // no such format: nothing sensible to show
  return FormatTenths(RoundDiv((std::int64_t{v} + k) * 10, d)) + unit;
}

// HighPassOff is a stored value like the frequencies, so it is tested before the number is
// formatted. A stored 80 shows as "80.0Hz".
std::string HighPass(std::int32_t v) {
  return v == HighPassOff ? "OFF" : FormatTenths(std::int64_t{v} * 10) + "Hz";
}

std::string Slope(std::int32_t v) { return v == 0 ? "12dB/OCT" : "24dB/OCT"; }

std::string EchoADelay(std::int32_t v) {
  // The stepper never leaves 0..25; a stray value shows the nearest end, never reads past it.
  const auto i = static_cast<std::size_t>(std::clamp<std::int32_t>(v, 0, EchoADelayTable.size() - 1));
  return std::to_string(EchoADelayTable[i]) + "ms";
}

// One step is 3 ms, held here as 30 tenths: a stored 127 shows as "381.0ms".
std::string EchoBDelay(std::int32_t v) { return FormatTenths(std::int64_t{v} * 30) + "ms"; }

// The compressor release sliders go from 0 to 30, which reads x2 to x32.
std::string Release(std::int32_t v) { return "x" + std::to_string(std::int64_t{v} + 2); }

// The two texts add up to 100: a stored 30 gives "70" and "30".
std::pair<std::string, std::string> Balance(std::int32_t v) {
  return {std::to_string(100 - std::int64_t{v}), std::to_string(v)};
}

std::span<const char* const> ModeNames(ModeTable table) {
  switch (table) {
    case ModeTable::Music: return MusicModeNames;
    case ModeTable::Mic: return MicModeNames;
    case ModeTable::Effect: return EffectModeNames;
    case ModeTable::None: break;
  }
  // An empty span for a row without mode names; ModeName then answers "" for any index.
  return {};
}

std::string ModeName(ModeTable table, std::int32_t v) {
  const auto names = ModeNames(table);
  // The test for a negative value comes first, since the cast would turn it into a huge index.
  if (v < 0 || static_cast<std::size_t>(v) >= names.size()) return "";
  return names[static_cast<std::size_t>(v)];
}

// Same scale as Level but without a plus sign: one dB above GainDefault reads "1.0dB" here and
// "+1.0dB" there.
std::string EqGainText(std::int32_t v) { return FormatTenths(std::int64_t{v} - GainDefault) + "dB"; }

std::string EqQText(std::int32_t v) { return FormatTenths(v); }

std::string EqFreqText(std::int32_t v) { return std::to_string(v) + "Hz"; }

// Turns a stored value into text by the row's format. The formats grouped at the end have no
// single text here and give ""; for a balance row the pair comes from Balance. As the switch has
// no default, compilers can warn when a new format lacks its case.
std::string FormatValue(const ParamDef& def, std::int32_t v) {
  switch (def.format) {
    case Format::Integer: return Integer(v);
    case Format::Level: return Level(v);
    case Format::Scaled: return Scaled(v, def.scaledK, def.scaledD, def.unit);
    case Format::HighPass: return HighPass(v);
    case Format::Slope: return Slope(v);
    case Format::EchoADelay: return EchoADelay(v);
    case Format::EchoBDelay: return EchoBDelay(v);
    case Format::Release: return Release(v);
    case Format::ModeName: return ModeName(def.modes, v);
    case Format::EqGain: return EqGainText(v);
    case Format::EqQ: return EqQText(v);
    case Format::EqFreq: return EqFreqText(v);
    case Format::Balance:
    case Format::Phase:
    case Format::OnOff:
    case Format::Input:
    case Format::Key:
    case Format::Bypass: break;
  }
  return "";
}

EffectBlockNaming EffectBlockNames(int effectMode) {
  if (effectMode > 3) return {"ECHO-PEQ", "REV-PEQ", "ECHO", "REV"};
  return {"ECHO-A-PEQ", "ECHO-B-PEQ", "ECHO-A", "ECHO-B"};
}

// --- Typed equaliser values ----------------------------------------------------------------

namespace {

// The number a shown text begins with, after any sign: "-3.5" of "-3.5dB".
double LeadingNumber(const std::string& text) {
  // from_chars ignores the locale, whose decimal sign might be a comma, and stops at the unit. A
  // text that starts with no number leaves v at 0.0.
  double v = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

}  // namespace

// The stored integer is worked out from the shown text and not from `value`, so the display and
// the cell cannot differ by a rounding. A gain of 3.26 without a step shows "3.3dB" and stores
// (3.3 + 12) x 10 = 153.
EqEntry TypedEqValue(EqValue kind, double value, StepDirection step) {
  const int by = step == StepDirection::Up ? 1 : step == StepDirection::Down ? -1 : 0;
  switch (kind) {
    case EqValue::Gain: {
      // The step is added before the clamp, so Up at 12.0 stays at 12.0, and a typed 40 ends there
      // too.
      const std::string shown = FormatFixed1(std::clamp(value + 0.1 * by, -12.0, 12.0));
      return {shown + "dB", static_cast<std::int32_t>(std::lround((LeadingNumber(shown) + 12.0) * 10.0))};
    }
    case EqValue::Freq: {
      // A frequency moves by 1 Hz per step and is shown in whole hertz, unlike the tenths of gain
      // and Q.
      const std::string shown = FormatFixed0(std::clamp(value + by, double{FreqMin}, double{FreqMax}));
      return {shown + "Hz", static_cast<std::int32_t>(std::lround(LeadingNumber(shown)))};
    }
    case EqValue::Q: break;
  }
  // The Q case leaves the switch and ends here. QMin and QMax are stored tenths, hence the
  // division by ten.
  const std::string shown = FormatFixed1(std::clamp(value + 0.1 * by, QMin / 10.0, QMax / 10.0));
  return {shown, static_cast<std::int32_t>(std::lround(LeadingNumber(shown) * 10.0))};
}

// One position past either end is let through, so a gain out of range can be told from one at the
// end: -20 dB gives -1, while -12 dB gives 0. The clamp comes before the rounding, so a huge input
// cannot overflow the int.
int GainSliderPosition(double dB) {
  return static_cast<int>(std::lround(std::clamp((dB + 12.0) * 10.0, -1.0, double{GainMax} + 1.0)));
}

// --- Equaliser bands ---------------------------------------------------------------------

namespace {

// The group is the high byte and the offset the low one: group 2 with offset 45 is 0x022D. Offsets
// have to stay below 256, or they run into the next group.
std::uint16_t Address(int group, int offset) { return static_cast<std::uint16_t>(group * 256 + offset); }

std::vector<EqBand> BuildBands(int eq) {
  std::vector<EqBand> bands;
  const int group = EqGroup[static_cast<std::size_t>(eq)];
  for (int b = 1; b <= EqBandCount[static_cast<std::size_t>(eq)]; ++b) {
    EqBand band;
    band.eq = eq;
    band.band = b;
    // Gain, Q and frequency of a band lie side by side, three cells a band: band 1 has offsets 0
    // to 2, band 4 has 9 to 11. The bypass flags form a separate run with one cell a band.
    band.gain = Address(group, 3 * (b - 1));
    band.q = Address(group, 3 * (b - 1) + 1);
    band.freq = Address(group, 3 * (b - 1) + 2);
    band.bypass = Address(group, BandBypassOffset[static_cast<std::size_t>(eq)] + b - 1);
    // The first two equalisers number their bands straight through. The third starts again after
    // five: band 5 is "A-5" and band 6 is "B-1".
    band.bypassCaption = eq < 2 ? std::to_string(b) : (b <= 5 ? "A-" : "B-") + std::to_string(b <= 5 ? b : b - 5);
    bands.push_back(std::move(band));
  }
  return bands;
}

// Built on the first call and not changed afterwards, so the spans that EqBands hands out stay
// valid while the program runs.
const std::array<std::vector<EqBand>, EqCount>& AllBands() {
  static const std::array<std::vector<EqBand>, EqCount> bands{BuildBands(0), BuildBands(1), BuildBands(2)};
  return bands;
}

}  // namespace

std::span<const EqBand> EqBands(int eq) {
  // A number that names no equaliser gives an empty span, so a loop over it does nothing.
  if (eq < 0 || eq >= EqCount) return {};
  return AllBands()[static_cast<std::size_t>(eq)];
}

// Only equaliser 2 has a second flag, right behind its first; for the others secondBlock is
// ignored. 0 is the answer for an equaliser that does not exist.
std::uint16_t EqBypassAddress(int eq, bool secondBlock) {
  if (eq < 0 || eq >= EqCount) return 0;
  const int offset = EqBypassOffset[static_cast<std::size_t>(eq)] + (eq == 2 && secondBlock ? 1 : 0);
  return Address(EqGroup[static_cast<std::size_t>(eq)], offset);
}

std::uint16_t HighPassAddress(int eq) {
  // A negative offset marks an equaliser without a high-pass. The range of eq is tested first
  // because eq is the index into that table.
  if (eq < 0 || eq >= EqCount || HighPassOffset[static_cast<std::size_t>(eq)] < 0) return 0;
  return Address(EqGroup[static_cast<std::size_t>(eq)], HighPassOffset[static_cast<std::size_t>(eq)]);
}

// Fills the cells of every mode, not just a selected one, since each mode keeps its own set.
// Bypass flags and the other parameters are left as they are.
void WriteEqDefaults(ParamImage& image) {
  for (int eq = 0; eq < EqCount; ++eq) {
    const int group = EqGroup[static_cast<std::size_t>(eq)];
    for (int mode = 0; mode <= HighestMode[static_cast<std::size_t>(group)]; ++mode) {
      for (int b = 0; b < EqBandCount[static_cast<std::size_t>(eq)]; ++b) {
        image[CellIndex(group, mode, 3 * b)] = GainDefault;
        image[CellIndex(group, mode, 3 * b + 1)] = QDefault;
        // The equalisers share one frequency table, each reading from its start, so the table must
        // be at least as long as the largest band count.
        image[CellIndex(group, mode, 3 * b + 2)] = BandDefaultHz[static_cast<std::size_t>(b)];
      }
      const int highPass = HighPassOffset[static_cast<std::size_t>(eq)];
      if (highPass >= 0) image[CellIndex(group, mode, highPass)] = HighPassOff;
    }
  }
}

// --- The catalogue table -----------------------------------------------------------------

namespace {

// Name, label hint and label caption of a row.
struct Label {
  const char* name;
  const char* hint;
  const char* caption;
};

// Sets what all rows have in common. Scale, limit, mode table and equaliser keep the defaults of
// ParamDef until the helpers below fill them in.
ParamDef Row(std::uint16_t address, Kind kind, Format format, std::int32_t min, std::int32_t max, const Label& label) {
  ParamDef def;
  def.address = address;
  def.name = label.name;
  // The order turns round here: a Label is written hint first, while the row's label takes the
  // caption first.
  def.label = {label.caption, label.hint};
  def.kind = kind;
  def.format = format;
  def.min = min;
  def.max = max;
  return def;
}

ParamDef OnOff(std::uint16_t address, const Label& label) {
  return Row(address, Kind::OnOffPair, Format::OnOff, 0, 1, label);
}

ParamDef Stepper(std::uint16_t address, std::int32_t min, std::int32_t max, Format format, const Label& label) {
  return Row(address, Kind::Stepper, format, min, max, label);
}

// Replaces the format the row was made with, which is why steppers made as Format::Integer still
// show a decimal and a unit. For the numbers see Scaled: k -60 and d 1 make a stored 0 read
// "-60.0dB".
ParamDef WithScale(ParamDef def, int k, int d, const char* unit) {
  def.format = Format::Scaled;
  def.scaledK = k;
  def.scaledD = d;
  def.unit = unit;
  return def;
}

// `limit` is the address of the row that holds the matching limit volume: 0x000E and 0x000F both
// name 0x0010. The limit rows themselves pass 0.
ParamDef Volume(std::uint16_t address, std::uint16_t limit, const Label& label) {
  ParamDef def = Row(address, Kind::VolumeSlider, Format::Integer, 0, 80, label);
  def.limit = limit;
  return def;
}

ParamDef Mode(std::uint16_t address, Kind kind, ModeTable table, const Label& label) {
  // The highest index, so eight effect modes and six of the others. It has to fit the name tables,
  // as ModeName gives "" past their end.
  const int highest = table == ModeTable::Effect ? 7 : 5;
  ParamDef def = Row(address, kind, Format::ModeName, 0, highest, label);
  def.modes = table;
  // The cast relies on the numeric values of ModeTable, so reordering that enumeration would
  // change what the selectors select. Power mode rows keep the default.
  if (kind == Kind::ModeSelector) def.selects = static_cast<int>(table);  // Music 1, Mic 2, Effect 3
  return def;
}

// Not complete by itself: the caller adds a scale with WithScale or, like the compressor release,
// sets another format.
ParamDef ValueSlider(std::uint16_t address, std::int32_t max, const Label& text) {
  return Row(address, Kind::ValueSlider, Format::Scaled, 0, max, text);
}

ParamDef Phase(std::uint16_t address, const Label& label) {
  return Row(address, Kind::Phase, Format::Phase, 0, 1, label);
}

// Band 0 stands for a row of the equaliser as a whole, such as its high-pass or its bypass; real
// bands count from 1.
ParamDef ForEq(ParamDef def, int eq, int band = 0) {
  def.eq = eq;
  def.band = band;
  return def;
}

// The two compressors have the same four sliders.
void AddCompressor(std::vector<ParamDef>& rows, int group, int firstOffset, const char* attackName) {
  // The sliders take four offsets in a row: 31 to 34 in the music group and 46 to 49 in the
  // microphone group. Callers must keep these free for them.
  const auto at = [&](int i) { return Address(group, firstOffset + i); };
  rows.push_back(
      WithScale(ValueSlider(at(0), 66, {"Comp Threshold", "Comp Threshold", "压限器启动阀值"}), -60, 1, "dB"));
  // (v + 1) / 2 makes the stored 0 to 199 read 0.5 to 100.0 ms.
  rows.push_back(WithScale(ValueSlider(at(1), 199, {attackName, attackName, "压限器启动时间"}), 1, 2, "ms"));
  ParamDef release = ValueSlider(at(2), 30, {"Comp Release", "Comp Release", "压限器释放时间"});
  release.format = Format::Release;
  rows.push_back(release);
  rows.push_back(WithScale(ValueSlider(at(3), 100, {"Comp Ratio", "Comp Ratio", "限器压缩率"}), 0, 1, "%"));
}

// These addresses are written out in full with group 0 in the high byte. BringStartImageIntoRange
// treats this group as having one set of cells, not one for each mode.
void AddSystem(std::vector<ParamDef>& rows) {
  rows.push_back(OnOff(0x0004, {"LOCK", "LOCK", "面板锁"}));
  rows.push_back(OnOff(0x0005, {"MUTE", "MUTE", "系统静音"}));
  rows.push_back(OnOff(0x0006, {"Music Exciter", "Music Exciter", "音乐低音加强"}));
  rows.push_back(OnOff(0x0007, {"Mic Feedback", "Mic Feedback", "话筒啸叫抑制"}));
  rows.push_back(OnOff(0x0008, {"System Reset", "System Reset", "恢复缺省参数"}));
  rows.push_back(Row(0x0009, Kind::Input, Format::Input, 0, 3, {"INPUT", "INPUT", "输入选择"}));
  rows.push_back(Row(0x000A, Kind::KeySlider, Format::Key, 0, 10, {"KEY", "KEY", "变调"}));

  // The channel volumes stand in the tab row behind their name boxes, without a label.
  rows.push_back(Volume(0x000E, 0x0010, {"music volume", "", ""}));
  rows.push_back(Volume(0x000F, 0x0010, {"Music Start Volume", "Music Start Volume", "音乐开机音量"}));
  rows.push_back(Volume(0x0010, 0, {"Music Limit Volume", "Music Limit Volume", "音乐锁定音量"}));
  rows.push_back(Volume(0x0011, 0x0013, {"microphone volume", "", ""}));
  rows.push_back(Volume(0x0012, 0x0013, {"Mic Start Volume", "Mic Start Volume", "话筒开机音量"}));
  rows.push_back(Volume(0x0013, 0, {"Mic Limit Volume", "Mic Limit Volume", "话筒锁定音量"}));
  rows.push_back(Volume(0x0014, 0x0016, {"effect volume", "", ""}));
  rows.push_back(Volume(0x0015, 0x0016, {"Effect Start Volume", "Effect Start Volume", "效果开机音量"}));
  rows.push_back(Volume(0x0016, 0, {"Effect Limit Volume", "Effect Limit Volume", "效果锁定音量"}));

  rows.push_back(Mode(0x0017, Kind::ModeSelector, ModeTable::Music, {"Mus Mode", "Mus Mode", "音乐模式"}));
  rows.push_back(Mode(0x0018, Kind::ModeSelector, ModeTable::Mic, {"Mic Mode", "Mic Mode", "话筒模式"}));
  rows.push_back(Mode(0x0019, Kind::ModeSelector, ModeTable::Effect, {"Eff Mode", "Eff Mode", "效果模式"}));
  rows.push_back(Mode(0x001A, Kind::PowerModeSelector, ModeTable::Music,
                      {"Music Power Mode", " Music Power Mode", "音乐开机模式"}));
  rows.push_back(
      Mode(0x001B, Kind::PowerModeSelector, ModeTable::Mic, {"Mic Power Mode", "Mic Power Mode", "话筒开机模式"}));
  rows.push_back(Mode(0x001C, Kind::PowerModeSelector, ModeTable::Effect,
                      {"Effect Power Mode", "Effect Power Mode", "效果开机模式"}));
}

// Band cells and bypass flags of one equaliser, and its bypass button(s).
void AddEqualiser(std::vector<ParamDef>& rows, int eq) {
  static constexpr std::array<const char*, EqCount> Titles{"Music-PEQ", "Mic-EQ", "effect EQ"};
  const std::string title = Titles[static_cast<std::size_t>(eq)];
  for (const EqBand& b : EqBands(eq)) {
    std::string band = title + " band " + std::to_string(b.band);
    // Gives names such as "effect EQ band 6 (B-1) gain", with both the running number and the
    // caption within the block.
    if (eq == 2) band += " (" + b.bypassCaption + ")";
    const auto label = [&](const std::string& what) { return band + ' ' + what; };
    // Label holds plain pointers, which could not keep a text put together here, so the rows start
    // with an empty name and get theirs below.
    ParamDef gain = Row(b.gain, Kind::EqGain, Format::EqGain, 0, GainMax, {"", "", ""});
    ParamDef q = Row(b.q, Kind::EqQ, Format::EqQ, QMin, QMax, {"", "", ""});
    ParamDef freq = Row(b.freq, Kind::EqFreq, Format::EqFreq, FreqMin, FreqMax, {"", "", ""});
    ParamDef bypass = Row(b.bypass, Kind::BandBypass, Format::Bypass, 0, 1, {"", "", ""});
    gain.name = label("gain");
    q.name = label("Q");
    freq.name = label("frequency");
    bypass.name = label("bypass");
    for (const ParamDef* def : {&gain, &q, &freq, &bypass}) rows.push_back(ForEq(*def, eq, b.band));
  }
  // The effect equaliser has two bypass cells, one for each block, so it gets two rows where the
  // others get one.
  if (eq == 2) {
    rows.push_back(ForEq(Row(EqBypassAddress(2, false), Kind::EqBypass, Format::Bypass, 0, 1,
                             {"bypass of the first effect EQ block", "", ""}),
                         eq));
    rows.push_back(ForEq(Row(EqBypassAddress(2, true), Kind::EqBypass, Format::Bypass, 0, 1,
                             {"bypass of the second effect EQ block", "", ""}),
                         eq));
  } else {
    ParamDef bypass = Row(EqBypassAddress(eq), Kind::EqBypass, Format::Bypass, 0, 1, {"", "", ""});
    bypass.name = title + " EQ bypass";
    rows.push_back(ForEq(bypass, eq));
  }
}

void AddMusic(std::vector<ParamDef>& rows) {
  const auto at = [](int offset) { return Address(MusicGroup, offset); };
  // The high-pass is marked as part of equaliser 0 although its cell lies outside the bands.
  rows.push_back(ForEq(Stepper(at(30), 20, 200, Format::HighPass, {"HPF", "   HPF", "低切频率"}), 0));
  AddCompressor(rows, MusicGroup, 31, "Comp Attack time");
  // The stored 0 to 40 read -90.0 to -50.0 dB.
  rows.push_back(
      WithScale(Stepper(at(35), 0, 40, Format::Integer, {"Noise Gate", "Noise Gate", "噪限门值"}), -90, 1, "dB"));
  rows.push_back(Row(at(36), Kind::BalanceSlider, Format::Balance, 0, 100, {"L/R Balance", "L/R Balance", "左右平衡"}));
  // A grid: its row labels "L/R out" / "CEN Out" and column labels "Bass", "Mid", "Treble"
  // name the six steppers together.
  static constexpr std::array<const char*, 6> Outputs{"L/R out, Bass", "L/R out, Mid", "L/R out, Treble",
                                                      "CEN Out, Bass", "CEN Out, Mid", "CEN Out, Treble"};
  // Offsets 37 to 42 follow the order of Outputs, so moving a name there would attach it to
  // another cell.
  for (int i = 0; i < 6; ++i)
    rows.push_back(Stepper(at(37 + i), 0, 240, Format::Level, {Outputs[static_cast<std::size_t>(i)], "", ""}));
  rows.push_back(Stepper(at(43), 0, 80, Format::Integer, {"Music to Center", "Music to Center", "音乐到中置"}));
  rows.push_back(Stepper(at(44), 0, 80, Format::Integer, {"Mic to Center", "Mic to Center", "话筒到中置"}));
  rows.push_back(Stepper(at(45), 0, 80, Format::Integer, {"Eff to Center", "Eff to Center", "效果声到中置"}));
  rows.push_back(Phase(at(46), {"Cen Phase", "Cen Phase", "中置相位"}));
  // k 0 and d 1 leave the number as it is and only add the decimal and the unit: 120 reads
  // "120.0Hz".
  rows.push_back(WithScale(
      Stepper(at(47), 20, 250, Format::Integer, {"Sub High Cut", "Sub High Cut", "超低音声道高切频率"}), 0, 1, "Hz"));
  rows.push_back(Stepper(at(48), 0, 1, Format::Slope, {"Sub Filter Slope", "Sub Filter Slope", "超低音滤波器斜率"}));
  rows.push_back(Stepper(at(49), 0, 80, Format::Integer, {"Sub Volume", "Sub Volume ", "超低音声道输出"}));
  rows.push_back(Stepper(at(50), 0, 80, Format::Integer, {"Sub kalaok Out", "Sub kalaok Out", "超低音声道K歌时输出"}));
  // Offset 51 has no control.
  rows.push_back(Phase(at(52), {"Sub Phase", "Sub Phase", "超低音相位"}));
  AddEqualiser(rows, 0);
}

void AddMic(std::vector<ParamDef>& rows) {
  const auto at = [](int offset) { return Address(MicGroup, offset); };
  rows.push_back(ForEq(Stepper(at(45), 20, 200, Format::HighPass, {"HPF", "    HPF", "话筒低切频率"}), 1));
  AddCompressor(rows, MicGroup, 46, "Comp Start-up");
  rows.push_back(
      WithScale(Stepper(at(50), 0, 40, Format::Integer, {"Noise Gate", "Noise Gate", "噪限门值"}), -90, 1, "dB"));
  // (v - 50) / 10 makes the stored 0 to 100 read -5.0 to 5.0 dB.
  rows.push_back(WithScale(Stepper(at(51), 0, 100, Format::Integer, {"Direct Gain", " Direct Gain", "直达声增益"}), -50,
                           10, "dB"));
  rows.push_back(Phase(at(52), {"Mic Phase", "Mic Phase", "话筒相位"}));
  AddEqualiser(rows, 1);
}

void AddEffect(std::vector<ParamDef>& rows) {
  const auto at = [](int offset) { return Address(EffectGroup, offset); };
  // The two echoes share short labels such as "Repeat" and "Delay"; only the name in front says
  // which block a row belongs to.
  rows.push_back(Stepper(at(30), 0, 80, Format::Integer, {"ECHO-A Repeat", "Repeat", "重复次数"}));
  // The stored value is an index into EchoADelayTable, not a time, so the upper end 25 has to
  // match its last entry.
  rows.push_back(Stepper(at(31), 0, 25, Format::EchoADelay, {"ECHO-A Delay", "Delay", "延时时间"}));
  rows.push_back(Stepper(at(32), 0, 80, Format::Integer, {"ECHO-A Volume", "Volume", "音量"}));
  // The cells of ECHO-B are not in the order of ECHO-A: volume comes first here, then repeat and
  // delay.
  rows.push_back(Stepper(at(33), 0, 80, Format::Integer, {"ECHO-B Volume", "Volume", "音量"}));
  rows.push_back(Stepper(at(34), 0, 80, Format::Integer, {"ECHO-B Repeat", "Repeat", "重复次数"}));
  rows.push_back(Stepper(at(35), 0, 127, Format::EchoBDelay, {"ECHO-B Delay", "Delay", "延时时间"}));
  rows.push_back(Stepper(at(36), 0, 127, Format::Integer, {"ECHO-B Stereo Width", "Stereo Width", "立体声宽度"}));
  rows.push_back(Stepper(at(37), 0, 100, Format::Integer, {"ECHO-B High Cut", "High Cut", "高切"}));
  rows.push_back(Stepper(at(38), 0, 80, Format::Integer, {"REV Volume", "REV Volume", "混响效果音量"}));
  rows.push_back(
      WithScale(Stepper(at(39), 0, 40, Format::Integer, {"REV Pre-Delay", "Pre-Delay", "混响预延时"}), 0, 1, "ms"));
  // Tenths of a second: the stored 0 to 60 read 0.0 to 6.0 s.
  rows.push_back(
      WithScale(Stepper(at(40), 0, 60, Format::Integer, {"REV Delay 1", "Delay 1", "混响时间1"}), 0, 10, "s"));
  rows.push_back(
      WithScale(Stepper(at(41), 0, 60, Format::Integer, {"REV Delay 2", "Delay 2", "混响时间2"}), 0, 10, "s"));
  rows.push_back(
      WithScale(Stepper(at(42), 0, 60, Format::Integer, {"REV Delay 3", "Delay 3", "混响时间3"}), 0, 10, "s"));
  rows.push_back(Stepper(at(43), 0, 100, Format::Integer, {"REV High Cut 1", "High Cut 1", "混响高切1"}));
  rows.push_back(Stepper(at(44), 0, 100, Format::Integer, {"REV High Cut 2", "High Cut 2", "混响高切2"}));
  // Column labels over the three phase buttons; the same text in both languages.
  rows.push_back(Phase(at(45), {"ECHO-A Phase", "ECHO-A", "ECHO-A"}));
  rows.push_back(Phase(at(46), {"ECHO-B Phase", "ECHO-B", "ECHO-B"}));
  rows.push_back(Phase(at(47), {"REV Phase", "REV", "REV"}));
  AddEqualiser(rows, 2);
}

// The index holds positions in `rows`, so it is right only once the rows are sorted and as long as
// they stay unchanged.
struct Table {
  std::vector<ParamDef> rows;
  std::array<std::int16_t, 4 * 256> byAddress{};  // row index + 1, 0 for none
};

const Table& TheTable() {
  static const Table table = [] {
    Table t;
    AddSystem(t.rows);
    AddMusic(t.rows);
    AddMic(t.rows);
    AddEffect(t.rows);
    // The Add functions append out of address order, AddMusic for one putting offset 30 before the
    // bands at 0. Sorting must come before the index is filled, and it makes Catalogue run by
    // rising address.
    std::stable_sort(t.rows.begin(), t.rows.end(),
                     [](const ParamDef& x, const ParamDef& y) { return x.address < y.address; });
    for (std::size_t i = 0; i < t.rows.size(); ++i) {
      const ParamDef& def = t.rows[i];
      // The address must lie in groups 0 to 3, as the array access is not checked. If two rows
      // shared an address, the later one would be found.
      t.byAddress[def.address] = static_cast<std::int16_t>(i + 1);
    }
    return t;
  }();
  return table;
}

}  // namespace

std::span<const ParamDef> Catalogue() { return TheTable().rows; }

const ParamDef* FindParam(std::uint16_t address) {
  const Table& t = TheTable();
  // Addresses of group 4 and above lie outside the index and have no row.
  if (address >= t.byAddress.size()) return nullptr;
  const int slot = t.byAddress[address];
  // Takes off the 1 that was added when the index was filled. The pointer stays valid, because the
  // table lives as long as the program.
  return slot == 0 ? nullptr : &t.rows[static_cast<std::size_t>(slot - 1)];
}

// Flags, phases, bypasses and the input choice are left out, so BringStartImageIntoRange does not
// touch their cells, although their rows have a min and a max too.
bool HasRange(Kind kind) {
  switch (kind) {
    case Kind::Stepper:
    case Kind::ModeSelector:
    case Kind::PowerModeSelector:
    case Kind::KeySlider:
    case Kind::VolumeSlider:
    case Kind::BalanceSlider:
    case Kind::ValueSlider:
    case Kind::EqGain:
    case Kind::EqQ:
    case Kind::EqFreq: return true;
    default: return false;
  }
}

// Returns the number of cells changed, not of parameters: one parameter out of range in three
// modes counts three. A volume of 95 becomes 80 and counts one.
int BringStartImageIntoRange(ParamImage& image) {
  int changed = 0;
  for (const ParamDef& def : Catalogue()) {
    // std::clamp is undefined when the lower end is above the upper, so such a row is passed over.
    if (!HasRange(def.kind) || def.min > def.max) continue;
    const int group = def.group();
    // The groups from music to effect have a set of cells for each mode, 0 to the highest; any
    // other group has a single one.
    const int modes = group >= MusicGroup && group <= EffectGroup ? HighestMode[static_cast<std::size_t>(group)] + 1 : 1;
    for (int mode = 0; mode < modes; ++mode) {
      const int flat = CellIndex(group, mode, def.offset());
      // A cell that the image does not hold is skipped before it is read.
      if (!ParamImage::Contains(flat)) continue;
      const std::int32_t value = image[flat];
      const std::int32_t inside = std::clamp(value, def.min, def.max);
      if (inside == value) continue;
      image[flat] = inside;
      ++changed;
    }
  }
  return changed;
}

}  // namespace core
