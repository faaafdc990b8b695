#pragma once

#include "core/net/NetLimits.h"

#include <chrono>
#include <cstddef>

// The waits and sizes the suites run with: short, so that the whole suite takes
// a few seconds, and far apart, so that a loaded machine does not blur them.
struct TTestLimits {
    // Only a hang exceeds this; every wait under test is far shorter.
    static constexpr std::chrono::milliseconds HangBound{5'000};
    // Idle time-out of clients whose time-outs are under test.
    static constexpr std::chrono::milliseconds ShortTimeout{200};
    // Pause between two scripted writes: the client has read the first by then.
    static constexpr std::chrono::milliseconds StepPause{50};
    // Reply cap of the size-limit tests.
    static constexpr std::size_t SmallReplyCap = 4096;
    // A wait hook that runs this long outlasts three of its intervals.
    static constexpr std::chrono::milliseconds SlowHookRun = 3 * TNetLimits::WaitHookInterval;
    // Longest time without a call of the wait hook while a call waits: a few
    // intervals, so that a loaded machine does not blur it, and far below the
    // waits under test.
    static constexpr std::chrono::milliseconds HookGapBound = 8 * TNetLimits::WaitHookInterval;
    // What a time-out may run past its limit with a slow hook: the hook's one
    // call that began before the limit, and scheduling. A time-out that did
    // not count the hook's time would run past it by a hook run per interval.
    static constexpr std::chrono::milliseconds TimeoutOverrun = SlowHookRun + ShortTimeout;

    static TNetLimits ShortIdle() {
        TNetLimits Limits;
        Limits.IdleTimeout = ShortTimeout;
        return Limits;
    }
    // Short idle time-out, and an overall one that a steady drip reaches first.
    static TNetLimits ShortOverall() {
        TNetLimits Limits = ShortIdle();
        Limits.OverallTimeout = 2 * ShortTimeout;
        return Limits;
    }
    static TNetLimits SmallCap() {
        TNetLimits Limits = ShortIdle();
        Limits.MaxReplyBytes = SmallReplyCap;
        return Limits;
    }
};
