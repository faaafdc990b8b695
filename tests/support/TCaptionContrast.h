#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

// How well a caption stands out from what lies behind it, read from pixels:
// the background is the most frequent colour inside an area, the caption the
// pixel there whose contrast with the background is highest. Contrast is the
// WCAG 2 ratio of relative luminances, (L1 + 0.05) / (L2 + 0.05), from 1 to 21.
struct TCaptionContrast {
    QRgb Background = 0;
    QRgb Caption = 0;
    double Ratio = 1.0;

    static TCaptionContrast Measure(const QImage& Image, const QRect& Area);
    static double ContrastRatio(QRgb First, QRgb Second);
    static double RelativeLuminance(QRgb Color);
};
