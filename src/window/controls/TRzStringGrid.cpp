/*
 * Paints a grid of text cells and turns keys, clicks and wheel turns into moves of its current
 * cell. FCells holds the texts, the counts and the current cell; the widget holds sizes, colours
 * and FTopRow, the first row in view, from which painting and hit-testing measure downwards. Input
 * handlers ask FCells to move, and its callback leads to CurrentCellMoved, which scrolls, tells a
 * screen reader and repaints. The view scrolls by whole rows and not sideways.
 */
#include "TRzStringGrid.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygon>
#include <QResizeEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <limits>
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

// Whether Event types text, all of it printable: Ctrl with a letter types a
// control character or, with Shift, a command.
bool TypesPrintableText(const QKeyEvent& Event) {
    // The keypad flag says only where the key sits, so it is taken out before the exact
    // comparison. Being exact, the comparison lets Ctrl+Alt through, which is how Windows reports
    // AltGr.
    const Qt::KeyboardModifiers Modifiers = Event.modifiers() & ~Qt::KeypadModifier;
    if (Modifiers == Qt::ControlModifier || Modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    // Taken as whole code points, a character outside the basic plane is judged as one and not as
    // two surrogates. The test for an empty text is needed because all_of is true of an empty
    // list.
    const QList<uint> CodePoints = Event.text().toUcs4();
    return !CodePoints.isEmpty() && std::all_of(CodePoints.cbegin(), CodePoints.cend(),
                                                [](uint Code) { return QChar::isPrint(Code); });
}

// Every other pixel of the rectangle's outline, starting at its top-left corner.
QPolygon DottedOutline(const QRect& Rect) {
    QPolygon Dots;
    // The distance from the corner decides: from (10, 10) the points (10, 10), (12, 10) and (10,
    // 12) are on the pattern, (11, 10) is not.
    const auto AddIfOnPattern = [&](int X, int Y) {
        if ((X - Rect.left() + Y - Rect.top()) % 2 == 0)
            Dots << QPoint(X, Y);
    };
    for (int X = Rect.left(); X <= Rect.right(); ++X) {
        AddIfOnPattern(X, Rect.top());
        // No point may come twice, since DrawFocusRect inverts each one and a second inversion
        // would undo the first. So a rectangle one pixel high adds its single line once, and the
        // loop down the sides leaves out the corners.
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

// FColWidths is initialised from FCells and FDefaultColWidth, so the class must declare both
// before it.
TRzStringGrid::TRzStringGrid(QWidget* Parent)
    : QWidget(Parent), FColWidths(FCells.ColCount(), FDefaultColWidth), FCanvas(font()) {
    setFocusPolicy(Qt::StrongFocus);
    // Every pixel is painted by paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // OnSelectCell is looked up at each call, so it may be set or replaced after construction.
    // With no handler, CanSelect keeps the value FCells gave it.
    FCells.OnSelectCell = [this](int ACol, int ARow, bool& CanSelect) {
        if (OnSelectCell)
            OnSelectCell(*this, ACol, ARow, CanSelect);
    };
    FCells.OnCurrentCellMoved = [this] { CurrentCellMoved(); };
}

int TRzStringGrid::ColCount() const {
    return FCells.ColCount();
}

void TRzStringGrid::SetColCount(int Value) {
    FCells.SetColCount(Value);
    // Sized by the count FCells reports, not by Value: PaintRow and ColAt index FColWidths up to
    // ColCount() without a check. Columns that stay keep their widths and new ones get the
    // default.
    FColWidths.resize(FCells.ColCount(), FDefaultColWidth);
    NotifyAccessibleModelChange();
    update();
}

int TRzStringGrid::RowCount() const {
    return FCells.RowCount();
}

void TRzStringGrid::SetRowCount(int Value) {
    const int OldCount = RowCount();
    FCells.SetRowCount(Value);
    // Needs the new count in place, as it erases from RowCount() on. A row removed and added again
    // later starts at the default height.
    ForgetHiddenRowHeights();
    // Fewer rows may leave the view scrolled past the last one.
    if (RowCount() < OldCount)
        FTopRow = std::min(FTopRow, MaxTopRow());
    NotifyAccessibleModelChange();
    // Growing from 100 to 120 rows, the first new row is row 100; while that lies below the view,
    // no repaint is asked for here.
    if (RowCanShow(std::min(OldCount, RowCount())))
        update();
}

int TRzStringGrid::TopRow() const {
    return FTopRow;
}

QString TRzStringGrid::Cells(int ACol, int ARow) const {
    return FCells.Cells(ACol, ARow);
}

void TRzStringGrid::SetCells(int ACol, int ARow, const QString& Text) {
    if (FCells.SetCells(ACol, ARow, Text))
        CellStored(ARow);
}

void TRzStringGrid::CopyToClipboard() const {
    QApplication::clipboard()->setText(FCells.TabSeparatedRows());
}

void TRzStringGrid::SetCellsLocal8Bit(int ACol, int ARow, std::string_view Local8Bit) {
    if (FCells.SetCellsLocal8Bit(ACol, ARow, Local8Bit))
        CellStored(ARow);
}

// A row at or past RowCount() is not painted, so a text stored there asks for no repaint.
void TRzStringGrid::CellStored(int ARow) {
    NotifyAccessibleModelChange();
    // Filling thousands of rows below the view repaints nothing.
    if (ARow < RowCount() && RowCanShow(ARow))
        update();
}

// Unlike SetCells, this asks for no repaint and queues no reset for screen readers.
void TRzStringGrid::ForgetTextsFrom(int ARow) {
    FCells.ForgetTextsFrom(ARow);
}

int TRzStringGrid::TitleRows() const {
    return FTitleRow ? 1 : 0;
}

// The title row matters here only to what screen readers are told (see NewContentsEvents);
// painting treats it as any other row, so no repaint follows.
void TRzStringGrid::SetTitleRow(bool Value) {
    FTitleRow = Value;
    NotifyAccessibleModelChange();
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

// Overwrites the widths set with SetColWidths too, so set the default first and single columns
// after it.
void TRzStringGrid::SetDefaultColWidth(int Value) {
    FDefaultColWidth = std::max(0, Value);
    std::fill(FColWidths.begin(), FColWidths.end(), FDefaultColWidth);
    update();
}

int TRzStringGrid::DefaultRowHeight() const {
    return FDefaultRowHeight;
}

// A column outside the grid has the default width, in step with ColLeft, which goes on in default
// widths past the last column.
int TRzStringGrid::ColWidths(int ACol) const {
    return ACol >= 0 && ACol < ColCount() ? FColWidths[ACol] : FDefaultColWidth;
}

// A width of 0, which a negative one becomes, hides the column: PaintRow skips it and ColAt never
// returns it.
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
    // Only heights that differ from the default are stored, which keeps RowOffset's walk through
    // them short.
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
    // Until SetFocusColor is called once, the focus colour follows the plain one, and the grid
    // keeps its background when it gains the focus.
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
    // QWidget repaints by itself when its palette changes, so no update is asked for.
    setPalette(Palette);
}

int TRzStringGrid::Col() const {
    return FCells.Col();
}

int TRzStringGrid::Row() const {
    return FCells.Row();
}

TCanvas& TRzStringGrid::Canvas() {
    return FCanvas;
}

// Both values are -1 on the border and beyond the last column or row, never just one of them, so a
// caller need test only one, as mousePressEvent does.
std::pair<int, int> TRzStringGrid::MouseCoord(int X, int Y) const {
    if (!CellArea().contains(X, Y))
        return {-1, -1};
    const int ACol = ColAt(X);
    const int ARow = RowAt(Y);
    if (ACol < 0 || ARow < 0)
        return {-1, -1};
    return {ACol, ARow};
}

// The rectangle is not cut to the view: a row above FTopRow gets a top above the cell area, and
// indexes past the counts go on in default sizes.
QRect TRzStringGrid::CellRect(int ACol, int ARow) const {
    if (ACol < 0 || ARow < 0)
        return {};
    return {ColLeft(ACol), RowTop(ARow), ColWidths(ACol), RowHeights(ARow)};
}

// Cells are numbered row by row: with 5 columns, column 2 of row 3 is 3 * 5 + 2 = 17. The product
// is taken in 64 bits so that it cannot overflow, and an index too large for an int becomes -1,
// which HasAccessibleChild refuses.
int TRzStringGrid::AccessibleChildIndex(int ACol, int ARow) const {
    const qint64 Index = qint64(ARow) * ColCount() + ACol;
    return Index < std::numeric_limits<int>::max() ? static_cast<int>(Index) : -1;
}

// Scrolls before it notifies: CellRect measures from FTopRow, so a position asked for in answer to
// the event already counts the scroll.
void TRzStringGrid::CurrentCellMoved() {
    ScrollIntoView(Row());
    NotifyAccessibleCurrentCell();
    update();
}

// The target is not kept within the grid: Left in column 0 gives column -1, and dealing with that
// is left to MoveTo. No value means that the key is not one that moves.
std::optional<QPoint> TRzStringGrid::KeyTarget(const QKeyEvent& Event) const {
    const QPoint Current(Col(), Row());
    const bool Ctrl = Event.modifiers().testFlag(Qt::ControlModifier);
    switch (Event.key()) {
    case Qt::Key_PageDown:
        return Current + QPoint(0, PageRows());
    case Qt::Key_PageUp:
        return Current - QPoint(0, PageRows());
    case Qt::Key_Home:
        return QPoint(0, Ctrl ? 0 : Row());
    case Qt::Key_End:
        return QPoint(ColCount() - 1, Ctrl ? RowCount() - 1 : Row());
    default:
        break;
    }
    const QPoint Step = ArrowKeyStep(Event.key());
    if (Step.isNull())
        return std::nullopt;
    return Current + Step;
}

void TRzStringGrid::ScrollIntoView(int ARow) {
    // Moves the view no further than needed. With rows of 20 in an area 100 high and row 0 on top,
    // row 7 needs rows 3 to 7, so row 3 becomes the top; a row already in full view changes
    // nothing.
    const int Top = ARow < FTopRow ? ARow : std::max(FTopRow, FirstRowFittingUpTo(ARow));
    if (Top == FTopRow)
        return;
    FTopRow = Top;
    update();
}

// Walks up from ARow while whole rows still fit. With rows of 20 in an area 90 high, row 7 takes
// rows 6, 5 and 4 along (80 in all) and the result is 4. A row taller than the area is its own
// answer.
int TRzStringGrid::FirstRowFittingUpTo(int ARow) const {
    const int Height = CellArea().height();
    int Used = RowHeights(ARow);
    int First = ARow;
    while (First > 0 && Used + RowHeights(First - 1) <= Height)
        Used += RowHeights(--First);
    return First;
}

// The lowest scroll position: the last row is in full view and no further row would fit above.
// ScrollByWheelStep, the page keys and a resize all limit FTopRow to it.
int TRzStringGrid::MaxTopRow() const {
    return FirstRowFittingUpTo(RowCount() - 1);
}

int TRzStringGrid::PageRows() const {
    // QRect::bottom() is the last pixel inside, so the edge below it is one more.
    const int Bottom = CellArea().bottom() + 1;
    int Rows = 0;
    for (int Top = CellArea().top(), ARow = FTopRow;
         ARow < RowCount() && Top + RowHeights(ARow) <= Bottom; Top += RowHeights(ARow++))
        ++Rows;
    // At least one, so that a page key still moves when the top row is taller than the view, and
    // so that the range in ScrollByWheelStep is never reversed.
    return std::max(1, Rows);
}

// A row cut off at the bottom counts, and so does one above the view, which errs towards a
// repaint. Only rows that start below the cell area are ruled out.
bool TRzStringGrid::RowCanShow(int ARow) const {
    return ARow < FTopRow || RowTop(ARow) <= CellArea().bottom();
}

void TRzStringGrid::NotifyAccessibleModelChange() {
    // Without a screen reader nobody listens; with one, a lookup that writes
    // thousands of cells makes it re-read the table once, not once per cell.
    if (FAccessibleResetPending || !QAccessible::isActive())
        return;
    FAccessibleResetPending = true;
    // Runs when control is back in the event loop, after the writes under way. Naming the grid as
    // context drops the call if the grid is destroyed first. The flag is cleared before the event
    // goes out, so a change made while it is handled queues a reset of its own.
    QTimer::singleShot(0, this, [this] {
        FAccessibleResetPending = false;
        QAccessibleTableModelChangeEvent Event(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&Event);
    });
}

// As a table view does: the focus event names the grid and, as its child, the
// current cell.
void TRzStringGrid::NotifyAccessibleCurrentCell() {
    // A focus event sent while another widget has the focus would tell the screen reader that the
    // focus had moved here.
    if (!QAccessible::isActive() || !hasFocus())
        return;
    const int Index = AccessibleChildIndex(Col(), Row());
    if (!HasAccessibleChild(Index))
        return;
    QAccessibleEvent Event(this, QAccessible::Focus);
    Event.setChild(Index);
    QAccessible::updateAccessibility(&Event);
}

// The model reset says it all, but some accessibility bridges pass it on to
// no one; every bridge passes on a new child, so the first cell of the new
// contents follows as one: the first cell below the title row, or the first
// title where no row is left.
std::vector<std::unique_ptr<QAccessibleEvent>> TRzStringGrid::NewContentsEvents() {
    // Held by pointer because the events are of different classes; a vector of plain
    // QAccessibleEvent would cut the reset down to its base.
    std::vector<std::unique_ptr<QAccessibleEvent>> Events;
    Events.push_back(std::make_unique<QAccessibleTableModelChangeEvent>(
        this, QAccessibleTableModelChangeEvent::ModelReset));
    // With 3 columns and a title row above other rows this is child 3, the first cell of row 1;
    // with the title row alone it is child 0.
    const int First = AccessibleChildIndex(0, RowCount() > TitleRows() ? TitleRows() : 0);
    if (HasAccessibleChild(First)) {
        auto Created = std::make_unique<QAccessibleEvent>(this, QAccessible::ObjectCreated);
        Created->setChild(First);
        Events.push_back(std::move(Created));
    }
    return Events;
}

// Without the grid's own table interface (its factory not installed) a screen
// reader sees no cells, and an event naming one would name the grid instead.
bool TRzStringGrid::HasAccessibleChild(int Index) {
    QAccessibleInterface* Table = QAccessible::queryAccessibleInterface(this);
    return Index >= 0 && Table != nullptr && Table->child(Index) != nullptr;
}

// Sends at once, where NotifyAccessibleModelChange waits for the event loop, so call it when the
// new contents are complete.
void TRzStringGrid::AnnounceNewContents() {
    for (const auto& Event : NewContentsEvents())
        QAccessible::updateAccessibility(Event.get());
}

void TRzStringGrid::CheckColIndex(int ACol) const {
    if (ACol < 0 || ACol >= ColCount())
        throw std::out_of_range("Grid column index out of range");
}

void TRzStringGrid::CheckRowIndex(int ARow) const {
    if (ARow < 0 || ARow >= RowCount())
        throw std::out_of_range("Grid row index out of range");
}

void TRzStringGrid::ForgetHiddenRowHeights() {
    // The heights are ordered by row, so everything from the first row past the end onwards goes
    // in one cut.
    FRowHeights.erase(FRowHeights.lower_bound(RowCount()), FRowHeights.end());
}

QRect TRzStringGrid::CellArea() const {
    return rect().adjusted(BorderWidth, BorderWidth, -BorderWidth, -BorderWidth);
}

// Past the last column it goes on in default widths: three columns of 50 and a default of 60 put
// column 5 at 150 + 2 * 60 = 270 from the border. For ColCount() it gives the right edge of the
// cells, which paintEvent uses.
int TRzStringGrid::ColLeft(int ACol) const {
    const int Count = std::clamp(ACol, 0, ColCount());
    const int Known = std::accumulate(FColWidths.begin(), FColWidths.begin() + Count, 0);
    return BorderWidth + Known + (ACol - Count) * FDefaultColWidth;
}

// Counts the rows above as if they had the default height, then adds what the stored ones differ
// by. With a default of 20 and row 2 at 50, row 5 starts at 100 + 30 = 130. The cost grows with
// the stored heights, not with the rows.
int TRzStringGrid::RowOffset(int ARow) const {
    int Offset = ARow * FDefaultRowHeight;
    for (auto It = FRowHeights.begin(); It != FRowHeights.end() && It->first < ARow; ++It)
        Offset += It->second - FDefaultRowHeight;
    return Offset;
}

int TRzStringGrid::RowTop(int ARow) const {
    return BorderWidth + RowOffset(ARow) - RowOffset(FTopRow);
}

// An X on the left border would count as column 0, so MouseCoord checks the cell area first.
int TRzStringGrid::ColAt(int X) const {
    int Left = BorderWidth;
    for (int ACol = 0; ACol < ColCount(); ++ACol) {
        Left += FColWidths[ACol];
        if (X < Left)
            return ACol;
    }
    return -1;
}

int TRzStringGrid::RowAt(int Y) const {
    int Top = BorderWidth;
    for (int ARow = FTopRow; ARow < RowCount() && Top <= Y; ++ARow) {
        Top += RowHeights(ARow);
        if (Y < Top)
            return ARow;
    }
    return -1;
}

QColor TRzStringGrid::BackgroundColor() const {
    return hasFocus() ? FFocusColor : FColor;
}

void TRzStringGrid::paintEvent(QPaintEvent*) {
    QPainter Painter(this);
    PaintBorder(Painter);
    const QRect Area = CellArea();
    // Set once the border is painted, so that cells cut off at the right or bottom cannot paint
    // over it.
    Painter.setClipRect(Area);
    // DrawDefaultText and DrawFocusRect take their painter from FCanvas, so the rows must be
    // painted between BeginPaint and EndPaint.
    FCanvas.BeginPaint(Painter);
    const int CellsBottom = PaintRows(CellPaint(), Area);
    FCanvas.EndPaint();
    PaintBackground(Painter, Area, ColLeft(ColCount()), CellsBottom);
}

// Read once per repaint and handed down, so the cells need not look the colours up one by one.
TRzStringGrid::TCellPaint TRzStringGrid::CellPaint() const {
    return {.Focused = hasFocus(),
            .Background = BackgroundColor(),
            .Text = FontColor(),
            .Highlight = palette().color(QPalette::Highlight),
            .HighlightedText = palette().color(QPalette::HighlightedText)};
}

void TRzStringGrid::PaintBorder(QPainter& Painter) {
    const int W = width();
    const int H = height();
    // In one opaque colour the rings are a frame: four strips, not a line
    // each per ring (a fill costs by its scanlines more than by its pixels).
    if (FFixedColor == FColor && FColor.alpha() == 255) {
        Painter.fillRect(QRect(0, 0, W, BorderWidth), FColor);
        Painter.fillRect(QRect(0, H - BorderWidth, W, BorderWidth), FColor);
        // The side strips leave out the corners, which the top and bottom strips have filled.
        Painter.fillRect(QRect(0, BorderWidth, BorderWidth, H - 2 * BorderWidth), FColor);
        Painter.fillRect(QRect(W - BorderWidth, BorderWidth, BorderWidth, H - 2 * BorderWidth),
                         FColor);
        return;
    }
    // A sunken edge: the top and left lines stop short of the far corner, which
    // belongs to the bottom and right lines.
    for (int Ring = 0; Ring < BorderWidth; ++Ring) {
        // At width 100, ring 0 draws its top line over pixels 0 to 98 and leaves pixel 99 to the
        // right-hand line.
        Painter.fillRect(QRect(Ring, Ring, W - 2 * Ring - 1, 1), FFixedColor);
        Painter.fillRect(QRect(Ring, Ring, 1, H - 2 * Ring - 1), FFixedColor);
        Painter.fillRect(QRect(Ring, H - 1 - Ring, W - 2 * Ring, 1), FColor);
        Painter.fillRect(QRect(W - 1 - Ring, Ring, 1, H - 2 * Ring), FColor);
    }
}

// Returns the edge below the last row painted, where PaintBackground takes over; it may lie below
// the cell area when that row is cut off.
int TRzStringGrid::PaintRows(const TCellPaint& Paint, const QRect& CellArea) {
    int Top = CellArea.top();
    for (int ARow = FTopRow; ARow < RowCount() && Top <= CellArea.bottom(); ++ARow) {
        PaintRow(Paint, ARow, Top, CellArea);
        Top += RowHeights(ARow);
    }
    return Top;
}

void TRzStringGrid::PaintRow(const TCellPaint& Paint, int ARow, int Top, const QRect& CellArea) {
    const int Height = RowHeights(ARow);
    int Left = CellArea.left();
    for (int ACol = 0; ACol < ColCount() && Left <= CellArea.right(); ++ACol) {
        const QRect Rect(Left, Top, FColWidths[ACol], Height);
        // A cell of no width or height is not painted, and OnDrawCell is not called for it.
        if (!Rect.isEmpty())
            PaintCell(Paint, ACol, ARow, Rect);
        Left += FColWidths[ACol];
    }
}

void TRzStringGrid::PaintCell(const TCellPaint& Paint, int ACol, int ARow, const QRect& Rect) {
    const bool Current = FCells.IsCurrentCell(ACol, ARow);
    const bool Focused = Current && Paint.Focused;
    // The current cell is highlighted only while the grid lacks the focus; with the focus it keeps
    // the plain background and gets the dotted outline instead. The outline comes last, so that
    // neither the text nor what OnDrawCell paints covers it.
    FillCell(Paint, Current && !Focused, Rect);
    if (FDefaultDrawing)
        DrawDefaultText(Cells(ACol, ARow), Rect);
    if (OnDrawCell)
        OnDrawCell(*this, ACol, ARow, Rect, TGridDrawState{Current, Focused});
    if (Focused)
        DrawFocusRect(Rect);
}

void TRzStringGrid::FillCell(const TCellPaint& Paint, bool Highlighted, const QRect& Rect) {
    // The same font (shared, not a copy) is the font it was.
    if (!FCanvas.Font.isCopyOf(font()))
        FCanvas.Font = font();
    // Set anew for each cell, as the font is, because an OnDrawCell handler can change them
    // through Canvas() and the next cell must not inherit that.
    FCanvas.BrushColor = Highlighted ? Paint.Highlight : Paint.Background;
    FCanvas.FontColor = Highlighted ? Paint.HighlightedText : Paint.Text;
    FCanvas.FillRect(Rect);
}

void TRzStringGrid::DrawDefaultText(const QString& Text, const QRect& Rect) {
    if (Text.isEmpty())
        return;
    QPainter& Painter = *FCanvas.Painter();
    Painter.save();
    // Intersected with the clip of paintEvent, not put in its place, or the text of a cell cut off
    // by the view could run over the border. The restore brings the wider clip back for the next
    // cell.
    Painter.setClipRect(Rect, Qt::IntersectClip);
    FCanvas.TextOut(Rect.left() + TextMargin, Rect.top() + TextMargin, Text);
    Painter.restore();
}

void TRzStringGrid::DrawFocusRect(const QRect& Rect) {
    // Inverted dots stay visible on any cell colour.
    QPainter& Painter = *FCanvas.Painter();
    Painter.save();
    // White combined by exclusive or flips each channel: 0x30 becomes 0xCF. The restore keeps this
    // mode from the cells painted after.
    Painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    Painter.setPen(Qt::white);
    Painter.drawPoints(DottedOutline(Rect));
    Painter.restore();
}

// The two areas do not overlap: the right one has the full height, the lower one ends where the
// cells do. With an area from 2 to 101 and cells ending at 72, the right one is 30 wide and the
// lower one 70. Where the cells fill the view, a size is zero or less and nothing is painted.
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
    // Comes before the selection, since NotifyAccessibleCurrentCell says nothing while the grid
    // lacks the focus.
    setFocus(Qt::MouseFocusReason);
    const QPoint Pos = Event->position().toPoint();
    if (Event->button() == Qt::LeftButton) {
        const auto [ACol, ARow] = MouseCoord(Pos.x(), Pos.y());
        if (ACol >= 0)
            FCells.SelectCell(ACol, ARow);
    }
    // Called for any button, also outside the cells, and after the selection, so the handler finds
    // Col() and Row() already updated.
    if (OnMouseDown)
        OnMouseDown(*this, Event->button(), Event->modifiers(), Pos.x(), Pos.y());
}

void TRzStringGrid::keyPressEvent(QKeyEvent* Event) {
    if (Event->matches(QKeySequence::Copy)) {
        CopyToClipboard();
        return;
    }
    const std::optional<QPoint> Target = KeyTarget(*Event);
    if (!Target) {
        // Keys that neither move nor go to OnKeyPress are left to QWidget, which ignores them so
        // that the parent gets its turn.
        if (OnKeyPress && TypesPrintableText(*Event))
            OnKeyPress(*this, *Event);
        else
            QWidget::keyPressEvent(Event);
        return;
    }
    // Noted before the move, because MoveTo can lead to CurrentCellMoved, which may already
    // scroll.
    const int TopBefore = FTopRow;
    const int RowBefore = Row();
    if (!FCells.MoveTo(Target->x(), Target->y()))
        return;
    // A page key turns the view by as many rows as the current cell moved.
    if (Event->key() == Qt::Key_PageDown || Event->key() == Qt::Key_PageUp) {
        // With row 10 on top and the current cell going from row 12 to 17, the top becomes 15 and
        // the cell keeps its place in the view. Rows of unequal height can still put it outside,
        // hence the ScrollIntoView that follows.
        FTopRow = std::clamp(TopBefore + Row() - RowBefore, 0, MaxTopRow());
        ScrollIntoView(Row());
        update();
    }
}

void TRzStringGrid::wheelEvent(QWheelEvent* Event) {
    const int Delta = Event->angleDelta().y();
    if (Delta == 0) {
        // A purely sideways turn is of no use here and goes on to the parent.
        Event->ignore();
        return;
    }
    // Turning back drops what was gathered the other way.
    if ((FWheelRemainder < 0) != (Delta < 0))
        FWheelRemainder = 0;
    FWheelRemainder += Delta;
    // Fine wheels send parts of a step: with a step of 120, three turns of 50 make 150, which is
    // one step with 30 left over. The division rounds towards zero, so -150 likewise gives -1 and
    // leaves -30.
    const int Steps = FWheelRemainder / WheelStep;
    FWheelRemainder -= Steps * WheelStep;
    // Turning the wheel away from the user (a positive turn) goes up.
    const int Rows = Steps > 0 ? -WheelRows() : WheelRows();
    for (int Step = 0; Step < std::abs(Steps); ++Step)
        ScrollByWheelStep(Rows);
    Event->accept();
}

int TRzStringGrid::WheelRows() {
    // At least one row, or a setting of 0 would stop the wheel from scrolling.
    return std::max(1, QApplication::wheelScrollLines());
}

void TRzStringGrid::ScrollByWheelStep(int Rows) {
    const int Top = std::clamp(FTopRow + Rows, 0, MaxTopRow());
    if (Top != FTopRow) {
        FTopRow = Top;
        update();
    }
    // The current cell moves along and stays among the rows in full view, so that CurrentCellMoved
    // has no cause to scroll back. With 10 rows in view, row 0 on top and the cell in row 4, a
    // step of 3 gives top 3 and row 7. At either end the view stops but the cell goes on to the
    // first or last of those rows.
    const int Target = std::clamp(Row() + Rows, FTopRow, FTopRow + PageRows() - 1);
    FCells.MoveTo(Col(), Target);
}

void TRzStringGrid::resizeEvent(QResizeEvent* Event) {
    QWidget::resizeEvent(Event);
    // A taller view may show the last row with rows above the top row to spare.
    FTopRow = std::min(FTopRow, MaxTopRow());
}

// The background colour and the look of the current cell both depend on the focus, so the whole
// grid repaints, here and when the focus leaves.
void TRzStringGrid::focusInEvent(QFocusEvent* Event) {
    QWidget::focusInEvent(Event);
    update();
}

void TRzStringGrid::focusOutEvent(QFocusEvent* Event) {
    QWidget::focusOutEvent(Event);
    update();
}

void TRzStringGrid::changeEvent(QEvent* Event) {
    // FillCell would catch up at the next paint; this keeps Canvas().Font right until then as
    // well.
    if (Event->type() == QEvent::FontChange)
        FCanvas.Font = font();
    QWidget::changeEvent(Event);
}
