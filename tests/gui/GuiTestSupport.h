#pragma once

#include "support/HiscorePages.h"
#include "support/TScriptedServer.h"
#include "window/Unit1/Unit1.h"

#include <QColor>
#include <QImage>
#include <QMessageBox>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <array>
#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <string>
#include <vector>

inline constexpr std::chrono::milliseconds TestConnectTimeout{2'000};
inline constexpr std::chrono::milliseconds TestReceiveTimeout{2'000};
inline constexpr int WindowWaitMs = 5'000;
inline constexpr const char* LoopbackHost = "127.0.0.1";

TNetLimits TestLimits();

using HiscorePages::NumberedRows;
// A complete reply of the hiscore service holding Rows.
inline std::string HiscorePage(const std::vector<RawHSDat>& Rows) {
    return HiscorePages::Page(Rows);
}

// --- What the window shows ----------------------------------------------------------

// The colour of the window's surface and of the grid's cells.
inline const QColor Background{84, 150, 215};
inline constexpr int ColumnCount = 3;
// Rows whose texts size the columns: the header and 23 result rows.
inline constexpr int MeasuredRows = 24;
// A column is its widest measured text plus this.
inline constexpr int ColumnPadding = 6;
// A point of the window's bare surface, away from every control.
inline constexpr QPoint BareSurfacePoint{4, 300};

// The header row the grid shows after a lookup that connected.
void ExpectHeader(const TRzStringGrid& Grid);
// Text's width in the grid's font.
int TextWidth(TRzStringGrid& Grid, const QString& Text);
// The width a lookup gives column ACol: its widest text in the measured rows,
// plus the padding.
int WidestOfMeasuredRows(TRzStringGrid& Grid, int ACol);
// Each column is as wide as the text given for it, plus the padding.
void ExpectColumnsFit(TRzStringGrid& Grid, const std::array<QString, ColumnCount>& WidestTexts);

enum class TInk { Black, White };
// Every pixel of the part of CellRect within Image lies between the background
// and the text colour Ink, and some pixel is (nearly) that colour itself.
void ExpectCellInk(const QImage& Image, const QRect& CellRect, TInk Ink);
// The leftmost column of Image that holds a pixel other than the background
// between the rows Top and Bottom, or -1.
int FirstInkColumn(const QImage& Image, int Top, int Bottom);
// How far right of where it is drawn the ink of Text in Font starts.
int InkOffsetOf(const QString& Text, const QFont& Font);
// The cells (column, row) that the grid's next paint draws, one per call of
// its OnDrawCell, in order; the handler set before still draws them.
std::vector<QPoint> CellsDrawnByNextPaint(TRzStringGrid& Grid);
// The rows of Cells.
std::set<int> RowsOf(const std::vector<QPoint>& Cells);
// The rows First to Last.
std::set<int> RowRange(int First, int Last);
// The window paints its surface in the background colour and the grid's first
// result row as it paints every row: the skill in black, the figures in white.
void ExpectWindowPaintsTheFirstRow(TForm1& Form);
// The name box takes typed keys: its text grows by them.
void ExpectNameBoxTakesKeys(TForm1& Form);

// --- The message loop -------------------------------------------------------------------

// A hang of the message loop ends it with this code after HangGuardMs.
inline constexpr int HangGuardMs = 5'000;
inline constexpr int HungExitCode = 99;
// Runs the message loop until something ends it, and returns its exit code.
int RunMessageLoop();

// Records the addresses handed to the desktop to open, in place of a browser.
class TUrlRecorder : public QObject {
    Q_OBJECT

public:
    QList<QUrl> Opened;

public slots:
    void Open(const QUrl& Url) { Opened << Url; }
};

// A shown, active main window whose lookups go nowhere until pointed at a server.
std::unique_ptr<TForm1> ShowForm();
// Replaces the window's hiscore component by one that asks Server with Limits,
// Hook seeing every reply before its rows are extracted.
void PointLookupAt(TForm1& Form, const TScriptedServer& Server, TNetLimits Limits = TestLimits(),
                   std::function<void(const std::string&)> Hook = nullptr);
// Tab from the name box, which must take the focus to the grid.
void TabToGrid(TForm1& Form);
// A test that starts with the window shown, as ShowForm() shows it.
class TShownFormTest : public testing::Test {
protected:
    std::unique_ptr<TForm1> Form = ShowForm();
    TRzStringGrid& Grid = *Form->gridHiscores;
};

// Runs one lookup against a server that answers Reply.
void LookupWithReply(TForm1& Form, const std::string& Reply, TNetLimits Limits = TestLimits());
// Runs one lookup against a port that refuses connections.
void LookupRefused(TForm1& Form);

// While it lives, records every message Qt logs, in place of the handler
// before it, which it restores at the end.
class TQtMessageRecorder {
public:
    TQtMessageRecorder();
    ~TQtMessageRecorder();
    TQtMessageRecorder(const TQtMessageRecorder&) = delete;
    TQtMessageRecorder& operator=(const TQtMessageRecorder&) = delete;

    const QStringList& Messages() const;
};

// What a modal message box showed.
struct TSeenBox {
    QString Title;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QStringList Buttons;
};

// Box is titled "Tallybrook", shows Icon and Text and has one button, OK.
void ExpectBox(const TSeenBox& Box, QMessageBox::Icon Icon, const QString& Text);

// While it lives, watches for modal message boxes, records each and closes it
// with its first button, as a user clicking OK would.
class TModalBoxCloser : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds PollInterval{20};

    TModalBoxCloser();
    const std::vector<TSeenBox>& Seen() const { return FSeen; }

private:
    void Poll();

    QTimer FTimer;
    std::vector<TSeenBox> FSeen;
};
