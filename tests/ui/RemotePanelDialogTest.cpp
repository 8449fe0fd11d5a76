/*
 * Tests the remote panel's window with no server behind it: first the QR picture, pixel by pixel,
 * then the dialog from both sides. Clicks must come out as StartAsked or StopAsked signals, and
 * each state handed to ShowState must come out as text, visibility and enabled controls. The steps
 * of the dialog test build on each other, since what the button asks for depends on the state
 * shown last.
 */
#include "ui/windows/RemotePanelDialog.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <gtest/gtest.h>

namespace {

// A small asymmetric pattern: a wrongly mirrored or shifted image shows in it.
std::vector<std::vector<bool>> Pattern() {
  // Rows come first, read as [y][x]: row 1, column 0 is dark while row 0, column 1 is light, so
  // swapped axes show too.
  return {{true, false, false}, {true, true, false}, {false, false, true}};
}

TEST(RemotePanelQr, EachModuleIsASquareOfItsColourInsideAFourModuleQuietZone) {
  const auto modules = Pattern();
  const int side = 5;
  const QImage image = ui::QrImage(modules, side);
  ASSERT_EQ(image.width(), (3 + 8) * side);
  ASSERT_EQ(image.height(), image.width());
  for (int y = -4; y < 7; ++y)
    for (int x = -4; x < 7; ++x) {
      const bool inside = x >= 0 && y >= 0 && x < 3 && y < 3;
      // `inside` is tested first, so the negative coordinates of the quiet zone never index the
      // vectors.
      const bool dark = inside && modules[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      // Both corners of the module's square, so a square one pixel off shows too.
      for (const QPoint corner : {QPoint(0, 0), QPoint(side - 1, side - 1)}) {
        // Module (0, 0) starts at pixel 20 of 55 and its far corner is pixel 24.
        const QPoint at((x + 4) * side + corner.x(), (y + 4) * side + corner.y());
        EXPECT_EQ(qGray(image.pixel(at)) < 128, dark) << "module " << x << "," << y;
      }
    }
  EXPECT_TRUE(ui::QrImage({}, side).isNull());
}

TEST(RemotePanelDialog, StartsWithTheChoicesMadeAndShowsTheAddressOnlyWhileServing) {
  ui::RemotePanelDialog dialog;
  auto* network = dialog.findChild<QCheckBox*>("RemotePanelNetwork");
  auto* port = dialog.findChild<QSpinBox*>("RemotePanelPort");
  auto* start = dialog.findChild<QPushButton*>("RemotePanelStart");
  auto* url = dialog.findChild<QLineEdit*>("RemotePanelUrl");
  auto* qr = dialog.findChild<QLabel*>("RemotePanelQr");
  auto* status = dialog.findChild<QLabel*>("RemotePanelStatus");
  ASSERT_TRUE(network && port && start && url && qr && status);
  // A child of a hidden window is never visible, so without this the two checks below would prove
  // nothing.
  dialog.show();
  EXPECT_FALSE(url->isVisible());
  EXPECT_FALSE(qr->isVisible());
  EXPECT_EQ(status->text(), QStringLiteral("未提供远程面板。"));

  QSignalSpy starts(&dialog, &ui::RemotePanelDialog::StartAsked);
  QSignalSpy stops(&dialog, &ui::RemotePanelDialog::StopAsked);
  network->setChecked(true);
  port->setValue(9000);
  start->click();
  ASSERT_EQ(starts.size(), 1);
  EXPECT_EQ(starts[0][0].toBool(), true);
  EXPECT_EQ(starts[0][1].value<quint16>(), 9000);
  EXPECT_EQ(stops.size(), 0);

  ui::RemotePanelState serving;
  serving.serving = true;
  serving.network = true;
  serving.port = 9000;
  serving.url = QStringLiteral("http://192.0.2.5:9000/?token=0123");
  serving.clients = 2;
  serving.qr = Pattern();
  dialog.ShowState(serving);
  EXPECT_TRUE(url->isVisible());
  EXPECT_EQ(url->text(), serving.url);
  EXPECT_TRUE(qr->isVisible());
  EXPECT_FALSE(network->isEnabled());
  EXPECT_FALSE(port->isEnabled());
  EXPECT_TRUE(status->text().contains(QStringLiteral("2 个客户端")));

  // No new state is handed in: the dialog must reword the one it already shows.
  dialog.SetEnglish(true);
  EXPECT_EQ(start->text(), QStringLiteral("&Stop"));
  EXPECT_TRUE(status->text().contains(QStringLiteral("(2 clients)")));
  start->click();
  EXPECT_EQ(stops.size(), 1);
  EXPECT_EQ(starts.size(), 1);

  ui::RemotePanelState failed;
  failed.error = QStringLiteral("port 9000 is in use");
  dialog.ShowState(failed);
  EXPECT_EQ(status->text(), QStringLiteral("Could not start: port 9000 is in use"));
  EXPECT_FALSE(url->isVisible());
  EXPECT_TRUE(network->isEnabled());
}

}  // namespace
