// The program's style draws what the platform's style draws: icons made at their first use draw
// what the icons made at once draw, and a progress bar drawn in strips is the bar drawn whole; and
// the first window makes none of the style's icons.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QProgressBar>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <cstdlib>
#include <memory>

#include "PaintChecks.h"
#include "ProgramFixture.h"
#include "ui/widgets/DeferredIcons.h"
#include "ui/widgets/ProgramStyle.h"

namespace {

using testing_support::LargestChannelDifference;

// Everything a widget or a window system asks of an icon, as images and sizes.
struct IconLook {
  QList<QSize> sizes;
  bool null = false;
  std::vector<QImage> images;
  std::vector<QSize> actual;
};

IconLook LookOf(const QIcon& icon) {
  IconLook look;
  look.sizes = icon.availableSizes();
  look.null = icon.isNull();
  for (int side : {16, 20, 32, 48}) {
    const QSize size(side, side);
    look.actual.push_back(icon.actualSize(size));
    look.actual.push_back(icon.actualSize(size, QIcon::Disabled));
    look.images.push_back(icon.pixmap(size).toImage());
    look.images.push_back(icon.pixmap(size, QIcon::Disabled, QIcon::On).toImage());
    for (qreal ratio : {1.25, 2.0}) {
      const QPixmap scaled = icon.pixmap(size, ratio);
      look.images.push_back(scaled.toImage());
      look.actual.push_back(QSize(qRound(scaled.devicePixelRatio() * 100), 0));
    }
    QImage painted(side + 7, side + 3, QImage::Format_ARGB32_Premultiplied);
    painted.fill(Qt::transparent);
    QPainter painter(&painted);
    icon.paint(&painter, QRect(2, 1, side + 3, side), Qt::AlignRight | Qt::AlignBottom, QIcon::Active);
    painter.end();
    look.images.push_back(painted);
  }
  return look;
}

void ExpectSameLook(const QIcon& deferred, const QIcon& atOnce) {
  const IconLook a = LookOf(deferred), b = LookOf(atOnce);
  EXPECT_EQ(a.sizes, b.sizes);
  EXPECT_EQ(a.null, b.null);
  EXPECT_EQ(a.actual, b.actual);
  ASSERT_EQ(a.images.size(), b.images.size());
  for (std::size_t i = 0; i < a.images.size(); ++i) EXPECT_TRUE(a.images[i] == b.images[i]) << "image " << i;
}

TEST(DeferredIcons, DrawWhatTheIconsMadeAtOnceDraw) {
  ui::ProgramStyle deferred;
  const std::unique_ptr<QStyle> plain(QStyleFactory::create(deferred.baseStyle()->name()));
  ASSERT_TRUE(plain);
  for (QStyle::StandardPixmap icon :
       {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_TitleBarCloseButton, QStyle::SP_TitleBarNormalButton,
        QStyle::SP_TitleBarMenuButton, QStyle::SP_MessageBoxWarning, QStyle::SP_DialogOkButton}) {
    SCOPED_TRACE(int(icon));
    const int before = ui::ProgramStyle::IconsMade();
    const QIcon late = deferred.standardIcon(icon);
    EXPECT_EQ(ui::ProgramStyle::IconsMade(), before) << "made before its first use";
    ExpectSameLook(late, plain->standardIcon(icon));
    EXPECT_EQ(ui::ProgramStyle::IconsMade(), before + 1) << "made once, kept";
  }
  // The program's own icon, a drawing read by a plugin (its first use registers the resources),
  // with its small sizes drawn ahead: they must be the drawing's.
  const QIcon program = ui::MainFrame::ProgramIcon();
  ASSERT_FALSE(program.isNull());
  for (int side : ui::MainFrame::ProgramIconImageSides)
    EXPECT_FALSE(ui::ReadPng(QStringLiteral(":/icons/audio-effect-controller-%1.png").arg(side)).isNull()) << side;
  ExpectSameLook(program, QIcon(QStringLiteral(":/icons/audio-effect-controller.svg")));
  // An icon changed after it was handed out keeps the change, the shared copy does not.
  QIcon changed = deferred.standardIcon(QStyle::SP_TitleBarCloseButton);
  const QIcon kept = changed;
  QPixmap red(37, 37);  // a size the style's icon has not
  red.fill(Qt::red);
  changed.addPixmap(red);
  EXPECT_EQ(changed.pixmap(QSize(37, 37)).toImage().pixel(5, 5), QColor(Qt::red).rgba());
  EXPECT_NE(kept.pixmap(QSize(37, 37)).toImage().pixel(5, 5), QColor(Qt::red).rgba());
}

TEST(ProgramStyle, DrawsAProgressBarAsThePlatformsStyleDoes) {
  ui::ProgramStyle strips;
  const std::unique_ptr<QStyle> plain(QStyleFactory::create(strips.baseStyle()->name()));
  ASSERT_TRUE(plain);
  struct Case {
    int width, height, value;
  };
  // The link window's bar and others: narrower than a strip, not a whole number of strips, full.
  for (const Case c : {Case{458, 22, 0}, Case{458, 22, 37}, Case{40, 18, 0}, Case{203, 30, 100}, Case{129, 22, 64}}) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " at " << c.value);
    QProgressBar bar;
    bar.setRange(0, 100);
    bar.setValue(c.value);
    bar.resize(c.width, c.height);
    const auto render = [&bar](QStyle* style) {
      bar.setStyle(style);
      QImage image(bar.size(), QImage::Format_RGB32);
      image.fill(Qt::magenta);
      bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);  // no window background
      return image;
    };
    const QImage whole = render(plain.get());
    EXPECT_TRUE(render(&strips) == whole);
    bar.setStyle(nullptr);
  }
}

// A child window's title bar copied from the cache is the bar the platform's style draws, over
// any ground (within one step of rounding where it blends), in each state; a second bar of
// another state or text is not the first one's copy.
TEST(ProgramStyle, DrawsAChildWindowsTitleBarAsThePlatformsStyleDoes) {
  ui::ProgramStyle cached;
  const std::unique_ptr<QStyle> plain(QStyleFactory::create(cached.baseStyle()->name()));
  ASSERT_TRUE(plain);
  QWidget window;
  struct Case {
    bool active;
    QStyle::SubControls hovered;
    const char* text;
  };
  const Case cases[] = {{true, QStyle::SC_None, "参数调整"},
                        {false, QStyle::SC_None, "参数调整"},
                        {true, QStyle::SC_TitleBarCloseButton, "参数调整"},
                        {true, QStyle::SC_None, "Parameter"},
                        {false, QStyle::SC_None, "Parameter"}};
  for (int pass = 0; pass < 2; ++pass)  // drawn, then copied from the cache
    for (const Case& c : cases)
      for (const QColor ground : {QColor(Qt::magenta), QColor(0, 128, 0)}) {
        SCOPED_TRACE(testing::Message() << c.text << (c.active ? " active" : " inactive") << " hovered "
                                        << int(c.hovered) << " pass " << pass);
        QStyleOptionTitleBar option;
        option.initFrom(&window);
        option.rect = QRect(3, 2, 400, 22);
        option.text = QString::fromUtf8(c.text);
        option.titleBarFlags = Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                               Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
        option.subControls = QStyle::SC_All;
        option.activeSubControls = c.hovered;
        if (c.hovered != QStyle::SC_None) option.state |= QStyle::State_MouseOver;
        option.state.setFlag(QStyle::State_Active, c.active);
        option.titleBarState = c.active ? Qt::WindowActive : Qt::WindowNoState;
        option.palette.setCurrentColorGroup(c.active ? QPalette::Active : QPalette::Inactive);
        const auto draw = [&](QStyle* style) {
          QImage image(410, 30, QImage::Format_ARGB32_Premultiplied);
          image.fill(ground);
          QPainter painter(&image);
          style->drawComplexControl(QStyle::CC_TitleBar, &option, &painter, &window);
          painter.end();
          return image;
        };
        EXPECT_LE(LargestChannelDifference(draw(&cached), draw(plain.get())), 1);
      }
}

// Not a check: draws the program's drawing into the PNG files of its small sizes. Run with
// AEC_ICON_DIR=app/share and --gtest_also_run_disabled_tests whenever the drawing changes.
TEST(ProgramIcon, DISABLED_WriteSmallSizes) {
  const QString dir = qEnvironmentVariable("AEC_ICON_DIR");
  if (dir.isEmpty()) GTEST_SKIP() << "AEC_ICON_DIR not set";
  ui::MainFrame::ProgramIcon().isNull();  // registers the resources
  const QIcon drawing(QStringLiteral(":/icons/audio-effect-controller.svg"));
  for (int side : ui::MainFrame::ProgramIconImageSides) {
    const QString file = QDir(dir).filePath(QStringLiteral("audio-effect-controller-%1.png").arg(side));
    EXPECT_TRUE(drawing.pixmap(QSize(side, side)).save(file, "PNG")) << file.toStdString();
  }
}

class FirstWindowIconsTest : public testing_support::ProgramFixture {};

TEST_F(FirstWindowIconsTest, TheFirstWindowIsBuiltAndPaintedWithoutMakingAStyleIcon) {
  ASSERT_TRUE(qobject_cast<ui::ProgramStyle*>(QApplication::style())) << "the program's style";
  const int before = ui::ProgramStyle::IconsMade();
  StartWith(Options({"COM1"}, /*workingWindowsLater=*/true));
  const QImage first = frame().grab().toImage();  // every widget of the first window paints
  EXPECT_FALSE(first.isNull());
  EXPECT_EQ(ui::ProgramStyle::IconsMade(), before);
}

}  // namespace
