#pragma once

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

// A wait hook for the clients under test that records each of its calls:
// when, whether on the thread that made the recorder, and how deeply nested.
// Each call takes Runs (a slow hook) and runs Nested, when set, once, from the
// first call.
class TWaitRecorder {
public:
    using TClock = std::chrono::steady_clock;

    explicit TWaitRecorder(std::chrono::milliseconds Runs = std::chrono::milliseconds{0});
    TWaitRecorder(const TWaitRecorder&) = delete;
    TWaitRecorder& operator=(const TWaitRecorder&) = delete;

    // The hook to hand to a client; it refers to this recorder.
    std::function<void()> Hook();

    std::size_t Calls() const { return FCalls.size(); }
    bool OnOwnThreadOnly() const { return FOnOwnThreadOnly; }
    int DeepestNesting() const { return FDeepest; }
    // The longest time between Start, the beginning of each call, and End.
    std::chrono::milliseconds LongestGap(TClock::time_point Start, TClock::time_point End) const;

    std::function<void()> Nested;

private:
    void Call();

    const std::chrono::milliseconds FRuns;
    const std::thread::id FThread = std::this_thread::get_id();
    std::vector<TClock::time_point> FCalls;
    bool FOnOwnThreadOnly = true;
    int FDepth = 0;
    int FDeepest = 0;
};
