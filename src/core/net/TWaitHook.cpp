#include "TWaitHook.h"

#include "core/net/NetLimits.h"

#include <algorithm>

namespace {

// Set while a hook runs on this thread.
thread_local bool HookRunning = false;

// Clears HookRunning however the hook ends, thrown exceptions included.
struct THookRun {
    THookRun() { HookRunning = true; }
    ~THookRun() { HookRunning = false; }
    THookRun(const THookRun&) = delete;
    THookRun& operator=(const THookRun&) = delete;
};

} // namespace

TWaitHook::TWaitHook(const std::function<void()>& OnWait)
    : FOnWait(OnWait), FDue(TClock::now() + TNetLimits::WaitHookInterval) {}

TWaitHook::TClock::time_point TWaitHook::WaitUntil(TClock::time_point Deadline) const {
    if (!FOnWait || HookRunning)
        return Deadline;
    return std::min(Deadline, FDue);
}

void TWaitHook::CallIfDue() {
    const auto Now = TClock::now();
    if (!FOnWait || HookRunning || Now < FDue)
        return;
    FDue = Now + TNetLimits::WaitHookInterval;
    const THookRun Run;
    FOnWait();
}
