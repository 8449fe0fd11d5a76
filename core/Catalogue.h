// The dictionary of every parameter address: what it is, how the window edits it, which
// integers it stores and how a stored integer reads as text. The windows build, bind and
// refresh their controls from this one table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "Bilingual.h"
#include "ParamImage.h"

namespace core {

// How the window edits an address.
enum class Kind : std::uint8_t {
  OnOffPair,          // two buttons "OFF" and "ON" sharing the address
  Input,              // four radio buttons, the index is the value
  KeySlider,          // slider without a value label
  VolumeSlider,       // volume, start or limit slider with a number box
  BalanceSlider,      // L/R balance with two numbers
  ValueSlider,        // compressor slider with a value label
  Stepper,            // spin arrows with a display edit
  ModeSelector,       // current mode of a channel: switches the block the window shows
  PowerModeSelector,  // mode at power-on: a plain value
  Phase,              // "+"/"-" button
  EqGain,             // band gain: slider 0..240 and gain edit
  EqQ,
  EqFreq,
  BandBypass,  // check box per band
  EqBypass,    // bypass button of a whole equaliser or effect block
};

enum class Format : std::uint8_t {
  Integer, Level, Scaled, HighPass, Slope, EchoADelay, EchoBDelay, Release, Balance, ModeName,
  Phase, OnOff, Input, Key, EqGain, EqQ, EqFreq, Bypass,
};

enum class ModeTable : std::uint8_t { None, Music, Mic, Effect };

struct ParamDef {
  std::uint16_t address = 0;
  std::string name;     // the parameter in English words ("ECHO-A Repeat", "Mic-EQ band 3 Q")
  // The label naming this control alone, its English text with the spaces kept; both "" when
  // it has none of its own.
  Bilingual<> label;
  Kind kind = Kind::Stepper;
  std::int32_t min = 0;
  std::int32_t max = 0;
  Format format = Format::Integer;
  int scaledK = 0;  // Scaled(k, d, unit): (v + k) / d
  int scaledD = 1;
  std::string unit;
  ModeTable modes = ModeTable::None;
  int selects = 0;          // ModeSelector: the group whose current mode it sets (1..3)
  std::uint16_t limit = 0;  // a volume or start volume kept at or below this address (0: none)
  int eq = -1;              // equaliser of bands, bypass flags and the two high-pass steppers
  int band = 0;             // band 1..15 within its equaliser, 0 otherwise

  int group() const { return address >> 8; }
  int offset() const { return address & 0xFF; }
};

// Every named address, sorted by address.
std::span<const ParamDef> Catalogue();
// The row of an address, or nullptr when no control shows it.
const ParamDef* FindParam(std::uint16_t address);
// Whether a control of this kind shows its value within [min, max] (steppers, sliders, the
// equaliser edits); buttons and boxes read any value as on or off.
bool HasRange(Kind kind);
// The program's own start image brought to the nearest end of every control's range, in every
// mode: values nobody received, so that a fresh start shows no out-of-range mark. Returns the
// number of cells changed.
int BringStartImageIntoRange(ParamImage& image);

// --- Value formats ---------------------------------------------------------------------
// "#0.0": a minus sign only when negative, one decimal, the last digit rounded half away
// from zero on the decimal value (0.05 gives 0.1, 0.15 gives 0.2); a value that rounds to
// zero shows 0.0. "#0" is the same without decimals.
std::string FormatFixed1(double value);
std::string FormatFixed0(double value);
// Exact forms for a number of tenths: FormatTenths(-905) == "-90.5".
std::string FormatTenths(std::int64_t tenths);

std::string Integer(std::int32_t v);
std::string Level(std::int32_t v);  // 0 -> -12.0dB, 120 -> +0.0dB
std::string Scaled(std::int32_t v, int k, int d, const std::string& unit);
std::string HighPass(std::int32_t v);    // 20 -> OFF, 21 -> 21.0Hz
std::string Slope(std::int32_t v);       // 0 -> 12dB/OCT, else 24dB/OCT
std::string EchoADelay(std::int32_t v);  // from EchoADelayTable; v kept inside 0..25
std::string EchoBDelay(std::int32_t v);  // 3 x v ms: 127 -> 381.0ms
std::string Release(std::int32_t v);     // x2 .. x32
std::pair<std::string, std::string> Balance(std::int32_t v);  // the numbers after "L:" and "R:"
std::string ModeName(ModeTable table, std::int32_t v);      // "" when v names no mode
std::string EqGainText(std::int32_t v);  // 155 -> 3.5dB, 35 -> -8.5dB: edit form, no plus
std::string EqQText(std::int32_t v);     // 10 -> 1.0
std::string EqFreqText(std::int32_t v);  // 1000 -> 1000Hz
// The text a stepper, mode box, value slider, number box or band edit shows for v; "" for the
// kinds that show no text (buttons, radio buttons, key, bypass, the balance: see Balance).
std::string FormatValue(const ParamDef& def, std::int32_t v);

inline constexpr std::array<int, 26> EchoADelayTable{12,  24,  36,  49,  61,  73,  86,  98,  110,
                                                     122, 135, 147, 159, 163, 167, 172, 175, 178,
                                                     181, 184, 188, 192, 196, 199, 202, 205};

inline constexpr std::array<const char*, 6> MusicModeNames{"Music 1", "Music 2", "Music 3",
                                                           "Music 4", "Music 5", "Music 6"};
inline constexpr std::array<const char*, 6> MicModeNames{"MIC 1", "MIC 2", "MIC 3",
                                                         "MIC 4", "MIC 5", "MIC 6"};
inline constexpr std::array<const char*, 8> EffectModeNames{"KTV1", "KTV2", "KTV3", "KTV4",
                                                            "EFF1", "EFF2", "EFF3", "EFF4"};
std::span<const char* const> ModeNames(ModeTable table);

// Captions of the four input radio buttons, by value.
inline constexpr std::array<const char*, 4> InputNames{"AUTO", "AUX", "BGM", "OPTI"};
inline constexpr const char* OffCaption = "OFF";
inline constexpr const char* OnCaption = "ON";
inline constexpr const char* PhaseNormalCaption = "+";    // value 0, lime
inline constexpr const char* PhaseInvertedCaption = "-";  // any other value, gray

struct EffectBlockNaming {
  const char* captionA;  // group box captions of the two effect equaliser blocks
  const char* captionB;
  const char* nameA;  // block names used by the bypass buttons and the chart
  const char* nameB;
};
// KTV1..KTV4 (modes 0..3) name the blocks ECHO-A / ECHO-B, EFF1..EFF4 ECHO / REV.
EffectBlockNaming EffectBlockNames(int effectMode);

// --- Equalisers --------------------------------------------------------------------------
inline constexpr int EqCount = 3;
inline constexpr int MaxBands = 15;
inline constexpr std::array<int, EqCount> EqBandCount{10, 15, 10};
inline constexpr std::array<int, EqCount> EqGroup{MusicGroup, MicGroup, EffectGroup};
inline constexpr std::array<const char*, EqCount> EqCaption{"Music-PEQ", "Mic-EQ", "ECHO-A-PEQ"};
inline constexpr std::array<int, MaxBands> BandDefaultHz{20,   50,   100,   200,   500,
                                                         800,  1000, 2000,  5000,  10000,
                                                         12000, 15000, 18000, 19000, 20000};
inline constexpr std::int32_t GainDefault = 120;  // 0.0 dB
inline constexpr std::int32_t QDefault = 10;      // Q 1.0
inline constexpr std::int32_t HighPassOff = 20;
inline constexpr std::int32_t GainMax = 240, QMin = 1, QMax = 150, FreqMin = 20, FreqMax = 20000;
inline constexpr std::array<int, EqCount> HighPassOffset{30, 45, -1};  // effect has none
inline constexpr std::array<int, EqCount> BandBypassOffset{54, 54, 50};
inline constexpr std::array<int, EqCount> EqBypassOffset{53, 53, 48};  // effect block B: 49

// Address of the bypass flag that the bypass button acts on: the equaliser's, or for the effect
// equaliser its first (secondBlock false) or second block's. 0 for an unknown equaliser.
std::uint16_t EqBypassAddress(int eq, bool secondBlock = false);
// Address of the high-pass cut-off of music (0) or microphone (1); 0 for the effect.
std::uint16_t HighPassAddress(int eq);

struct EqBand {
  int eq = 0;    // 0 music, 1 microphone, 2 effect
  int band = 0;  // 1-based within its equaliser
  std::uint16_t gain = 0, q = 0, freq = 0, bypass = 0;
  std::string bypassCaption;  // "1".."15", "A-1".."B-5"
};
// Bands of equaliser `eq` in band order; empty for an unknown equaliser.
std::span<const EqBand> EqBands(int eq);

// --- Typed equaliser values ----------------------------------------------------------------
enum class StepDirection : std::uint8_t { None, Up, Down };
// The three kinds of band value edit; the numbers are the ones the edits keep.
enum class EqValue : std::uint8_t { Gain = 1, Freq = 2, Q = 3 };

struct EqEntry {
  std::string text;     // what the edit shows: "-3.5dB", "1000Hz", "1.0"
  std::int32_t stored;  // the integer stored and sent
};
// A band value typed (in dB, Hz or as Q) and stepped by 0.1 dB, 1 Hz or 0.1 the way `step`
// says, kept within -12..12 dB, FreqMin..FreqMax Hz or 0.1..15.0. The integer is taken from
// the text, so that what is stored is what is shown, halfway values included (0.25 dB shows
// 0.3dB and stores 123). value must be finite.
EqEntry TypedEqValue(EqValue kind, double value, StepDirection step);
// Gain slider position of a typed gain in dB, rounded half away from zero and kept one step
// outside 0..GainMax, so that a huge value cannot overflow the position; the slider clamps.
int GainSliderPosition(double dB);

// Writes the start-up equaliser values into every mode block of music, microphone and effect:
// gain 120, Q 10 and the band's default frequency, and high-pass 20 where the channel has one
// (music, microphone). Nothing else is touched.
void WriteEqDefaults(ParamImage& image);

}  // namespace core
