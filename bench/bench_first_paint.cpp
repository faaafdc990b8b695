// Start-up to the first paint of the window, one whole process per run: the
// product's window as its entry point builds it (bench_first_paint_tallybrook)
// and, built from the same file with BENCH_FIRST_PAINT_BARE, the floor: one
// plain frameless widget of the same size that paints the same texts in the
// same fonts and colours, and the name box's frame, with a bare QPainter
// (bench_first_paint_bare). Each process exits with 0 once its window has been
// painted; first-paint.sh times and compares them.
// With BENCH_PRINT_PEAK_RSS=1 each prints its peak resident memory at exit.
#ifdef BENCH_FIRST_PAINT_BARE
#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QWidget>
#else
#include "window/Unit1/TStartUp.h"
#endif

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace {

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

// Ends the process once the first paint event of the watched window has been
// handled: the exit is queued behind the paint and the flush after it, ahead
// of whatever the window queued for later while it painted, and skips the
// tear-down, which is no part of start-up either.
class TFirstPaintExit : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            QTimer::singleShot(0, qApp, [] {
                PrintPeakResidentMemory();
                std::fflush(nullptr);
                std::_Exit(0);
            });
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool FPainted = false;
};

} // namespace

#ifdef BENCH_FIRST_PAINT_BARE

namespace {

constexpr int WindowWidth = 226;
constexpr int WindowHeight = 514;
const QColor Background{84, 150, 215};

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

// The window's look at start-up without any control behind it.
class TBareWindow : public QWidget {
public:
    TBareWindow() : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {}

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
    }
};

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    TBareWindow Window;
    Window.setFixedSize(WindowWidth, WindowHeight);
    TFirstPaintExit Exit;
    Window.installEventFilter(&Exit);
    Window.show();
    return Application.exec();
}

#else

// The program's own start-up, with the exit filter on the main window.
int main(int argc, char** argv) {
    TFirstPaintExit Exit;
    return TStartUp::Main(argc, argv,
                          [&Exit](TForm1& MainForm) { MainForm.installEventFilter(&Exit); });
}

#endif
