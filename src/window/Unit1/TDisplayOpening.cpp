#include "TDisplayOpening.h"

#include "TCommandLine.h"

#include <QList>
#include <QMutex>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// What Qt said while the display was being opened, held back until it is
// known whether the opening failed.
struct THeldMessage {
    QtMsgType Type;
    std::string File;
    std::string Function;
    std::string Category;
    int Line;
    QString Text;
};

QMutex HeldLock;
QList<THeldMessage> Held;

} // namespace

TDisplayOpening::TDisplayOpening() : FPrevious(qInstallMessageHandler(Watch)) {}

TDisplayOpening::~TDisplayOpening() {
    qInstallMessageHandler(FPrevious);
    QList<THeldMessage> Messages;
    {
        const QMutexLocker Lock(&HeldLock);
        Messages.swap(Held);
    }
    for (const THeldMessage& Message : Messages) {
        const QMessageLogContext Context(Message.File.c_str(), Message.Line,
                                         Message.Function.c_str(), Message.Category.c_str());
        qt_message_output(Message.Type, Context, Message.Text);
    }
}

QString TDisplayOpening::FailureLine(const QString& Cause) {
    // Only the first line: the rest of Qt's text is about reinstalling.
    return QString::fromLatin1(MessageStart) + Cause.section(QLatin1Char('\n'), 0, 0).trimmed();
}

void TDisplayOpening::Watch(QtMsgType Type, const QMessageLogContext& Context,
                            const QString& Message) {
    const QMutexLocker Lock(&HeldLock);
    if (Type != QtFatalMsg) {
        Held.append({Type, Context.file != nullptr ? Context.file : "",
                     Context.function != nullptr ? Context.function : "",
                     Context.category != nullptr ? Context.category : "", Context.line, Message});
        return;
    }
    // Qt would abort on return: the half-made application object cannot be
    // taken down in order, so the process ends here, with nothing but the line.
    const QString Cause = Held.isEmpty() ? Message : Held.constFirst().Text;
    std::fprintf(stderr, "%s\n", FailureLine(Cause).toLocal8Bit().constData());
    std::fflush(stderr);
    std::_Exit(TCommandLine::ExitRefused);
}
