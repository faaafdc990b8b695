/*
 * Splits showing a grid of texts into two stages, so that painting does little. SetTexts shapes
 * each text, measures the columns and stores glyph runs with their final positions; paintEvent
 * fills the background and draws what is stored.
 */
#include "TFloorGrid.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace {

const QColor Background{84, 150, 215};
constexpr int ColumnPadding = 6;
constexpr int TextTop = 2;

} // namespace

TFloorGrid::TFloorGrid(QWidget* Parent, const QFont& Font, QSize Size, int RowHeight)
    : QWidget(Parent), FRowHeight(RowHeight) {
    setFont(Font);
    setFixedSize(Size);
    // Qt then leaves out its own background erase, so paintEvent has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFloorGrid::SetTexts(const QList<QString>& Texts) {
    struct TLaidOut {
        QGlyphRun Glyphs;
        qreal Width;
    };
    std::vector<TLaidOut> LaidOut;
    qreal Widest[Columns] = {};
    for (qsizetype Index = 0; Index < Texts.size(); ++Index) {
        QTextLayout Layout(Texts[Index], font());
        Layout.beginLayout();
        QTextLine Line = Layout.createLine();
        Layout.endLayout();
        const QList<QGlyphRun> Runs = Layout.glyphRuns();
        // An empty text has no glyph runs; an empty one keeps its place, as the index gives row
        // and column.
        LaidOut.push_back({Runs.isEmpty() ? QGlyphRun() : Runs.front(), Line.naturalTextWidth()});
        qreal& Column = Widest[Index % Columns];
        Column = std::max(Column, Line.naturalTextWidth());
    }
    FRuns.clear();
    qreal Left[Columns] = {};
    // Widest texts of 40 and 20 put the columns at 0, 46 and 72.
    for (int Col = 1; Col < Columns; ++Col)
        Left[Col] = Left[Col - 1] + Widest[Col - 1] + ColumnPadding;
    for (std::size_t Index = 0; Index < LaidOut.size(); ++Index) {
        const int Col = static_cast<int>(Index % Columns);
        const int Row = static_cast<int>(Index / Columns);
        const qreal ColumnWidth = Widest[Col] + ColumnPadding;
        // In the column at 46, 26 wide, a text 10 wide starts at 46 + 13 - 5 = 54.
        const QPointF Position(Left[Col] + ColumnWidth / 2 - LaidOut[Index].Width / 2,
                               Row * FRowHeight + TextTop);
        // Rows starting below the widget are dropped, though their texts have already counted
        // towards the column widths.
        if (Position.y() < height())
            FRuns.push_back({LaidOut[Index].Glyphs, Position, Row == 0 || Col == 0});
    }
}

void TFloorGrid::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    Painter.fillRect(rect(), Background);
    for (const TRun& Run : FRuns) {
        Painter.setPen(Run.Black ? Qt::black : Qt::white);
        Painter.drawGlyphRun(Run.Position, Run.Glyphs);
    }
}
