// Numbers of the equaliser bands outside any window: a typed text kept to its number's
// characters, and the stored values a band marker dragged on the chart stands for.
#pragma once

#include <QString>
#include <cstdint>

namespace ui {

// The text with only '-', '.' and the digits left, in order ("+3.5dB" gives "3.5").
QString KeepNumericChars(const QString& text);

// Stored gain of a drag to gain y dB: whole decibels, halves to even, -12..+12 dB.
std::int32_t DragGainValue(double y);
// Frequency in Hz of a drag to chart x, limited to lo..hi.
std::int32_t DragFreqValue(double x, int lo, int hi);

}  // namespace ui
