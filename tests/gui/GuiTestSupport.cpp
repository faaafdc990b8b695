/*
 * Drives a TForm1 in tests and reads back what it shows. A test gets a shown form, points its
 * hsLookup at a scripted server or a refusing port, clicks the lookup button and then checks cell
 * texts, column widths or the pixels of a grabbed image. The Qt message recorder keeps its list
 * and the replaced handler in file-wide variables, so two recorders must not overlap. The box
 * closer works from a timer and so acts only while an event loop runs.
 */
#include "GuiTestSupport.h"

#include "support/TRefusedPort.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPainter>
#include <QTest>
#include <algorithm>
#include <gtest/gtest.h>

TNetLimits TestLimits() {
    TNetLimits Limits;
    Limits.ConnectTimeout = TestConnectTimeout;
    Limits.IdleTimeout = TestReceiveTimeout;
    Limits.OverallTimeout = TestReceiveTimeout;
    return Limits;
}

// The ASSERT leaves only this helper when it fails; the calling test goes on unless it checks for
// a fatal failure itself.
void TabToGrid(TForm1& Form) {
    QTest::keyClick(Form.strUsername, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), Form.gridHiscores);
}

int RunMessageLoop() {
    // The guard is local, so it dies with the return and cannot end a later loop. If nothing else
    // ends this loop within 5,000 ms, exec() returns 99.
    QTimer HangGuard;
    HangGuard.setSingleShot(true);
    QObject::connect(&HangGuard, &QTimer::timeout, [] { QCoreApplication::exit(HungExitCode); });
    HangGuard.start(HangGuardMs);
    return QApplication::exec();
}

std::unique_ptr<TForm1> ShowForm() {
    TRefusedPort Nowhere;
    auto Form =
        std::make_unique<TForm1>(THiscoresEndpoint{LoopbackHost, Nowhere.Port(), TestLimits()});
    Form->show();
    Form->activateWindow();
    // An inactive window has no QApplication::focusWidget(), which TabToGrid compares. This is an
    // EXPECT because ASSERT needs a function returning void.
    EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get(), WindowWaitMs));
    return Form;
}

void PointLookupAt(TForm1& Form, const TScriptedServer& Server, TNetLimits Limits,
                   std::function<void(const std::string&)> Hook) {
    THiscoresEndpoint Endpoint = Server.Endpoint(Limits);
    Endpoint.OnReply = std::move(Hook);
    // The assignment destroys the form's previous component along with its URL path, so the path
    // has to be set again on the new one.
    Form.hsLookup = std::make_unique<THiscores>(std::move(Endpoint));
    Form.hsLookup->SetHiscoresURL(TForm1::HiscoresURLPath);
}

void LookupWithReply(TForm1& Form, const std::string& Reply, TNetLimits Limits) {
    // The server ends with this function while the form still points at it, so a later lookup
    // needs pointing somewhere first.
    TScriptedServer Server(Reply, TScriptedServer::TAfterScript::Close);
    PointLookupAt(Form, Server, Limits);
    Form.btnLookup->Click();
}

void LookupRefused(TForm1& Form) {
    TRefusedPort Refused;
    Form.hsLookup =
        std::make_unique<THiscores>(THiscoresEndpoint{LoopbackHost, Refused.Port(), TestLimits()});
    Form.hsLookup->SetHiscoresURL(TForm1::HiscoresURLPath);
    Form.btnLookup->Click();
}

void ExpectHeader(const TRzStringGrid& Grid) {
    EXPECT_EQ(Grid.Cells(0, 0), QStringLiteral("Skill"));
    EXPECT_EQ(Grid.Cells(1, 0), QStringLiteral("Level"));
    EXPECT_EQ(Grid.Cells(2, 0), QStringLiteral("Exp"));
}

int TextWidth(TRzStringGrid& Grid, const QString& Text) {
    return Grid.Canvas().TextWidth(Text);
}

int WidestOfMeasuredRows(TRzStringGrid& Grid, int ACol) {
    int Widest = 0;
    // Row 0, the header, counts as well, and texts from row 24 on do not. A widest text of 40
    // pixels gives 46.
    for (int Row = 0; Row < MeasuredRows; ++Row)
        Widest = std::max(Widest, TextWidth(Grid, Grid.Cells(ACol, Row)));
    return Widest + ColumnPadding;
}

void ExpectColumnsFit(TRzStringGrid& Grid, const std::array<QString, ColumnCount>& WidestTexts) {
    for (int Col = 0; Col < ColumnCount; ++Col)
        EXPECT_EQ(Grid.ColWidths(Col), TextWidth(Grid, WidestTexts[Col]) + ColumnPadding)
            << "column " << Col << ", widest text " << WidestTexts[Col].toStdString();
}

void ExpectCellInk(const QImage& Image, const QRect& CellRect, TInk Ink) {
    // A partly visible cell is judged by its visible part. For a cell wholly outside the image the
    // loops run zero times, SawText stays false and the check fails.
    const QRect Cell = CellRect.intersected(Image.rect());
    bool SawText = false;
    bool AllBetween = true;
    for (int Y = Cell.top(); Y <= Cell.bottom(); ++Y)
        for (int X = Cell.left(); X <= Cell.right(); ++X) {
            const QColor Pixel = Image.pixelColor(X, Y);
            if (Ink == TInk::Black) {
                // Antialiased edges blend text and background, so with black text no channel may
                // exceed the background's. Half-covered black gives about (42, 75, 107) and
                // passes; half-covered white, about (170, 203, 235), fails. The background's own
                // grey is 137, so it never counts as text in either branch.
                AllBetween &= Pixel.red() <= Background.red() &&
                              Pixel.green() <= Background.green() &&
                              Pixel.blue() <= Background.blue();
                SawText |= qGray(Pixel.rgb()) < 40;
            } else {
                AllBetween &= Pixel.red() >= Background.red() &&
                              Pixel.green() >= Background.green() &&
                              Pixel.blue() >= Background.blue();
                SawText |= qGray(Pixel.rgb()) > 215;
            }
        }
    EXPECT_TRUE(AllBetween) << "a pixel of the cell is neither background nor text colour";
    EXPECT_TRUE(SawText) << "no pixel of the cell has the text colour";
}

int FirstInkColumn(const QImage& Image, int Top, int Bottom) {
    // Columns form the outer loop, so the first hit is the leftmost one, whatever its row.
    for (int X = 0; X < Image.width(); ++X)
        for (int Y = Top; Y <= Bottom; ++Y)
            if (Image.pixelColor(X, Y) != Background)
                return X;
    return -1;
}

int InkOffsetOf(const QString& Text, const QFont& Font) {
    // The margin keeps ink that starts left of the drawing point on the image, so the result can
    // be negative. Ink first found in column 11 gives 1; a text without ink gives -1 - 10 = -11.
    constexpr int Margin = 10;
    QImage Image(200, 30, QImage::Format_RGB32);
    Image.fill(Background);
    QPainter Painter(&Image);
    TCanvas Canvas(Font);
    Canvas.BeginPaint(Painter);
    // The text's box is filled in the image's own colour, so only glyph pixels count as ink.
    Canvas.BrushColor = Background;
    Canvas.FontColor = Qt::black;
    Canvas.TextOut(Margin, 0, Text);
    Canvas.EndPaint();
    Painter.end();
    return FirstInkColumn(Image, 0, Image.height() - 1) - Margin;
}

std::vector<QPoint> CellsDrawnByNextPaint(TRzStringGrid& Grid) {
    std::vector<QPoint> Cells;
    // The old handler is copied before it is replaced and is called unconditionally, so the grid
    // must already have one.
    const TRzStringGrid::TDrawCellEvent Forward = Grid.OnDrawCell;
    Grid.OnDrawCell = [&](TRzStringGrid& Sender, int ACol, int ARow, const QRect& Rect,
                          TGridDrawState State) {
        Cells.emplace_back(ACol, ARow);
        Forward(Sender, ACol, ARow, Rect, State);
    };
    Grid.grab();
    // The temporary handler refers to this function's locals, so it has to be gone before the
    // return.
    Grid.OnDrawCell = Forward;
    return Cells;
}

std::set<int> RowsOf(const std::vector<QPoint>& Cells) {
    // The set drops paint order and duplicates: three cells of one row give one entry.
    std::set<int> Rows;
    for (const QPoint& Cell : Cells)
        Rows.insert(Cell.y());
    return Rows;
}

std::set<int> RowRange(int First, int Last) {
    std::set<int> Rows;
    for (int Row = First; Row <= Last; ++Row)
        Rows.insert(Row);
    return Rows;
}

void ExpectWindowPaintsTheFirstRow(TForm1& Form) {
    const QImage Window = Form.grab().toImage();
    // Pixels are read at window coordinates, so the image must be the window's size, which also
    // means a device pixel ratio of 1.
    ASSERT_EQ(Window.size(), QSize(TForm1::ClientWidth, TForm1::ClientHeight));
    EXPECT_EQ(Window.pixelColor(BareSurfacePoint), Background);
    TRzStringGrid& Grid = *Form.gridHiscores;
    ASSERT_GE(Grid.RowCount(), 2);
    const QImage Cells = Grid.grab().toImage();
    ExpectCellInk(Cells, Grid.CellRect(0, 1), TInk::Black);
    ExpectCellInk(Cells, Grid.CellRect(1, 1), TInk::White);
    ExpectCellInk(Cells, Grid.CellRect(2, 1), TInk::White);
}

void ExpectNameBoxTakesKeys(TForm1& Form) {
    const QString Before = Form.strUsername->text();
    QTest::keyClicks(Form.strUsername, "ab");
    // Typed letters go in at the cursor, so this expects the cursor at the end of the text with
    // nothing selected.
    EXPECT_EQ(Form.strUsername->text(), Before + QStringLiteral("ab"));
}

namespace {

// Qt takes a plain function as its message handler, which cannot carry an object, so the
// recorder's state lives here.
QStringList RecordedQtMessages;
QtMessageHandler PreviousQtHandler = nullptr;

void RecordQtMessage(QtMsgType, const QMessageLogContext&, const QString& Message) {
    RecordedQtMessages << Message;
}

} // namespace

TQtMessageRecorder::TQtMessageRecorder() {
    RecordedQtMessages.clear();
    PreviousQtHandler = qInstallMessageHandler(RecordQtMessage);
}

TQtMessageRecorder::~TQtMessageRecorder() {
    qInstallMessageHandler(PreviousQtHandler);
}

const QStringList& TQtMessageRecorder::Messages() const {
    return RecordedQtMessages;
}

void ExpectBox(const TSeenBox& Box, QMessageBox::Icon Icon, const QString& Text) {
    EXPECT_EQ(Box.Title, QStringLiteral("Tallybrook"));
    EXPECT_EQ(Box.Icon, Icon);
    EXPECT_EQ(Box.Text, Text);
    EXPECT_EQ(Box.Buttons, QStringList{QStringLiteral("OK")});
}

TModalBoxCloser::TModalBoxCloser() {
    // A modal box blocks the code that opened it but runs its own event loop, which delivers this
    // timer.
    connect(&FTimer, &QTimer::timeout, this, &TModalBoxCloser::Poll);
    FTimer.start(PollInterval);
}

void TModalBoxCloser::Poll() {
    auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // The cast gives null both when no modal widget is active and when it is not a message box.
    // The next tick looks again.
    if (Box == nullptr || !Box->isVisible())
        return;
    TSeenBox Seen{Box->windowTitle(), Box->text(), Box->icon(), {}};
    for (QAbstractButton* Button : Box->buttons())
        Seen.Buttons << Button->text();
    // The record is made before the click, which ends the box and lets the blocked code go on.
    FSeen.push_back(Seen);
    if (!Box->buttons().isEmpty())
        Box->buttons().first()->click();
    else
        Box->reject();
}
