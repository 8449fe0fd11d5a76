// Factory settings of the simulated processor. Each mode gets its own equaliser curve and
// effect settings so that switching modes on the PC visibly changes what it shows.
#include "sim/Factory.h"

#include <array>
#include <cstdint>
#include <utility>

#include "core/Catalogue.h"

namespace sim {
namespace {

using core::CellIndex;

void Set(core::ParamImage& image, int group, int mode, int offset, std::int32_t value) {
  image[CellIndex(group, mode, offset)] = value;
}

// A band's gain in stored form (dB + 12) x 10 for a curve shape chosen by the mode: a bass
// lift, a presence lift, a smile, a cut of the mids and flat, repeating over the modes.
std::int32_t ShapedGain(int mode, int band, int bands) {
  const int shape = mode % 5;
  const double pos = bands > 1 ? static_cast<double>(band) / (bands - 1) : 0.0;  // 0 low .. 1 high
  double db = 0.0;
  switch (shape) {
    case 0: db = pos < 0.3 ? 4.0 - pos * 10.0 : 0.0; break;           // bass lift
    case 1: db = pos > 0.5 && pos < 0.8 ? 3.5 : -0.5; break;           // presence
    case 2: db = (pos - 0.5) * (pos - 0.5) * 20.0 - 1.0; break;        // smile
    case 3: db = pos > 0.3 && pos < 0.7 ? -3.0 : 1.0; break;           // mid cut
    default: db = 0.0; break;                                          // flat
  }
  const int stored = static_cast<int>(db * 10.0 + (db >= 0 ? 0.5 : -0.5)) + core::GainDefault;
  return stored < 0 ? 0 : (stored > 240 ? 240 : stored);
}

void WriteEqualiser(core::ParamImage& image, int eq, int mode) {
  const int group = core::EqGroup[static_cast<std::size_t>(eq)];
  const int bands = core::EqBandCount[static_cast<std::size_t>(eq)];
  for (int b = 0; b < bands; ++b) {
    // The effect equaliser's two blocks of five each span the whole range.
    const int hzIndex = eq == 2 ? (b % 5) * 2 + (b >= 5 ? 1 : 0) : b;
    Set(image, group, mode, 3 * b, ShapedGain(mode + eq, b, bands));
    Set(image, group, mode, 3 * b + 1, core::QDefault + (b % 3) * 5);  // Q 1.0, 1.5, 2.0
    Set(image, group, mode, 3 * b + 2, core::BandDefaultHz[static_cast<std::size_t>(hzIndex)]);
  }
}

}  // namespace

core::ParamImage FactorySettings() {
  core::ParamImage image;

  // System: unlocked, exciter and feedback suppression on, key unshifted, volumes under their
  // limits, current and power-on modes.
  constexpr std::array<std::pair<int, std::int32_t>, 22> system{{
      {4, 0},   {5, 0},   {6, 1},   {7, 1},   {8, 0},   {9, 0},   {10, 5},  {14, 50},
      {15, 40}, {16, 70}, {17, 55}, {18, 45}, {19, 75}, {20, 45}, {21, 40}, {22, 70},
      {23, 1},  {24, 0},  {25, 4},  {26, 1},  {27, 0},  {28, 4},
  }};
  for (const auto& [offset, value] : system) Set(image, core::SystemGroup, 0, offset, value);

  for (int mode = 0; mode <= core::HighestMode[core::MusicGroup]; ++mode) {
    const int g = core::MusicGroup;
    WriteEqualiser(image, 0, mode);
    Set(image, g, mode, 30, mode == 0 ? core::HighPassOff : 30 + 10 * mode);  // high-pass Hz
    Set(image, g, mode, 31, 54 - mode);       // threshold -6 dB and down
    Set(image, g, mode, 32, 19 + 10 * mode);  // attack 10 ms and up
    Set(image, g, mode, 33, 4 + mode);        // release x6 ..
    Set(image, g, mode, 34, 40 + 5 * mode);   // ratio %
    Set(image, g, mode, 35, 10);              // gate -80 dB
    Set(image, g, mode, 36, 50);              // balance centred
    for (int o = 37; o <= 42; ++o) Set(image, g, mode, o, 120 + (o % 3 == 1 ? 20 : 0) + 5 * (mode % 2));
    Set(image, g, mode, 43, 40);
    Set(image, g, mode, 44, 30);
    Set(image, g, mode, 45, 30);
    Set(image, g, mode, 46, 0);
    Set(image, g, mode, 47, 80 + 10 * mode);  // sub high cut Hz
    Set(image, g, mode, 48, mode % 2);
    Set(image, g, mode, 49, 60);
    Set(image, g, mode, 50, 45);
    Set(image, g, mode, 52, 0);
  }

  for (int mode = 0; mode <= core::HighestMode[core::MicGroup]; ++mode) {
    const int g = core::MicGroup;
    WriteEqualiser(image, 1, mode);
    Set(image, g, mode, 45, 80 + 10 * mode);  // high-pass Hz
    Set(image, g, mode, 46, 48);
    Set(image, g, mode, 47, 9 + 4 * mode);
    Set(image, g, mode, 48, 6);
    Set(image, g, mode, 49, 60);
    Set(image, g, mode, 50, 15);
    Set(image, g, mode, 51, 50 + 5 * (mode % 3));  // direct gain 0.0 dB and up
    Set(image, g, mode, 52, 0);
  }

  for (int mode = 0; mode <= core::HighestMode[core::EffectGroup]; ++mode) {
    const int g = core::EffectGroup;
    WriteEqualiser(image, 2, mode);
    Set(image, g, mode, 30, 30 + 5 * mode);  // echo A repeat
    Set(image, g, mode, 31, 8 + mode);       // echo A delay index
    Set(image, g, mode, 32, 50);
    Set(image, g, mode, 33, 45);
    Set(image, g, mode, 34, 35 + 3 * mode);
    Set(image, g, mode, 35, 40 + 8 * mode);  // echo B delay, 3 ms steps
    Set(image, g, mode, 36, 64);
    Set(image, g, mode, 37, 70);
    Set(image, g, mode, 38, mode < 4 ? 40 : 60);  // reverb louder in the EFF modes
    Set(image, g, mode, 39, 10 + mode);
    Set(image, g, mode, 40, 15 + 3 * mode);
    Set(image, g, mode, 41, 20 + 3 * mode);
    Set(image, g, mode, 42, 25 + 3 * mode);
    Set(image, g, mode, 43, 60);
    Set(image, g, mode, 44, 55);
  }
  return image;
}

}  // namespace sim
