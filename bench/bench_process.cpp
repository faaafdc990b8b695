// Whole processes, for bench/processes.sh: the program as its entry point
// builds it (bench_process_tallybrook) and, built from the same file with
// BENCH_PROCESS_BARE, a bare Qt window doing the same by plain means: one
// frameless widget of the same size that paints the window's texts in the same
// fonts and colours with a bare QPainter (bench_process_bare).
//
// Without BENCH_LOOKUP_PLAYER in the environment, each exits with 0 as soon as
// its first frame is out, skipping the tear-down: start-up to the first frame.
// With it, each looks that player up once its first frame is out (the program
// by Enter in its name box, the bare window through TQtLookup, drawing the rows
// centred in columns of their widest text), and once the results have been
// painted ends as a person ends it (the program by its exit button), tear-down
// included. With BENCH_PRINT_PEAK_RSS=1 each prints its peak resident memory
// at exit.
#ifdef BENCH_PROCESS_BARE
#include "TQtLookup.h"
#include "core/RSData/RSData.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#else
#include "window/Unit1/TStartUp.h"

#include <QTest>
#endif

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

namespace {

constexpr const char* LookupPlayerVariable = "BENCH_LOOKUP_PLAYER";
constexpr const char* PrintPeakVariable = "BENCH_PRINT_PEAK_RSS";
constexpr const char* PeakLinePrefix = "VmHWM:";
constexpr const char* StatusPath = "/proc/self/status";

void PrintPeakResidentMemory() {
    const char* Value = std::getenv(PrintPeakVariable);
    if (Value == nullptr || std::strcmp(Value, "1") != 0)
        return;
    std::ifstream Status(StatusPath);
    std::string Line;
    while (std::getline(Status, Line))
        if (Line.rfind(PeakLinePrefix, 0) == 0)
            std::fprintf(stderr, "%s\n", Line.c_str());
}

// The player to look up, or null for start-up alone.
const char* LookupPlayer() {
    const char* Player = std::getenv(LookupPlayerVariable);
    return Player != nullptr && *Player != '\0' ? Player : nullptr;
}

// Queued behind the paint being handled and the flush after it, ahead of
// whatever the window queued for later while it painted.
template <typename TAction> void AfterThisFrame(TAction Action) {
    QTimer::singleShot(0, qApp, Action);
}

[[noreturn]] void ExitAtOnce() {
    PrintPeakResidentMemory();
    std::fflush(nullptr);
    std::_Exit(0);
}

// Calls OnPaint after each paint event of the widgets it watches.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(std::function<void(QObject&)> OnPaint) : FOnPaint(std::move(OnPaint)) {}

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint)
            FOnPaint(*Watched);
        return QObject::eventFilter(Watched, Event);
    }

private:
    std::function<void(QObject&)> FOnPaint;
};

} // namespace

#ifdef BENCH_PROCESS_BARE

namespace {

constexpr int WindowWidth = 226;
constexpr int WindowHeight = 514;
const QColor Background{84, 150, 215};
const QRect GridCells{10, 34, 205, 421};
constexpr int RowHeight = 18;
constexpr int CellTextTop = 2;
constexpr int ColumnPadding = 6;
constexpr int GridFontPixels = 13;

// One text of the window, where and how the window shows it.
struct TText {
    const char* Caption;
    const char* Family;
    int Pixels;
    bool Bold;
    bool Underline;
    QColor Color;
    QPoint BaselineLeft;
};

const TText Texts[] = {
    {"Tallybrook", "Arial", 16, true, false, Qt::white, {8, 23}},
    {"Lookup", "Arial", 13, false, false, Qt::white, {158, 481}},
    {"example.org", "Arial", 11, false, true, Qt::black, {136, 506}},
};
const QRect NameBox{8, 464, 129, 24};
const QRect CloseGlyph{205, 16, 8, 8};

QFont FontOf(const TText& Text) {
    QFont Font{QString::fromLatin1(Text.Family)};
    Font.setPixelSize(Text.Pixels);
    Font.setBold(Text.Bold);
    Font.setUnderline(Text.Underline);
    return Font;
}

QFont GridFont() {
    QFont Font{QStringLiteral("Arial")};
    Font.setPixelSize(GridFontPixels);
    return Font;
}

// The window's look without any control behind it, and the rows of a lookup
// once it has some.
class TBareWindow : public QWidget {
public:
    TBareWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

    void Lookup(const QString& Player) {
        FRows = TQtLookup::Rows(QString::fromLatin1(
            TQtLookup::Fetch(QString::fromLatin1(THiscores::HiscoresHost),
                             static_cast<quint16>(std::stoi(THiscores::HiscoresPort)), Player)));
        FRows.prepend({QStringLiteral("Skill"), QStringLiteral("Level"), QStringLiteral("Exp")});
        update();
    }
    bool HasRows() const { return FRows.size() > 1; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter Painter(this);
        Painter.fillRect(rect(), Background);
        for (const TText& Text : Texts) {
            Painter.setFont(FontOf(Text));
            Painter.setPen(Text.Color);
            Painter.drawText(Text.BaselineLeft, QString::fromLatin1(Text.Caption));
        }
        Painter.fillRect(NameBox, Qt::white);
        Painter.setPen(Qt::gray);
        Painter.drawRect(NameBox.adjusted(0, 0, -1, -1));
        Painter.setPen(QPen(Qt::white, 2));
        Painter.drawLine(CloseGlyph.topLeft(), CloseGlyph.bottomRight());
        Painter.drawLine(CloseGlyph.topRight(), CloseGlyph.bottomLeft());
        PaintRows(Painter);
    }

private:
    void PaintRows(QPainter& Painter) const {
        if (FRows.isEmpty())
            return;
        Painter.setFont(GridFont());
        Painter.setClipRect(GridCells);
        const QFontMetrics Metrics(Painter.font());
        int Left = GridCells.left();
        for (int Col = 0; Col < FRows.front().size(); ++Col) {
            int Widest = 0;
            for (const QStringList& Row : FRows)
                Widest = std::max(Widest, Metrics.horizontalAdvance(Row[Col]));
            const int Width = Widest + ColumnPadding;
            for (int Row = 0; Row < FRows.size(); ++Row) {
                const QString& Text = FRows[Row][Col];
                Painter.setPen(Row == 0 || Col == 0 ? Qt::black : Qt::white);
                Painter.drawText(Left + Width / 2 - Metrics.horizontalAdvance(Text) / 2,
                                 GridCells.top() + Row * RowHeight + CellTextTop + Metrics.ascent(),
                                 Text);
            }
            Left += Width;
        }
    }

    QList<QStringList> FRows;
};

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    TBareWindow Window;
    Window.setFixedSize(WindowWidth, WindowHeight);
    const char* Player = LookupPlayer();
    bool Looking = false;
    TPaintWatch Watch([&](QObject&) {
        if (Player == nullptr)
            AfterThisFrame(ExitAtOnce);
        else if (!Looking)
            AfterThisFrame([&] { Window.Lookup(QString::fromLocal8Bit(Player)); });
        else if (Window.HasRows())
            AfterThisFrame([&] { Window.close(); });
        Looking = true;
    });
    Window.installEventFilter(&Watch);
    Window.show();
    const int ExitCode = Application.exec();
    PrintPeakResidentMemory();
    return ExitCode;
}

#else

// The program's own start-up, watching the main window and, for a lookup, the grid.
int main(int argc, char** argv) {
    const char* Player = LookupPlayer();
    bool Looking = false;
    bool Ending = false;
    TPaintWatch Watch([&](QObject& Painted) {
        auto& Form = *Form1;
        if (&Painted == &Form && !Looking) {
            Looking = true;
            AfterThisFrame([&Form, Player] {
                if (Player == nullptr)
                    ExitAtOnce();
                Form.strUsername->setText(QString::fromLocal8Bit(Player));
                QTest::keyClick(Form.strUsername, Qt::Key_Return);
            });
        } else if (&Painted == Form.gridHiscores && Form.gridHiscores->RowCount() > 1 && !Ending) {
            Ending = true;
            AfterThisFrame([&Form] { QTest::mouseClick(Form.cmdExit, Qt::LeftButton); });
        }
    });
    const int ExitCode = TStartUp::Main(argc, argv, [&Watch](TForm1& MainForm) {
        MainForm.installEventFilter(&Watch);
        MainForm.gridHiscores->installEventFilter(&Watch);
    });
    PrintPeakResidentMemory();
    return ExitCode;
}

#endif
