#pragma once

#include <chrono>
#include <functional>

// The schedule of a wait hook over one blocking call of the TCP client: the
// hook is due one TNetLimits::WaitHookInterval after the blocking call began,
// and then one interval after each call of the hook began (at once when it ran
// longer than that). The call's waits block no longer than until the hook is
// due, call it, and wait on; a call that never waits that long calls no hook.
//
// A hook runs at most once at a time on a thread: a wait that the hook itself
// brings about (on any client) calls no hook, so a hook is never re-entered.
// What the hook throws passes to the caller of the blocking call.
class TWaitHook {
public:
    using TClock = std::chrono::steady_clock;

    // OnWait may be empty: then no wait is cut short and nothing is called.
    // It must outlive this object.
    explicit TWaitHook(const std::function<void()>& OnWait);

    // The time until which a wait that ends at Deadline may block before the
    // hook is due: Deadline itself without a hook.
    TClock::time_point WaitUntil(TClock::time_point Deadline) const;
    // Calls the hook if it is due, unless a hook is running on this thread.
    void CallIfDue();

private:
    const std::function<void()>& FOnWait;
    TClock::time_point FDue;
};
