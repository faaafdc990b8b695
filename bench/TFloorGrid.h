#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QString>
#include <QWidget>
#include <vector>

// The physical floor of showing a result: a bare widget of the grid's size
// that fills its background and draws the texts of the rows that show from
// glyph runs laid out beforehand, each centred in its column, in the grid's
// font and colours. No control, no model, no text shaping while it paints.
class TFloorGrid : public QWidget {
public:
    static constexpr int Columns = 3;

    TFloorGrid(QWidget* Parent, const QFont& Font, QSize Size, int RowHeight);

    // Lays out Texts (row after row, Columns per row) for the next paint.
    void SetTexts(const QList<QString>& Texts);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    struct TRun {
        QGlyphRun Glyphs;
        QPointF Position;
        bool Black;
    };
    std::vector<TRun> FRuns;
    int FRowHeight;
};
