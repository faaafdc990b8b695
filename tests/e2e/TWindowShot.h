#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// One screenshot of the whole screen with the window on it, read in window
// coordinates, beside a screenshot of the same screen before the window opened.
class TWindowShot {
public:
    TWindowShot(QImage Screen, QImage BareScreen, QRect Window);

    QRect Window() const { return FWindow; }
    QSize ScreenSize() const { return FScreen.size(); }
    // False when the window does not lie wholly on both screenshots.
    bool Readable() const;

    QColor Pixel(int X, int Y) const;
    // What the screen showed at this window pixel before the window opened.
    QColor BarePixel(int X, int Y) const;
    // Whether the window's rounded region holds this pixel.
    static bool InRegion(int X, int Y);

    // The window alone, transparent where its region leaves the screen showing.
    QImage CropToRegion() const;

private:
    QImage FScreen;
    QImage FBareScreen;
    QRect FWindow;
};
