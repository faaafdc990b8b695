#include "TInputBlock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <utility>

TInputBlock* TInputBlock::FCurrent = nullptr;

TInputBlock::TInputBlock(TTrigger IsTrigger) : FIsTrigger(std::move(IsTrigger)) {
    // A second block would end the first one's hold early; it stays inert.
    if (FCurrent != nullptr) {
        FPhase = TPhase::Ended;
        return;
    }
    FCurrent = this;
}

TInputBlock::~TInputBlock() {
    End();
}

void TInputBlock::End() {
    if (FCurrent != this || FPhase != TPhase::Holding)
        return;
    FPhase = TPhase::Delivering;
    for (THeldEvent& Held : FHeld)
        if (Held.Receiver != nullptr)
            QCoreApplication::postEvent(Held.Receiver, Held.Event.release());
    FHeld.clear();
    // Everything queued, as the window system's reader has taken it in: what
    // was made while the command ran is delivered now, behind the trigger
    // check. (A round trip to the display server first would add what it has
    // not yet sent, made in the last moment, at a tenth of a lookup's cost.)
    QCoreApplication::processEvents();
    FPhase = TPhase::Ended;
    FCurrent = nullptr;
}

void TInputBlock::ServeWindowSystem(std::chrono::milliseconds For) {
    if (FCurrent == nullptr || FCurrent->FPhase != TPhase::Holding)
        return;
    // Waits for events rather than taking those already there: a screen
    // reader asks one question at a time, each after the answer to the last,
    // and is answered at once rather than at the next wait's turn.
    QEventLoop Serving;
    QTimer::singleShot(For, Qt::PreciseTimer, &Serving, &QEventLoop::quit);
    Serving.exec(QEventLoop::ExcludeUserInputEvents);
}

bool TInputBlock::Intercept(QObject& Receiver, QEvent& Event) {
    if (FCurrent == nullptr || !Event.isInputEvent())
        return false;
    TInputBlock& Block = *FCurrent;
    if (Block.FPhase == TPhase::Holding) {
        Block.FHeld.push_back({&Receiver, std::unique_ptr<QEvent>(Event.clone())});
        return true;
    }
    return Block.FPhase == TPhase::Delivering &&
           Block.FIsTrigger(Receiver, static_cast<const QInputEvent&>(Event));
}
