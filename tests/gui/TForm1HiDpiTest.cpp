#include "GuiTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

// Runs with QT_SCALE_FACTOR=2: every check is about the window at a device pixel
// ratio of 2 against what it is in logical pixels.
namespace {

constexpr int Scale = 2;
constexpr QSize LogicalSize{TForm1::ClientWidth, TForm1::ClientHeight};
constexpr QSize DeviceSize = LogicalSize * Scale;
// How far (summed over the channels) a pixel may be from the background and
// still count as background.
constexpr int InkThreshold = 24;
// Text drawn at device resolution leaves most 2 x 2 blocks of its ink uneven; a
// 1x rendering scaled up leaves none.
constexpr double MinDetailedInkBlocks = 0.25;
// The text's ink may grow or shrink by this many device pixels from exactly
// twice its 1x extent: hinting differs between the sizes.
constexpr int InkExtentSlack = 3;

// The first device pixel inside the region on each of the top rows: the 1x
// corner (insets 2, 1, 0) with every logical pixel two device pixels wide.
const int DeviceCornerInsets[] = {4, 4, 2, 2, 0, 0};

bool IsInk(QRgb Pixel) {
    return std::abs(qRed(Pixel) - Background.red()) + std::abs(qGreen(Pixel) - Background.green()) +
               std::abs(qBlue(Pixel) - Background.blue()) >
           InkThreshold;
}

QRect InkBox(const QImage& Image) {
    QRect Box;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (IsInk(Image.pixel(X, Y)))
                Box |= QRect(X, Y, 1, 1);
    return Box;
}

// Of the 2 x 2 device-pixel blocks that hold ink, the share whose pixels are not
// all the same colour.
double DetailedInkBlocks(const QImage& Image) {
    int InkBlocks = 0;
    int Detailed = 0;
    for (int Y = 0; Y + 1 < Image.height(); Y += Scale)
        for (int X = 0; X + 1 < Image.width(); X += Scale) {
            const QRgb Block[] = {Image.pixel(X, Y), Image.pixel(X + 1, Y), Image.pixel(X, Y + 1),
                                  Image.pixel(X + 1, Y + 1)};
            if (std::none_of(std::begin(Block), std::end(Block), IsInk))
                continue;
            ++InkBlocks;
            if (std::any_of(std::begin(Block), std::end(Block),
                            [&](QRgb Pixel) { return Pixel != Block[0]; }))
                ++Detailed;
        }
    return InkBlocks == 0 ? 0.0 : static_cast<double>(Detailed) / InkBlocks;
}

// Control as it paints into an image of 1 device pixel per logical pixel.
QImage RenderAtScaleOne(QWidget& Control) {
    QImage Image(Control.size(), QImage::Format_ARGB32);
    Image.fill(Background);
    Control.render(&Image, {}, {}, QWidget::DrawChildren);
    return Image;
}

// The window's region as device pixels: black inside, transparent outside.
QImage RegionInDevicePixels(const TForm1& Form) {
    const qreal Ratio = Form.devicePixelRatioF();
    QImage Image(Form.size() * Ratio, QImage::Format_ARGB32);
    Image.setDevicePixelRatio(Ratio);
    Image.fill(Qt::transparent);
    QPainter Painter(&Image);
    Painter.setClipRegion(Form.mask());
    Painter.fillRect(Form.rect(), Qt::black);
    return Image;
}

using TForm1HiDpi = TShownFormTest;

TEST_F(TForm1HiDpi, ApplicationScreenAndWindowHaveDevicePixelRatioTwo) {
    EXPECT_EQ(qApp->devicePixelRatio(), Scale);
    ASSERT_NE(Form->windowHandle(), nullptr);
    EXPECT_EQ(Form->windowHandle()->devicePixelRatio(), Scale);
    EXPECT_EQ(Form->devicePixelRatioF(), Scale);
}

TEST_F(TForm1HiDpi, WindowIsItsLogicalSizeAndTwiceThatInDevicePixels) {
    EXPECT_EQ(Form->size(), LogicalSize);
    ASSERT_NE(Form->windowHandle(), nullptr);
    EXPECT_EQ(Form->windowHandle()->size(), LogicalSize);
    EXPECT_EQ(Form->windowHandle()->size() * Form->windowHandle()->devicePixelRatio(), DeviceSize);
    const QImage Grab = Form->grab().toImage();
    EXPECT_EQ(Grab.size(), DeviceSize);
    EXPECT_EQ(Grab.devicePixelRatio(), Scale);
}

TEST_F(TForm1HiDpi, RegionIsTheLogicalRoundedRectangleAsAtScaleOne) {
    const QRegion Region = Form->mask();
    EXPECT_EQ(Region.boundingRect(),
              QRect(0, 0, LogicalSize.width() - 1, LogicalSize.height() - 1));
    EXPECT_FALSE(Region.contains(QPoint(1, 0)));
    EXPECT_TRUE(Region.contains(QPoint(2, 0)));
    EXPECT_FALSE(Region.contains(QPoint(0, 1)));
    EXPECT_TRUE(Region.contains(QPoint(1, 1)));
    EXPECT_TRUE(Region.contains(QPoint(0, 2)));
    ASSERT_NE(Form->windowHandle(), nullptr);
    EXPECT_EQ(Form->windowHandle()->mask(), Region);
}

TEST_F(TForm1HiDpi, RegionInDevicePixelsIsTwiceTheLogicalOneWithTwiceTheCorners) {
    const QImage Image = RegionInDevicePixels(*Form);
    ASSERT_EQ(Image.size(), DeviceSize);
    const auto Inside = [&](int X, int Y) { return qAlpha(Image.pixel(X, Y)) != 0; };
    const int Right = DeviceSize.width() - 1 - Scale;
    const int Bottom = DeviceSize.height() - 1 - Scale;
    for (int Row = 0; Row < static_cast<int>(std::size(DeviceCornerInsets)); ++Row) {
        const int Inset = DeviceCornerInsets[Row];
        SCOPED_TRACE(testing::Message() << "device row " << Row << " from each edge");
        for (const int Y : {Row, Bottom - Row}) {
            EXPECT_TRUE(Inside(Inset, Y));
            EXPECT_TRUE(Inside(Right - Inset, Y));
            if (Inset > 0) {
                EXPECT_FALSE(Inside(Inset - 1, Y));
                EXPECT_FALSE(Inside(Right - Inset + 1, Y));
            }
        }
    }
    for (int Y = 0; Y < DeviceSize.height(); ++Y)
        ASSERT_FALSE(Inside(DeviceSize.width() - 1, Y)) << "device row " << Y;
    for (int X = 0; X < DeviceSize.width(); ++X)
        ASSERT_FALSE(Inside(X, DeviceSize.height() - 1)) << "device column " << X;
}

TEST_F(TForm1HiDpi, TitleTextIsDrawnAtDeviceResolution) {
    TRzLabel& Title = *Form->lblTitle;
    const QRect DeviceRect(Title.geometry().topLeft() * Scale, Title.size() * Scale);
    const QImage Sharp = Form->grab().toImage().copy(DeviceRect);
    const QImage Coarse = RenderAtScaleOne(Title);
    const QImage ScaledUp =
        Coarse.scaled(Coarse.size() * Scale, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    ASSERT_EQ(Sharp.size(), ScaledUp.size());

    const double Detailed = DetailedInkBlocks(Sharp);
    RecordProperty("DetailedInkBlocks", std::to_string(Detailed));
    EXPECT_GT(Detailed, MinDetailedInkBlocks);
    EXPECT_NE(Sharp.convertToFormat(QImage::Format_RGB32),
              ScaledUp.convertToFormat(QImage::Format_RGB32));

    const QRect SharpInk = InkBox(Sharp);
    const QRect CoarseInk = InkBox(Coarse);
    ASSERT_FALSE(CoarseInk.isEmpty());
    RecordProperty("InkDevice",
                   std::to_string(SharpInk.width()) + "x" + std::to_string(SharpInk.height()));
    RecordProperty("InkOne",
                   std::to_string(CoarseInk.width()) + "x" + std::to_string(CoarseInk.height()));
    EXPECT_NEAR(SharpInk.width(), CoarseInk.width() * Scale, InkExtentSlack);
    EXPECT_NEAR(SharpInk.height(), CoarseInk.height() * Scale, InkExtentSlack);
}

} // namespace
