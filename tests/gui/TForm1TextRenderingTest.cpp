// The grid's texts as the window shows them, against Qt's own drawing of the
// same texts: a plain widget whose painter's drawText draws each cell's text in
// the grid's font, colours and places. Each run of this program sees one font
// rendering mode (a fontconfig file and a scale factor of its own, set by the
// test's environment); TALLYBROOK_TEXT_RENDERING names the kind of
// antialiasing that mode must give ("lcd", "grey" or "none"), so that a mode
// fontconfig did not take fails here instead of testing the default again,
// and so does a scale factor the window did not take.
#include "GuiTestSupport.h"

#include <QApplication>
#include <QBackingStore>
#include <QFontMetrics>
#include <QLocale>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

const QColor HeadingInk{Qt::black};
const QColor FigureInk{Qt::white};

// Invented crafts with levels and experience written as the service writes
// them, thousands apart by commas: more rows than fit, and one figure so long
// that most of its glyphs lie past the grid's edge, where none is drawn.
std::vector<RawHSDat> CraftRows() {
    const char* Crafts[] = {
        "Weaving",      "Brewing",     "Glassblowing", "Joinery",     "Woodcarving", "Pottery",
        "Candlemaking", "Bookbinding", "Tanning",      "Basketry",    "Coopering",   "Thatching",
        "Dyeing",       "Chandlery",   "Masonry",      "Ropemaking",  "Wheelwright", "Lacemaking",
        "Quilting",     "Spinning",    "Felting",      "Papermaking", "Gilding",     "Engraving",
        "Etching",      "Clockmaking"};
    std::vector<RawHSDat> Rows;
    int Exp = 1'539'071;
    int Level = 60;
    for (const char* Craft : Crafts) {
        const std::string Figure = QLocale(QLocale::English).toString(Exp).toStdString();
        Rows.push_back({Craft, std::to_string(Level * 37), std::to_string(Level), Figure});
        Exp = Exp * 7 / 11 + 13;
        Level = Level * 5 / 6 + 1;
    }
    Rows[4].Skill = "Woodcarving & whittling";
    std::string Long;
    for (int Repeat = 0; Repeat < 40; ++Repeat)
        Long += Rows[6].Exp + " ";
    Rows[6].Exp = Long;
    return Rows;
}

// Draws what the grid shows with QPainter::drawText alone: every cell filled
// in the background colour and its text centred as the Lookup command centres
// it, cell after cell and row after row, within the grid's cell area.
class TDrawTextGrid : public QWidget {
public:
    explicit TDrawTextGrid(const TRzStringGrid& Grid) : FGrid(Grid) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFont(Grid.font());
        resize(Grid.size());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Painter(this);
        Painter.fillRect(rect(), Background);
        const QRect CellArea = rect().adjusted(2, 2, -2, -2);
        Painter.setClipRect(CellArea);
        const QFontMetrics Metrics(font(), this);
        for (int Row = 0, Top = CellArea.top(); Row < FGrid.RowCount() && Top <= CellArea.bottom();
             Top += FGrid.RowHeights(Row++))
            for (int Col = 0, Left = CellArea.left();
                 Col < FGrid.ColCount() && Left <= CellArea.right();
                 Left += FGrid.ColWidths(Col++)) {
                Painter.fillRect(QRect(Left, Top, FGrid.ColWidths(Col), FGrid.RowHeights(Row)),
                                 Background);
                const QString Text = FGrid.Cells(Col, Row);
                const int X = Left + FGrid.ColWidths(Col) / 2 - Metrics.horizontalAdvance(Text) / 2;
                Painter.setPen(Row == 0 || Col == 0 ? HeadingInk : FigureInk);
                Painter.drawText(QPoint(X, Top + TForm1::CellTextTop + Metrics.ascent()), Text);
            }
    }

private:
    const TRzStringGrid& FGrid;
};

// The grid's pixels in the window's backing store, Size device pixels of
// them: what reaches the screen.
QImage ShownGrid(TForm1& Form, const QSize& Size) {
    const QPaintDevice* Store = Form.backingStore()->paintDevice();
    EXPECT_EQ(Store->devType(), QInternal::Image);
    if (Store->devType() != QInternal::Image)
        return {};
    const auto& Pixels = *static_cast<const QImage*>(Store);
    const QPointF Corner = QPointF(Form.gridHiscores->pos()) * Pixels.devicePixelRatio();
    return Pixels.copy(QRect(Corner.toPoint(), Size)).convertToFormat(QImage::Format_RGB32);
}

QImage DrawnByDrawText(const TRzStringGrid& Grid) {
    return TDrawTextGrid(Grid).grab().toImage().convertToFormat(QImage::Format_RGB32);
}

int DifferingPixels(const QImage& Shown, const QImage& Expected) {
    if (Shown.size() != Expected.size())
        return Shown.width() * Shown.height();
    int Count = 0;
    for (int Y = 0; Y < Shown.height(); ++Y)
        for (int X = 0; X < Shown.width(); ++X)
            Count += Shown.pixel(X, Y) != Expected.pixel(X, Y);
    return Count;
}

// Whether a text's antialiased pixels carry colours of their own (sub-pixel
// rendering) or only blends of ink and background: white ink on the
// background blends to red, green and blue that lie equally far from
// background to white, in steps of the same fraction.
bool HasColouredFringes(const QImage& Image) {
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor Pixel = Image.pixelColor(X, Y);
            const double Red = double(Pixel.red() - Background.red()) / (255 - Background.red());
            const double Blue =
                double(Pixel.blue() - Background.blue()) / (255 - Background.blue());
            if (Red > 0 && Blue > 0 && std::abs(Red - Blue) > 0.25)
                return true;
        }
    return false;
}

// Whether some pixel of Image lies strictly between the background and white.
bool HasBlendedPixels(const QImage& Image) {
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X) {
            const QColor Pixel = Image.pixelColor(X, Y);
            if (Pixel.blue() > Background.blue() && Pixel.blue() < 255 &&
                Pixel.red() > Background.red() && Pixel.red() < 255)
                return true;
        }
    return false;
}

using TForm1TextRendering = TShownFormTest;

TEST_F(TForm1TextRendering, ModeOfThisRunIsTheOneAskedFor) {
    const char* Asked = std::getenv("TALLYBROOK_TEXT_RENDERING");
    ASSERT_NE(Asked, nullptr) << "TALLYBROOK_TEXT_RENDERING names the mode of this run";
    LookupWithReply(*Form, HiscorePage(CraftRows()));
    const QImage Expected = DrawnByDrawText(Grid);
    const std::string Mode = Asked;
    EXPECT_EQ(HasColouredFringes(Expected), Mode == "lcd") << Mode;
    EXPECT_EQ(HasBlendedPixels(Expected), Mode != "none") << Mode;
    EXPECT_DOUBLE_EQ(Form->devicePixelRatioF(),
                     qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
}

// The first lookup, a second one of the same page and a repaint: each shows
// the pixels of drawText.
TEST_F(TForm1TextRendering, GridShowsWhatDrawTextDrawsAtEachLookupAndRepaint) {
    const std::string Page = HiscorePage(CraftRows());
    const auto ExpectDrawTextPixels = [&](const char* When) {
        QApplication::processEvents();
        const QImage Expected = DrawnByDrawText(Grid);
        const QImage Shown = ShownGrid(*Form, Expected.size());
        EXPECT_EQ(DifferingPixels(Shown, Expected), 0) << When;
    };
    LookupWithReply(*Form, Page);
    ASSERT_EQ(Grid.RowCount(), 27);
    ExpectDrawTextPixels("first lookup");
    LookupWithReply(*Form, Page);
    ExpectDrawTextPixels("second lookup of the same page");
    Grid.repaint();
    ExpectDrawTextPixels("repaint");
}

} // namespace
