// bench_reference_table: the plain QTableWidget program (TTableReference) as a
// process of its own, looking players up on the shipped host and port as the
// product does, for bench/frame-latency.sh. Once its window is shown it prints
// "table LEFT TOP WIDTH HEIGHT": where the table's cells are in the window.
#include "TTableReference.h"
#include "core/RSData/RSData.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

namespace {

// As large as the product's window, so that the table shows as many rows.
constexpr int WindowWidth = 226;
constexpr int WindowHeight = 514;

} // namespace

int main(int argc, char** argv) {
    QApplication Application(argc, argv);
    TTableReference Window(QString::fromLatin1(THiscores::HiscoresHost),
                           static_cast<quint16>(std::stoi(THiscores::HiscoresPort)));
    Window.resize(WindowWidth, WindowHeight);
    Window.show();
    Window.Name->setFocus();
    QTimer::singleShot(0, &Window, [&Window] {
        const QWidget* Cells = Window.Table->viewport();
        const QPoint At = Cells->mapTo(&Window, QPoint(0, 0));
        std::printf("table %d %d %d %d\n", At.x(), At.y(), Cells->width(), Cells->height());
        std::fflush(stdout);
    });
    return QApplication::exec();
}
