/*
 * Timestamps each hook call while Span times a blocking call, then works out the longest silence;
 * FCalls is never cleared, so one recorder suits one Span.
 */
#include "TWaitRecorder.h"

#include <algorithm>
#include <utility>

TWaitRecorder::TWaitRecorder(std::chrono::milliseconds Runs) : FRuns(Runs) {}

std::function<void()> TWaitRecorder::Hook() {
    return [this] { Call(); };
}

void TWaitRecorder::Span(const std::function<void()>& Blocking) {
    FBegin = TClock::now();
    Blocking();
    FEnd = TClock::now();
}

void TWaitRecorder::Call() {
    FCalls.push_back(TClock::now());
    FOnOwnThreadOnly = FOnOwnThreadOnly && std::this_thread::get_id() == FThread;
    ++FDepth;
    FDeepest = std::max(FDeepest, FDepth);
    if (FRuns.count() > 0)
        std::this_thread::sleep_for(FRuns);
    // Nested is emptied before it runs, so a hook call made from inside it reaches depth 2 without
    // running it again.
    if (Nested)
        std::exchange(Nested, nullptr)();
    --FDepth;
}

std::chrono::milliseconds TWaitRecorder::LongestGap() const {
    TClock::duration Longest{0};
    TClock::time_point Previous = FBegin;
    for (const TClock::time_point Call : FCalls) {
        Longest = std::max(Longest, Call - Previous);
        Previous = Call;
    }
    // The tail counts too: a span of 0 to 100 ms with calls at 30 and 50 gives 50.
    Longest = std::max(Longest, FEnd - Previous);
    return std::chrono::ceil<std::chrono::milliseconds>(Longest);
}
