#include "TWaitRecorder.h"

#include <algorithm>
#include <utility>

TWaitRecorder::TWaitRecorder(std::chrono::milliseconds Runs) : FRuns(Runs) {}

std::function<void()> TWaitRecorder::Hook() {
    return [this] { Call(); };
}

void TWaitRecorder::Call() {
    FCalls.push_back(TClock::now());
    FOnOwnThreadOnly = FOnOwnThreadOnly && std::this_thread::get_id() == FThread;
    ++FDepth;
    FDeepest = std::max(FDeepest, FDepth);
    if (FRuns.count() > 0)
        std::this_thread::sleep_for(FRuns);
    if (Nested)
        std::exchange(Nested, nullptr)();
    --FDepth;
}

std::chrono::milliseconds TWaitRecorder::LongestGap(TClock::time_point Start,
                                                    TClock::time_point End) const {
    TClock::duration Longest{0};
    TClock::time_point Previous = Start;
    for (const TClock::time_point Call : FCalls) {
        Longest = std::max(Longest, Call - Previous);
        Previous = Call;
    }
    Longest = std::max(Longest, End - Previous);
    return std::chrono::ceil<std::chrono::milliseconds>(Longest);
}
