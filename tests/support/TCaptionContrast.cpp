/*
 * Measures from pixels how strongly a caption contrasts with its background. Measure goes over the
 * area twice, since the background colour must be known before ContrastRatio, which rests on
 * RelativeLuminance, can compare each pixel with it.
 */
#include "TCaptionContrast.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace {

// sRGB channel to linear light, as WCAG 2 defines it.
double Linear(int Channel) {
    const double Value = Channel / 255.0;
    return Value <= 0.04045 ? Value / 12.92 : std::pow((Value + 0.055) / 1.055, 2.4);
}

QRgb MostFrequentColour(const QImage& Image, const QRect& Area) {
    std::unordered_map<QRgb, int> Counts;
    for (int Y = Area.top(); Y <= Area.bottom(); ++Y)
        for (int X = Area.left(); X <= Area.right(); ++X)
            ++Counts[Image.pixel(X, Y) & RGB_MASK];
    const auto Most = std::max_element(Counts.begin(), Counts.end(),
                                       [](auto& A, auto& B) { return A.second < B.second; });
    // An area without pixels yields 0; equal counts are settled by the map's unspecified order.
    return Most != Counts.end() ? Most->first : 0;
}

} // namespace

double TCaptionContrast::RelativeLuminance(QRgb Color) {
    return 0.2126 * Linear(qRed(Color)) + 0.7152 * Linear(qGreen(Color)) +
           0.0722 * Linear(qBlue(Color));
}

double TCaptionContrast::ContrastRatio(QRgb First, QRgb Second) {
    const double A = RelativeLuminance(First);
    const double B = RelativeLuminance(Second);
    // With the lighter colour on top the argument order does not matter: black and white give 1.05
    // / 0.05 = 21 either way.
    return (std::max(A, B) + 0.05) / (std::min(A, B) + 0.05);
}

TCaptionContrast TCaptionContrast::Measure(const QImage& Image, const QRect& Area) {
    // Clipping keeps pixel() within the image. Without any overlap the loops do nothing and the
    // ratio stays 1.
    const QRect Inside = Area.intersected(Image.rect());
    TCaptionContrast Result;
    Result.Background = MostFrequentColour(Image, Inside);
    Result.Caption = Result.Background;
    for (int Y = Inside.top(); Y <= Inside.bottom(); ++Y)
        for (int X = Inside.left(); X <= Inside.right(); ++X) {
            const QRgb Pixel = Image.pixel(X, Y) & RGB_MASK;
            const double Ratio = ContrastRatio(Pixel, Result.Background);
            // A pixel equal to the background has ratio 1, so a plain area keeps Caption equal to
            // Background.
            if (Ratio > Result.Ratio) {
                Result.Ratio = Ratio;
                Result.Caption = Pixel;
            }
        }
    return Result;
}
