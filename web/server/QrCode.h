// A QR code of a text (the panel's address) as a matrix of modules, and that matrix drawn in a
// terminal. No Qt: the desktop draws the same matrix as an image, ds521d prints it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace web {

// Row by row, true for a dark module; no quiet zone. Empty when the text does not fit.
using QrMatrix = std::vector<std::vector<bool>>;

// The smallest QR code holding the text byte for byte, error correction level M (15 %).
QrMatrix QrEncode(std::string_view text);

// The modules with a quiet zone of `quiet` light modules around them, two rows of modules per
// line in Unicode half blocks. `colours`: black on white by the terminal's colour codes, the
// blocks drawing the dark modules; otherwise plain text whose blocks draw the light modules,
// for the usual light text on a dark terminal.
std::string QrTerminalText(const QrMatrix& matrix, bool colours, int quiet = 4);

}  // namespace web
