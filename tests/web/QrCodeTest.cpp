// The panel's address as a QR code: the matrix decodes to the text (by zbarimg, where Debian's
// zbar-tools is installed), has the shape of its version, and the terminal text draws it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <string>

#include "web/server/QrCode.h"

namespace {

using web::QrMatrix;

// The matrix as an image, `scale` pixels a module, with a quiet zone of four modules.
QImage Image(const QrMatrix& m, int scale = 4) {
  const int n = static_cast<int>(m.size()), side = (n + 8) * scale;
  QImage image(side, side, QImage::Format_Grayscale8);
  image.fill(255);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      if (m[y][x])
        for (int dy = 0; dy < scale; ++dy)
          for (int dx = 0; dx < scale; ++dx) image.setPixel((x + 4) * scale + dx, (y + 4) * scale + dy, qRgb(0, 0, 0));
  return image;
}

// The 7×7 finder pattern whose top left module is (x, y): a dark ring, a light ring, a dark 3×3.
bool FinderAt(const QrMatrix& m, int x, int y) {
  for (int dy = 0; dy < 7; ++dy)
    for (int dx = 0; dx < 7; ++dx) {
      const int ring = std::min({dx, dy, 6 - dx, 6 - dy});
      if (m[y + dy][x + dx] != (ring != 1)) return false;
    }
  return true;
}

TEST(QrCode, TheMatrixOfAnAddressHasItsVersionsShapeAndDecodesToTheAddress) {
  const std::string texts[] = {
      "http://127.0.0.1:8521/",
      "http://192.168.1.20:8521/?token=3f9c0d2e4b6a8c1d0e2f4a6b8c0d1e2f",
      "http://[fd12:3456:789a:1::20]:65535/?token=3f9c0d2e4b6a8c1d0e2f4a6b8c0d1e2f&processor=12",
  };
  const QString zbar = QStandardPaths::findExecutable("zbarimg");
  if (zbar.isEmpty()) std::cerr << "zbarimg not installed (zbar-tools): the codes are not decoded\n";
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int lastSize = 0;
  for (const std::string& text : texts) {
    const QrMatrix m = web::QrEncode(text);
    ASSERT_FALSE(m.empty()) << text;
    const int n = static_cast<int>(m.size());
    // Versions 1 to 40 are 21 to 177 modules square, four more a version.
    EXPECT_EQ((n - 17) % 4, 0) << n;
    EXPECT_GE(n, 21);
    EXPECT_GT(n, lastSize) << "a longer text needs a larger code";
    lastSize = n;
    for (const auto& row : m) ASSERT_EQ(static_cast<int>(row.size()), n);
    EXPECT_TRUE(FinderAt(m, 0, 0) && FinderAt(m, n - 7, 0) && FinderAt(m, 0, n - 7)) << text;
    for (int i = 8; i < n - 8; ++i) {  // the timing patterns: dark and light in turn
      EXPECT_EQ(m[6][i], i % 2 == 0) << text << " column " << i;
      EXPECT_EQ(m[i][6], i % 2 == 0) << text << " row " << i;
    }
    if (zbar.isEmpty()) continue;
    const QString png = QDir(dir.path()).filePath("code.png");
    ASSERT_TRUE(Image(m).save(png));
    QProcess decode;
    decode.start(zbar, {"--quiet", "--raw", "-Sdisable", "-Sqrcode.enable", png});
    ASSERT_TRUE(decode.waitForFinished(60000));
    EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(decode.readAllStandardOutput()).trimmed().toStdString(), text);
  }
}

TEST(QrCode, ATextTooLongForAnyVersionGivesNoMatrix) {
  EXPECT_TRUE(web::QrEncode(std::string(4000, 'x')).empty());
  EXPECT_FALSE(web::QrEncode(std::string(2000, 'x')).empty());
}

// The modules read back from the terminal's half blocks, as drawn (quiet zone included).
QrMatrix ReadBack(const std::string& text, bool colours) {
  QrMatrix rows;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    std::string line = text.substr(at, end - at);
    at = end + 1;
    if (colours) {
      EXPECT_EQ(line.rfind("\x1b[30;47m", 0), 0u);
      EXPECT_EQ(line.substr(line.size() - 4), "\x1b[0m");
      line = line.substr(8, line.size() - 12);
    }
    std::vector<bool> top, bottom;
    for (std::size_t i = 0; i < line.size();) {
      bool t = false, b = false;
      if (line[i] == ' ') {
        i += 1;
      } else {
        const std::string glyph = line.substr(i, 3);
        t = glyph == "\u2588" || glyph == "\u2580";
        b = glyph == "\u2588" || glyph == "\u2584";
        EXPECT_TRUE(t || b) << "not a half block";
        i += 3;
      }
      // The glyph draws dark modules in colour, light ones in plain text.
      top.push_back(colours ? t : !t);
      bottom.push_back(colours ? b : !b);
    }
    rows.push_back(top);
    rows.push_back(bottom);
  }
  return rows;
}

TEST(QrCode, TheTerminalTextDrawsEveryModuleInHalfBlocksWithAQuietZone) {
  const QrMatrix m = web::QrEncode("http://192.168.1.20:8521/?token=3f9c0d2e4b6a8c1d0e2f4a6b8c0d1e2f");
  const int n = static_cast<int>(m.size()), quiet = 4, side = n + 2 * quiet;
  for (const bool colours : {true, false}) {
    const QrMatrix drawn = ReadBack(web::QrTerminalText(m, colours, quiet), colours);
    ASSERT_EQ(static_cast<int>(drawn.size()), side + 1) << "an odd side: the last line's lower half is blank";
    for (int y = 0; y < side + 1; ++y) {
      ASSERT_EQ(static_cast<int>(drawn[y].size()), side);
      for (int x = 0; x < side; ++x) {
        const bool inside = y >= quiet && y < quiet + n && x >= quiet && x < quiet + n;
        const bool expected = inside && m[y - quiet][x - quiet];
        if (y == side) {  // below the quiet zone: nothing drawn
          if (colours) EXPECT_FALSE(drawn[y][x]);
          continue;
        }
        ASSERT_EQ(drawn[y][x], expected) << "colours " << colours << " at " << x << "," << y;
      }
    }
  }
}

}  // namespace
