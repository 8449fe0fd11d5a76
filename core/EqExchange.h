// Equaliser curves as the peaking-filter text of room-correction tools (REW's filter export,
// Equalizer APO's configuration): reading it into the bands of one equaliser of a mode, with
// every value kept to the band's range and step and every line it cannot use reported, and
// writing the bands back out in the same form.
//
//   Filter 1: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41     (REW)
//   Filter: ON PK Fc 100 Hz Gain -3.0 dB Q 1.41       (Equalizer APO, numbered in order)
//
// A numbered filter goes to the band of its number, an unnumbered one to the band after the
// last one used. OFF filters set the band's bypass, ON filters clear it; bands the text gives
// no filter are set to 0 dB. Lines that are not filters (titles, notes, comments) are passed
// over; filters of other types, and filters without a frequency, gain or Q, are refused line by
// line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CellDiff.h"
#include "ParamImage.h"

namespace core {

struct EqTextFilter {
  int line = 0;    // 1-based line of the text
  int number = 0;  // "Filter N:"; 0 when unnumbered
  bool on = true;
  double fc = 0, gainDb = 0, q = 0;
};

enum class EqLineFault {
  UnsupportedType,  // LS, HS, LP, HP, NO, BP, AP, … : not a peaking filter
  Unreadable,       // no frequency, gain or Q, or a number that is none
  NoSuchBand,       // the equaliser has fewer bands
  BandTwice,        // a second filter for a band
};

struct EqLineProblem {
  int line = 0;
  EqLineFault fault = EqLineFault::Unreadable;
  std::string detail;  // the filter type, or the band number
};

struct EqTextParse {
  std::vector<EqTextFilter> filters;
  std::vector<EqLineProblem> problems;
};
// Reads the filter lines of a text. Never fails as a whole; whatever it cannot use is a problem
// of its line. Lines are cut at LF, CR LF or CR.
EqTextParse ParseEqText(std::string_view text);

// A value the band could not take as given: what was asked and what it stores.
struct BandClamp {
  int band = 0;  // 1-based
  enum What { Gain, Q, Frequency } what = Gain;
  double asked = 0;
  std::int32_t stored = 0;
};

// An import worked out against the image, not yet applied.
struct EqImportPlan {
  int group = MusicGroup;
  int mode = 0;
  CellDiff diff;                        // what applying it changes
  std::vector<BandClamp> clamps;        // in band order
  std::vector<EqLineProblem> refused;   // in line order
  int filtersUsed = 0;
  // The reports a user confirms before anything is applied: one per clamp, one per refused line.
  std::vector<std::string> Reports(bool english) const;
  bool NeedsConfirmation() const { return !clamps.empty() || !refused.empty(); }
};
// The import of `text` into the equaliser of `group` (1 music, 2 microphone, 3 effect) in `mode`.
EqImportPlan PlanEqImport(const ParamImage& image, int group, int mode, std::string_view text);

// The bands of the equaliser as filter lines ("Filter 1: ON PK Fc 20 Hz Gain 0.0 dB Q 1.0"),
// after a comment line naming the mode; each line ends with LF. Reading it back gives the same
// band cells.
std::string ExportEqText(const ParamImage& image, int group, int mode);

}  // namespace core
