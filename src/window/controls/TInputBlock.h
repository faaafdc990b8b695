#pragma once

#include <QEvent>
#include <QInputEvent>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

// Input waits while a command blocks the window on the one thread, and the
// window still answers the desktop. While a block lives, the command's waits
// call ServeWindowSystem, which handles what the window system has queued
// except user input (a repaint of what was uncovered, the window manager's
// ping, a screen reader's calls, timers): keys, clicks and the wheel stay
// queued where the platform keeps them. Input that reaches the application
// meanwhile anyway (posted within the process, as Qt's accessibility bridge
// hands keys on) is held and posted again, in order, when the block ends.
//
// End then delivers, at once and in order, everything queued until then, and
// drops what IsTrigger names: input made while the command ran that would
// run it again. The rule needs no clock: the queue at the end tells what
// waited.
class TInputBlock {
public:
    // Whether Event, on its way to Receiver, would start the command again.
    using TTrigger = std::function<bool(const QObject& Receiver, const QInputEvent& Event)>;

    // Begins the block; one lives at a time.
    explicit TInputBlock(TTrigger IsTrigger);
    // Ends it as End does, if End has not run.
    ~TInputBlock();
    TInputBlock(const TInputBlock&) = delete;
    TInputBlock& operator=(const TInputBlock&) = delete;

    // Delivers the input that waited, less its triggers, and ends the block.
    void End();

    // Handles the window system's events other than user input as they come,
    // for For; a wait of the command calls it now and then. Outside a block
    // it does nothing.
    static void ServeWindowSystem(std::chrono::milliseconds For);
    // The application's first look at every event: true when the block has
    // taken Event (held, or dropped as a trigger), so it goes no further.
    static bool Intercept(QObject& Receiver, QEvent& Event);

private:
    enum class TPhase { Holding, Delivering, Ended };

    struct THeldEvent {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };

    static TInputBlock* FCurrent;

    TTrigger FIsTrigger;
    TPhase FPhase = TPhase::Holding;
    std::vector<THeldEvent> FHeld;
};
