/*
 * Reads both screenshots in window coordinates by adding the window's top left corner to each
 * point. Readable() should hold before a pixel is asked for, since Pixel() and BarePixel() check
 * no bounds. InRegion() works from the layout's figures alone, and CropToRegion() uses it as its
 * mask.
 */
#include "TWindowShot.h"

#include "TWindowLayout.h"

#include <algorithm>
#include <utility>

TWindowShot::TWindowShot(QImage Screen, QImage BareScreen, QRect Window)
    : FScreen(std::move(Screen).convertToFormat(QImage::Format_RGB32)),
      FBareScreen(std::move(BareScreen).convertToFormat(QImage::Format_RGB32)), FWindow(Window) {}

bool TWindowShot::Readable() const {
    return !FScreen.isNull() && FScreen.size() == FBareScreen.size() &&
           FScreen.rect().contains(FWindow);
}

QColor TWindowShot::Pixel(int X, int Y) const {
    return FScreen.pixelColor(FWindow.left() + X, FWindow.top() + Y);
}

QColor TWindowShot::BarePixel(int X, int Y) const {
    return FBareScreen.pixelColor(FWindow.left() + X, FWindow.top() + Y);
}

bool TWindowShot::InRegion(int X, int Y) {
    if (X < 0 || Y < 0 || X >= TWindowLayout::RegionWidth || Y >= TWindowLayout::RegionHeight)
        return false;
    const int FromTop = Y;
    const int FromBottom = TWindowLayout::RegionHeight - 1 - Y;
    const int FromEdge = std::min(X, TWindowLayout::RegionWidth - 1 - X);
    const int Scanline = std::min(FromTop, FromBottom);
    if (Scanline >= static_cast<int>(TWindowLayout::CornerCut.size()))
        return true;
    // On scanline 0 the cut is 2, so X = 1 is outside and X = 2 inside; on scanline 1 only X = 0
    // is outside.
    return FromEdge >= TWindowLayout::CornerCut[Scanline];
}

QImage TWindowShot::CropToRegion() const {
    // RGB32 keeps no alpha, so the copy needs this format before pixels can be made transparent.
    QImage Crop = FScreen.copy(FWindow).convertToFormat(QImage::Format_ARGB32);
    for (int Y = 0; Y < Crop.height(); ++Y)
        for (int X = 0; X < Crop.width(); ++X)
            if (!InRegion(X, Y))
                Crop.setPixelColor(X, Y, Qt::transparent);
    return Crop;
}
