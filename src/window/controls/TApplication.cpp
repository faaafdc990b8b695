/*
 * Runs the Qt event loop and turns exceptions from handlers into error boxes, so that they do not
 * unwind through Qt. An event enters by notify, which offers it to TInputBlock, records it if it
 * is input, and delivers it under Guard. Handlers read that record through CurrentInput; it and
 * the termination flag are static, one for the process.
 */
#include "TApplication.h"

#include "MessageBoxes.h"
#include "TInputBlock.h"

#include <QMetaObject>
#include <cstdlib>
#include <exception>
#include <utility>

namespace {

bool EnvironmentSet(const char* Name) {
    const char* Value = std::getenv(Name);
    return Value != nullptr && *Value != '\0';
}

} // namespace

TApplication::TApplication(int& Argc, char** Argv)
    : QApplication(Argc, Argv), FPreviousShowMessage(SetShowMessageHandler(ShowPlainMessageBox)) {}

TApplication::~TApplication() {
    SetShowMessageHandler(std::move(FPreviousShowMessage));
}

bool TApplication::DisplayAvailable() {
    return EnvironmentSet("QT_QPA_PLATFORM") || EnvironmentSet("DISPLAY") ||
           EnvironmentSet("WAYLAND_DISPLAY");
}

QString TApplication::Title() {
    return applicationDisplayName();
}

void TApplication::SetTitle(const QString& Value) {
    setApplicationName(Value);
    setApplicationDisplayName(Value);
}

int TApplication::Run() {
    return exec();
}

bool TApplication::FTerminating = false;

void TApplication::Terminate() {
    FTerminating = true;
    // Queued, so the caller returns first and the loop ends on a later turn; until then
    // Terminating answers true.
    QMetaObject::invokeMethod(
        qApp,
        [] {
            exit(ExitSuccess);
            FTerminating = false;
        },
        Qt::QueuedConnection);
}

bool TApplication::Terminating() {
    return FTerminating;
}

void TApplication::Guard(const std::function<void()>& Body) {
    try {
        Body();
    } catch (const std::exception& Error) {
        HandleException(Error.what());
    } catch (...) {
        HandleException(UnknownErrorMessage);
    }
}

void TApplication::HandleException(const std::string& Message) {
    ShowErrorMessageBox(WithFullStop(Message));
}

std::string TApplication::WithFullStop(std::string Message) {
    // The last byte is compared unsigned: "Failed" gains a stop, "Failed." and "Failed!" do not,
    // and bytes above 127 do even where char is signed.
    if (!Message.empty() && static_cast<unsigned char>(Message.back()) > '.')
        Message += '.';
    return Message;
}

const QInputEvent* TApplication::FCurrentInput = nullptr;

const QInputEvent* TApplication::CurrentInput() {
    return FCurrentInput;
}

bool TApplication::notify(QObject* Receiver, QEvent* Event) {
    // Before anything else sees it, not even the application's event filters
    // (Qt's accessibility bridge is one): input that waits out a command.
    if (Receiver != nullptr && TInputBlock::Intercept(*Receiver, *Event))
        return true;
    // Delivery nests (the window passes an event on to a widget): the inner
    // event is the current one until it is delivered.
    const QInputEvent* const Outer = FCurrentInput;
    if (Event->isInputEvent())
        FCurrentInput = static_cast<const QInputEvent*>(Event);
    bool Handled = false;
    Guard([&] { Handled = QApplication::notify(Receiver, Event); });
    // Reached after a handler's exception too, since Guard absorbs it; the pointer must not
    // outlive the event it points to.
    FCurrentInput = Outer;
    return Handled;
}
