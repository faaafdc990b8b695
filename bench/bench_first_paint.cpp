// Start-up to the first paint of the window, one whole process per run: the
// product's window as its entry point builds it (bench_first_paint_tallybrook)
// and, built from the same file with BENCH_FIRST_PAINT_BARE, a plain frameless
// widget of the same size (bench_first_paint_bare). Each process exits with 0
// once its window has been painted; first-paint.sh times and compares them.
// With BENCH_PRINT_PEAK_RSS=1 each prints its peak resident memory at exit.
#ifdef BENCH_FIRST_PAINT_BARE
#include <QApplication>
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

// Ends the message loop once the first paint event of the watched window has
// been handled: the quit is queued behind the paint and the flush after it.
class TFirstPaintExit : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* Watched, QEvent* Event) override {
        if (Event->type() == QEvent::Paint && !FPainted) {
            FPainted = true;
            QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
        }
        return QObject::eventFilter(Watched, Event);
    }

private:
    bool FPainted = false;
};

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

} // namespace

#ifdef BENCH_FIRST_PAINT_BARE

namespace {

constexpr int WindowWidth = 226;
constexpr int WindowHeight = 514;

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    QWidget Window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    Window.setFixedSize(WindowWidth, WindowHeight);
    TFirstPaintExit Exit;
    Window.installEventFilter(&Exit);
    Window.show();
    const int Result = Application.exec();
    PrintPeakResidentMemory();
    return Result;
}

#else

// The program's own start-up, with the exit filter on the main window.
int main(int argc, char** argv) {
    TFirstPaintExit Exit;
    const int Result = TStartUp::Main(
        argc, argv, [&Exit](TForm1& MainForm) { MainForm.installEventFilter(&Exit); });
    PrintPeakResidentMemory();
    return Result;
}

#endif
