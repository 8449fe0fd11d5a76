// libqrencode does the encoding; here its modules become a matrix and terminal lines.
#include "web/server/QrCode.h"

#ifndef AEC_NO_QRENCODE
#include <qrencode.h>
#endif

#include <memory>

namespace web {

QrMatrix QrEncode(std::string_view text) {
#ifdef AEC_NO_QRENCODE
  (void)text;
  return {};  // built without libqrencode (Windows)
#else
  // Version 0: the smallest that holds the text.
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
      QRcode_encodeData(static_cast<int>(text.size()), reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M),
      &QRcode_free);
  if (!code) return {};
  const int n = code->width;
  QrMatrix matrix(static_cast<std::size_t>(n), std::vector<bool>(static_cast<std::size_t>(n)));
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) matrix[y][x] = (code->data[y * n + x] & 1) != 0;  // bit 0: dark
  return matrix;
#endif
}

std::string QrTerminalText(const QrMatrix& matrix, bool colours, int quiet) {
  const int n = static_cast<int>(matrix.size()), side = n + 2 * quiet;
  // Whether the glyph draws this module: the dark ones in colour, else the light ones.
  const auto drawn = [&](int y, int x) {
    const int my = y - quiet, mx = x - quiet;
    const bool dark = my >= 0 && my < n && mx >= 0 && mx < n && matrix[my][mx];
    return colours ? dark : !dark;
  };
  std::string out;
  for (int y = 0; y < side; y += 2) {
    if (colours) out += "\x1b[30;47m";
    for (int x = 0; x < side; ++x) {
      const bool top = drawn(y, x), bottom = y + 1 < side && drawn(y + 1, x);
      out += top && bottom ? "\u2588" : top ? "\u2580" : bottom ? "\u2584" : " ";
    }
    if (colours) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace web
