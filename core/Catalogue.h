// The dictionary of every parameter address: what it is, which controls of the parameter
// window show and edit it, which integers it stores and how a stored integer reads as text.
// The windows build, bind and refresh their controls from this one table.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "ParamImage.h"

namespace core {

// How the window edits an address.
enum class Kind : std::uint8_t {
  OnOffPair,      // two buttons "OFF" and "ON" sharing the address
  Input,          // four radio buttons
  KeySlider,      // slider without a value label
  VolumeSlider,   // volume, start or limit slider with a number box
  BalanceSlider,  // L/R balance with two numbers
  ValueSlider,    // compressor slider with a value label
  Stepper,        // spin arrows with a display edit
  ModeSelector,   // current mode of a channel: switches the block the window shows
  PowerModeSelector,
  Phase,          // "+"/"-" button
  EqGain,         // band gain: slider 0..240 and gain edit
  EqQ,
  EqFreq,
  BandBypass,     // check box per band
  EqBypass,       // "EQ Bypass" / "RVB-B Bypass" button
};

enum class Format : std::uint8_t {
  Integer, Level, Scaled, HighPass, Slope, EchoADelay, EchoBDelay, Release, Balance, ModeName,
  Phase, OnOff, Input, Key, EqGain, EqQ, EqFreq, Bypass,
};

enum class ModeTable : std::uint8_t { None, Music, Mic, Effect };

struct ParamDef {
  std::uint16_t address = 0;
  const char* name = "";     // English label (the label's hint); "" when the control has none
  const char* chinese = "";  // Chinese label caption; "" when none
  Kind kind = Kind::Stepper;
  // The editing controls: stepper, slider, phase button, the OFF and ON buttons, the four
  // radio buttons, or a band's gain slider / value edit / bypass box.
  std::array<const char*, 4> controls{};
  // Display controls the program writes: display edit, value label, number box; the balance
  // has two ("L:" and "R:"). The band gain has its gain edit here.
  std::array<const char*, 2> displays{};
  std::int32_t min = 0;
  std::int32_t max = 0;
  Format format = Format::Integer;
  int scaledK = 0;  // Scaled(k, d, unit): (v + k) / d
  int scaledD = 1;
  const char* unit = "";
  ModeTable modes = ModeTable::None;
  std::uint16_t limit = 0;  // a volume is kept at or below the value at this address (0: none)
  int band = 0;             // band 1..15 of an equaliser row, 0 otherwise
  int eq = -1;              // equaliser 0 music, 1 microphone, 2 effect, -1 none

  int group() const { return address >> 8; }
  int offset() const { return address & 0xFF; }
  std::size_t controlCount() const;
};

// Every named address, sorted by address.
std::span<const ParamDef> Catalogue();
// The row of an address, or nullptr when no control shows it.
const ParamDef* FindParam(std::uint16_t address);
// Row of a control by its name (editing or display control), or nullptr.
const ParamDef* FindParamByControl(const std::string& controlName);

// --- Value formats ---------------------------------------------------------------------
// "#0.0": sign only when negative, one decimal, last digit rounded half away from zero.
std::string FormatFixed1(double value);
std::string Integer(std::int32_t v);
std::string Level(std::int32_t v);  // 0 -> -12.0dB, 120 -> +0.0dB
std::string Scaled(std::int32_t v, int k, int d, const std::string& unit);
std::string HighPass(std::int32_t v);  // 20 -> OFF
std::string Slope(std::int32_t v);
std::string EchoADelay(std::int32_t v);
std::string EchoBDelay(std::int32_t v);  // 3 x v ms
std::string Release(std::int32_t v);     // x2 .. x32
std::pair<std::string, std::string> Balance(std::int32_t v);  // numbers after "L:" and "R:"
std::string ModeName(ModeTable table, std::int32_t v);
std::string EqGainText(std::int32_t v);  // 35 -> -8.5dB, 155 -> 3.5dB (edit form, no plus)
std::string EqQText(std::int32_t v);     // 10 -> 1.0
std::string EqFreqText(std::int32_t v);  // 1000 -> 1000Hz
// The text a stepper, value slider or band value edit shows for v; "" for kinds without text.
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
inline constexpr std::array<int, MaxBands> BandDefaultHz{20,   50,   100,   200,   500,
                                                         800,  1000, 2000,  5000,  10000,
                                                         12000, 15000, 18000, 19000, 20000};
inline constexpr std::int32_t GainDefault = 120;  // 0.0 dB
inline constexpr std::int32_t QDefault = 10;      // Q 1.0
inline constexpr std::int32_t HighPassOff = 20;
inline constexpr std::array<int, EqCount> HighPassOffset{30, 45, -1};  // effect has none
inline constexpr std::array<int, EqCount> BandBypassOffset{54, 54, 50};
inline constexpr std::array<int, EqCount> EqBypassOffset{53, 53, 48};  // effect block B: 49

struct EqBand {
  int eq = 0;    // 0 music, 1 microphone, 2 effect
  int band = 0;  // 1-based within its equaliser
  std::uint16_t gain = 0, q = 0, freq = 0, bypass = 0;
  const char* gainSlider = "";
  const char* gainEdit = "";
  const char* qEdit = "";
  const char* freqEdit = "";
  const char* bypassBox = "";
  const char* bypassCaption = "";  // "1".."15", "A-1".."B-5"
};
// Bands of equaliser `eq` in band order.
std::span<const EqBand> EqBands(int eq);

// Writes the start-up equaliser values into every mode block of music, microphone and effect:
// gain 120, Q 10, the band's default frequency, high-pass 20.
void WriteEqDefaults(ParamImage& image);

}  // namespace core
