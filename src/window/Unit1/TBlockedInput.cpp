#include "TBlockedInput.h"

#include <cstdint>

namespace {

// The platform's clock is 32 bits wide wherever it comes from the window system.
std::uint32_t Stamp(const QInputEvent& Event) {
    return static_cast<std::uint32_t>(Event.timestamp());
}

} // namespace

void TBlockedInput::Begin(const QInputEvent* Trigger) {
    FBegan = TClock::now();
    FBeginStamp.reset();
    if (Trigger != nullptr && Stamp(*Trigger) != 0)
        FBeginStamp = Stamp(*Trigger);
}

void TBlockedInput::End() {
    FEnded = TClock::now();
    FEndStamp.reset();
    if (!FBeginStamp)
        return;
    const auto Length = std::chrono::duration_cast<std::chrono::milliseconds>(FEnded - FBegan);
    FEndStamp = *FBeginStamp + static_cast<std::uint32_t>(Length.count());
}

bool TBlockedInput::MadeWhileBlocked(const QInputEvent& Event) const {
    if (!FEndStamp || Stamp(Event) == 0 || TClock::now() - FEnded > MaxStampAge)
        return false;
    // Modulo 2^32: a stamp up to MaxStampAge before the end counts as before it.
    return static_cast<std::int32_t>(Stamp(Event) - *FEndStamp) <= 0;
}
