#include "TRzStringGrid.h"

#include "TRzStringGridAccessible.h"

#include <QAccessible>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace {

// One step of a mouse wheel, in eighths of a degree.
constexpr int WheelStep = QWheelEvent::DefaultDeltasPerStep;

// Column and row step of an arrow key; (0, 0) for any other key.
QPoint ArrowKeyStep(int Key) {
    switch (Key) {
    case Qt::Key_Left:
        return {-1, 0};
    case Qt::Key_Right:
        return {1, 0};
    case Qt::Key_Up:
        return {0, -1};
    case Qt::Key_Down:
        return {0, 1};
    default:
        return {0, 0};
    }
}

// Every other pixel of the rectangle's outline, starting at its top-left corner.
QPolygon DottedOutline(const QRect& Rect) {
    QPolygon Dots;
    const auto AddIfOnPattern = [&](int X, int Y) {
        if ((X - Rect.left() + Y - Rect.top()) % 2 == 0)
            Dots << QPoint(X, Y);
    };
    for (int X = Rect.left(); X <= Rect.right(); ++X) {
        AddIfOnPattern(X, Rect.top());
        if (Rect.bottom() > Rect.top())
            AddIfOnPattern(X, Rect.bottom());
    }
    for (int Y = Rect.top() + 1; Y < Rect.bottom(); ++Y) {
        AddIfOnPattern(Rect.left(), Y);
        if (Rect.right() > Rect.left())
            AddIfOnPattern(Rect.right(), Y);
    }
    return Dots;
}

} // namespace

TRzStringGrid::TRzStringGrid(QWidget* Parent)
    : QWidget(Parent), FColWidths(FColCount, FDefaultColWidth), FCanvas(font()) {
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted by paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    TRzStringGridAccessible::Install();
}

int TRzStringGrid::ColCount() const {
    return FColCount;
}

void TRzStringGrid::SetColCount(int Value) {
    FColCount = std::clamp(Value, MinColCount, MaxColCount);
    FColWidths.resize(FColCount, FDefaultColWidth);
    if (FCol >= FColCount) {
        AskSelectCell(0, FRow);
        MoveCurrentCell(0, FRow);
    }
    NotifyAccessibleModelChange();
    update();
}

int TRzStringGrid::RowCount() const {
    return FRowCount;
}

void TRzStringGrid::SetRowCount(int Value) {
    const int OldCount = FRowCount;
    FRowCount = std::clamp(Value, MinRowCount, MaxRowCount);
    ForgetHiddenRowHeights();
    // The current row is gone: whatever the handler answers, row 0 takes its place.
    if (FRow >= FRowCount) {
        AskSelectCell(FCol, 0);
        MoveCurrentCell(FCol, 0);
    }
    // Fewer rows may leave the view scrolled past the last one.
    if (FRowCount < OldCount)
        FTopRow = std::min(FTopRow, MaxTopRow());
    NotifyAccessibleModelChange();
    if (RowCanShow(std::min(OldCount, FRowCount)))
        update();
}

int TRzStringGrid::TopRow() const {
    return FTopRow;
}

QString TRzStringGrid::Cells(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0 || ACol >= static_cast<int>(FCells.size()))
        return {};
    const std::vector<TCellText>& Column = FCells[ACol];
    return ARow < static_cast<int>(Column.size()) ? Column[ARow].Text() : QString();
}

void TRzStringGrid::SetCells(int ACol, int ARow, const QString& Text) {
    StoreCell(ACol, ARow, TCellText(Text));
}

void TRzStringGrid::SetCellsLocal8Bit(int ACol, int ARow, std::string_view Local8Bit) {
    StoreCell(ACol, ARow, TCellText(Local8Bit));
}

void TRzStringGrid::StoreCell(int ACol, int ARow, TCellText Text) {
    if (ACol < 0 || ARow < 0 || ACol >= MaxColCount || ARow >= MaxRowCount)
        throw std::out_of_range("Grid index out of range");
    if (ACol >= static_cast<int>(FCells.size()))
        FCells.resize(ACol + 1);
    std::vector<TCellText>& Column = FCells[ACol];
    if (ARow >= static_cast<int>(Column.size())) {
        if (Text.IsEmpty())
            return;
        Column.resize(ARow + 1);
    }
    Column[ARow] = std::move(Text);
    NotifyAccessibleModelChange();
    // Filling thousands of rows below the view repaints nothing.
    if (ARow < FRowCount && RowCanShow(ARow))
        update();
}

void TRzStringGrid::ForgetTextsFrom(int ARow) {
    if (ARow < FRowCount)
        throw std::out_of_range("Only hidden rows can be forgotten");
    for (std::vector<TCellText>& Column : FCells)
        if (static_cast<int>(Column.size()) > ARow) {
            Column.resize(static_cast<std::size_t>(ARow));
            Column.shrink_to_fit();
        }
}

bool TRzStringGrid::DefaultDrawing() const {
    return FDefaultDrawing;
}

void TRzStringGrid::SetDefaultDrawing(bool Value) {
    FDefaultDrawing = Value;
    update();
}

int TRzStringGrid::DefaultColWidth() const {
    return FDefaultColWidth;
}

void TRzStringGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = std::max(0, Value);
    std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
    update();
}

int TRzStringGrid::DefaultRowHeight() const {
    return FDefaultRowHeight;
}

int TRzStringGrid::ColWidths(int ACol) const {
    return ACol >= 0 && ACol < FColCount ? FColWidths[ACol] : FDefaultColWidth;
}

void TRzStringGrid::SetColWidths(int ACol, int Width) {
    CheckColIndex(ACol);
    FColWidths[ACol] = std::max(0, Width);
    update();
}

int TRzStringGrid::RowHeights(int ARow) const {
    const auto Found = FRowHeights.find(ARow);
    return Found != FRowHeights.end() ? Found->second : FDefaultRowHeight;
}

void TRzStringGrid::SetRowHeights(int ARow, int Height) {
    CheckRowIndex(ARow);
    const int Value = std::max(0, Height);
    if (Value == FDefaultRowHeight)
        FRowHeights.erase(ARow);
    else
        FRowHeights[ARow] = Value;
    update();
}

QColor TRzStringGrid::Color() const {
    return FColor;
}

void TRzStringGrid::SetColor(const QColor& Value) {
    FColor = Value;
    if (!FFocusColorSet)
        FFocusColor = Value;
    update();
}

QColor TRzStringGrid::FixedColor() const {
    return FFixedColor;
}

void TRzStringGrid::SetFixedColor(const QColor& Value) {
    FFixedColor = Value;
    update();
}

QColor TRzStringGrid::FocusColor() const {
    return FFocusColor;
}

void TRzStringGrid::SetFocusColor(const QColor& Value) {
    FFocusColor = Value;
    FFocusColorSet = true;
    update();
}

QColor TRzStringGrid::FontColor() const {
    return palette().color(QPalette::Text);
}

void TRzStringGrid::SetFontColor(const QColor& Value) {
    QPalette Palette = palette();
    Palette.setColor(QPalette::Text, Value);
    setPalette(Palette);
}

int TRzStringGrid::Col() const {
    return FCol;
}

int TRzStringGrid::Row() const {
    return FRow;
}

TCanvas& TRzStringGrid::Canvas() {
    return FCanvas;
}

std::pair<int, int> TRzStringGrid::MouseCoord(int X, int Y) const {
    if (!CellArea().contains(X, Y))
        return {-1, -1};
    const int ACol = ColAt(X);
    const int ARow = RowAt(Y);
    if (ACol < 0 || ARow < 0)
        return {-1, -1};
    return {ACol, ARow};
}

QRect TRzStringGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0)
        return {};
    return {ColLeft(ACol), RowTop(ARow), ColWidths(ACol), RowHeights(ARow)};
}

bool TRzStringGrid::SelectCell(int ACol, int ARow) {
    if (!AskSelectCell(ACol, ARow))
        return false;
    MoveCurrentCell(ACol, ARow);
    return true;
}

bool TRzStringGrid::AskSelectCell(int ACol, int ARow) {
    bool CanSelect = true;
    if (OnSelectCell)
        OnSelectCell(*this, ACol, ARow, CanSelect);
    return CanSelect;
}

void TRzStringGrid::MoveCurrentCell(int ACol, int ARow) {
    FCol = ACol;
    FRow = ARow;
    ScrollIntoView(ARow);
    NotifyAccessibleCurrentCell();
    update();
}

std::optional<QPoint> TRzStringGrid::KeyTarget(const QKeyEvent& Event) const {
    const QPoint Current(FCol, FRow);
    const bool Ctrl = Event.modifiers().testFlag(Qt::ControlModifier);
    switch (Event.key()) {
    case Qt::Key_PageDown:
        return Current + QPoint(0, PageRows());
    case Qt::Key_PageUp:
        return Current - QPoint(0, PageRows());
    case Qt::Key_Home:
        return QPoint(0, Ctrl ? 0 : FRow);
    case Qt::Key_End:
        return QPoint(FColCount - 1, Ctrl ? FRowCount - 1 : FRow);
    default:
        break;
    }
    const QPoint Step = ArrowKeyStep(Event.key());
    if (Step.isNull())
        return std::nullopt;
    return Current + Step;
}

bool TRzStringGrid::MoveTo(QPoint Cell) {
    const int ACol = std::clamp(Cell.x(), 0, FColCount - 1);
    const int ARow = std::clamp(Cell.y(), 0, FRowCount - 1);
    return (ACol != FCol || ARow != FRow) && SelectCell(ACol, ARow);
}

void TRzStringGrid::ScrollIntoView(int ARow) {
    const int Top = ARow < FTopRow ? ARow : std::max(FTopRow, FirstRowFittingUpTo(ARow));
    if (Top == FTopRow)
        return;
    FTopRow = Top;
    update();
}

int TRzStringGrid::FirstRowFittingUpTo(int ARow) const {
    const int Height = CellArea().height();
    int Used = RowHeights(ARow);
    int First = ARow;
    while (First > 0 && Used + RowHeights(First - 1) <= Height)
        Used += RowHeights(--First);
    return First;
}

int TRzStringGrid::MaxTopRow() const {
    return FirstRowFittingUpTo(FRowCount - 1);
}

int TRzStringGrid::PageRows() const {
    const int Bottom = CellArea().bottom() + 1;
    int Rows = 0;
    for (int Top = CellArea().top(), ARow = FTopRow;
         ARow < FRowCount && Top + RowHeights(ARow) <= Bottom; Top += RowHeights(ARow++))
        ++Rows;
    return std::max(1, Rows);
}

bool TRzStringGrid::RowCanShow(int ARow) const {
    return ARow < FTopRow || RowTop(ARow) <= CellArea().bottom();
}

void TRzStringGrid::NotifyAccessibleModelChange() {
    // Without a screen reader nobody listens; with one, a lookup that writes
    // thousands of cells makes it re-read the table once, not once per cell.
    if (FAccessibleResetPending || !QAccessible::isActive())
        return;
    FAccessibleResetPending = true;
    QTimer::singleShot(0, this, [this] {
        FAccessibleResetPending = false;
        QAccessibleTableModelChangeEvent Event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&Event);
    });
}

void TRzStringGrid::NotifyAccessibleCurrentCell() {
    if (!QAccessible::isActive() || !hasFocus())
        return;
    const auto* Table =
        dynamic_cast<TRzStringGridAccessible*>(QAccessible::queryAccessibleInterface(this));
    QAccessibleInterface* Cell = Table != nullptr ? Table->GridCell(FRow, FCol) : nullptr;
    if (Cell == nullptr)
        return;
    QAccessibleEvent Event(Cell, QAccessible::Focus);
    QAccessible::updateAccessibility(&Event);
}

void TRzStringGrid::CheckColIndex(int ACol) const {
    if (ACol < 0 || ACol >= FColCount)
        throw std::out_of_range("Grid column index out of range");
}

void TRzStringGrid::CheckRowIndex(int ARow) const {
    if (ARow < 0 || ARow >= FRowCount)
        throw std::out_of_range("Grid row index out of range");
}

void TRzStringGrid::ForgetHiddenRowHeights() {
    FRowHeights.erase(FRowHeights.lower_bound(FRowCount), FRowHeights.end());
}

QRect TRzStringGrid::CellArea() const {
    return rect().adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
}

int TRzStringGrid::ColLeft(int ACol) const {
    const int Count = std::clamp(ACol, 0, FColCount);
    const int Known = std::accumulate(FColWidths.begin(), FColWidths.begin() + Count, 0);
    return BorderWidth + Known + (ACol - Count) * FDefaultColWidth;
}

int TRzStringGrid::RowOffset(int ARow) const {
    int Offset = ARow * FDefaultRowHeight;
    for (auto It = FRowHeights.begin(); It != FRowHeights.end() && It->first < ARow; ++It)
        Offset += It->second - FDefaultRowHeight;
    return Offset;
}

int TRzStringGrid::RowTop(int ARow) const {
    return BorderWidth + RowOffset(ARow) - RowOffset(FTopRow);
}

int TRzStringGrid::ColAt(int X) const {
    int Left = BorderWidth;
    for (int ACol = 0; ACol < FColCount; ++ACol) {
        Left += FColWidths[ACol];
        if (X < Left)
            return ACol;
    }
    return -1;
}

int TRzStringGrid::RowAt(int Y) const {
    int Top = BorderWidth;
    for (int ARow = FTopRow; ARow < FRowCount && Top <= Y; ++ARow) {
        Top += RowHeights(ARow);
        if (Y < Top)
            return ARow;
    }
    return -1;
}

bool TRzStringGrid::IsCurrentCell(int ACol, int ARow) const {
    return ACol == FCol && ARow == FRow;
}

QColor TRzStringGrid::BackgroundColor() const {
    return hasFocus() ? FFocusColor : FColor;
}

void TRzStringGrid::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    PaintBorder(Painter);
    const QRect Area = CellArea();
    Painter.setClipRect(Area);
    FCanvas.BeginPaint(Painter);
    const int CellsBottom = PaintRows(Painter, Area);
    FCanvas.EndPaint();
    PaintBackground(Painter, Area, ColLeft(FColCount), CellsBottom);
}

void TRzStringGrid::PaintBorder(QPainter& Painter) {
    const int W = width();
    const int H = height();
    // A sunken edge: the top and left lines stop short of the far corner, which
    // belongs to the bottom and right lines.
    for (int Ring = 0; Ring < BorderWidth; ++Ring) {
        Painter.fillRect(QRect(Ring, Ring, W - 2 * Ring - 1, 1), FFixedColor);
        Painter.fillRect(QRect(Ring, Ring, 1, H - 2 * Ring - 1), FFixedColor);
        Painter.fillRect(QRect(Ring, H - 1 - Ring, W - 2 * Ring, 1), FColor);
        Painter.fillRect(QRect(W - 1 - Ring, Ring, 1, H - 2 * Ring), FColor);
    }
}

int TRzStringGrid::PaintRows(QPainter& Painter, const QRect& CellArea) {
    int Top = CellArea.top();
    for (int ARow = FTopRow; ARow < FRowCount && Top <= CellArea.bottom(); ++ARow) {
        PaintRow(Painter, ARow, Top, CellArea);
        Top += RowHeights(ARow);
    }
    return Top;
}

void TRzStringGrid::PaintRow(QPainter& Painter, int ARow, int Top, const QRect& CellArea) {
    const int Height = RowHeights(ARow);
    int Left = CellArea.left();
    for (int ACol = 0; ACol < FColCount && Left <= CellArea.right(); ++ACol) {
        const QRect Rect(Left, Top, FColWidths[ACol], Height);
        if (!Rect.isEmpty())
            PaintCell(Painter, ACol, ARow, Rect);
        Left += FColWidths[ACol];
    }
}

void TRzStringGrid::PaintCell(QPainter& Painter, int ACol, int ARow, const QRect& Rect) {
    const bool Current = IsCurrentCell(ACol, ARow);
    const bool Focused = Current && hasFocus();
    FillCell(Current && !Focused, Rect);
    if (FDefaultDrawing)
        DrawDefaultText(Painter, Cells(ACol, ARow), Rect);
    if (OnDrawCell)
        OnDrawCell(*this, ACol, ARow, Rect, TGridDrawState{Current, Focused});
    if (Focused)
        DrawFocusRect(Painter, Rect);
}

void TRzStringGrid::FillCell(bool Highlighted, const QRect& Rect) {
    FCanvas.Font = font();
    FCanvas.BrushColor = Highlighted ? palette().color(QPalette::Highlight) : BackgroundColor();
    FCanvas.FontColor = Highlighted ? palette().color(QPalette::HighlightedText) : FontColor();
    FCanvas.FillRect(Rect);
}

void TRzStringGrid::DrawDefaultText(QPainter& Painter, const QString& Text, const QRect& Rect) {
    if (Text.isEmpty())
        return;
    Painter.save();
    Painter.setClipRect(Rect, Qt::IntersectClip);
    FCanvas.TextOut(Rect.left() + TextMargin, Rect.top() + TextMargin, Text);
    Painter.restore();
}

void TRzStringGrid::DrawFocusRect(QPainter& Painter, const QRect& Rect) {
    // Inverted dots stay visible on any cell colour.
    Painter.save();
    Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    Painter.setPen(Qt::white);
    Painter.drawPoints(DottedOutline(Rect));
    Painter.restore();
}

void TRzStringGrid::PaintBackground(QPainter& Painter, const QRect& CellArea, int CellsRight,
                                    int CellsBottom) {
    const QColor Background = BackgroundColor();
    const QRect RightOfCells(CellsRight, CellArea.top(), CellArea.right() + 1 - CellsRight,
                             CellArea.height());
    const QRect BelowCells(CellArea.left(), CellsBottom,
                           std::min(CellsRight, CellArea.right() + 1) - CellArea.left(),
                           CellArea.bottom() + 1 - CellsBottom);
    if (!RightOfCells.isEmpty())
        Painter.fillRect(RightOfCells, Background);
    if (!BelowCells.isEmpty())
        Painter.fillRect(BelowCells, Background);
}

void TRzStringGrid::mousePressEvent(QMouseEvent* Event) {
    setFocus(Qt::MouseFocusReason);
    const QPoint Pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        const auto [ACol, ARow] = MouseCoord(Pos.x(), Pos.y());
        if (ACol >= 0)
            SelectCell(ACol, ARow);
    }
    if (OnMouseDown)
        OnMouseDown(*this, Event->button(), Event->modifiers(), Pos.x(), Pos.y());
}

void TRzStringGrid::keyPressEvent(QKeyEvent* Event) {
    const std::optional<QPoint> Target = KeyTarget(*Event);
    if (!Target) {
        QWidget::keyPressEvent(Event);
        return;
    }
    const int TopBefore = FTopRow;
    const int RowBefore = FRow;
    if (!MoveTo(*Target))
        return;
    // A page key turns the view by as many rows as the current cell moved.
    if (Event->key() == Qt::Key_PageDown || Event->key() == Qt::Key_PageUp) {
        FTopRow = std::clamp(TopBefore + FRow - RowBefore, 0, MaxTopRow());
        ScrollIntoView(FRow);
        update();
    }
}

void TRzStringGrid::wheelEvent(QWheelEvent* Event) {
    const int Delta = Event->angleDelta().y();
    if (Delta == 0) {
        Event->ignore();
        return;
    }
    // Turning back drops what was gathered the other way.
    if ((FWheelRemainder < 0) != (Delta < 0))
        FWheelRemainder = 0;
    FWheelRemainder += Delta;
    const int Steps = FWheelRemainder / WheelStep;
    FWheelRemainder -= Steps * WheelStep;
    // Turning the wheel away from the user (a positive turn) goes up.
    for (int Step = 0; Step < std::abs(Steps); ++Step)
        MoveTo({FCol, FRow + (Steps > 0 ? -1 : 1)});
    Event->accept();
}

void TRzStringGrid::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // A taller view may show the last row with rows above the top row to spare.
    FTopRow = std::min(FTopRow, MaxTopRow());
}

void TRzStringGrid::focusInEvent(QFocusEvent* Event) {
    QWidget::focusInEvent(Event);
    update();
}

void TRzStringGrid::focusOutEvent(QFocusEvent* Event) {
    QWidget::focusOutEvent(Event);
    update();
}

void TRzStringGrid::changeEvent(QEvent* Event) {
    if (Event->type() == QEvent::FontChange)
        FCanvas.Font = font();
    QWidget::changeEvent(Event);
}
