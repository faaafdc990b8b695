#pragma once

#include <QInputEvent>
#include <chrono>
#include <cstdint>
#include <optional>

// Tells input made while a command blocked the window from input made after.
// Such input waits in the queue and is delivered once the command returns; the
// platform stamps every input event with the time it was made, on its own
// clock (the X server's, the compositor's), in milliseconds. The end of a run
// on that clock is the stamp of the event that began it plus the run's length.
// A stamp of 0 says nothing (events that software makes up, not a device):
// such an event neither begins timing nor counts as made while blocked.
class TBlockedInput {
public:
    // Half the range of a 32-bit millisecond clock (about 24 days): stamps are
    // compared modulo 2^32, and past this long after a run its end no longer
    // tells anything.
    static constexpr std::chrono::milliseconds MaxStampAge{0x7FFF'FFFF};

    // A blocking run begins, started by Trigger (nullptr: by no input).
    void Begin(const QInputEvent* Trigger);
    // The run begun last has ended.
    void End();
    // Whether Event was made before the latest run ended, that is while it
    // blocked the window (or earlier).
    bool MadeWhileBlocked(const QInputEvent& Event) const;

private:
    using TClock = std::chrono::steady_clock;

    std::optional<std::uint32_t> FBeginStamp;
    TClock::time_point FBegan;
    std::optional<std::uint32_t> FEndStamp;
    TClock::time_point FEnded;
};
