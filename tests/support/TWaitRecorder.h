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
    // Runs Blocking, the call under test, and marks when it began and ended.
    void Span(const std::function<void()>& Blocking);

    std::size_t Calls() const { return FCalls.size(); }
    bool OnOwnThreadOnly() const { return FOnOwnThreadOnly; }
    int DeepestNesting() const { return FDeepest; }
    // How long the call under test took, and the longest time between its
    // start, the beginning of each call of the hook, and its end.
    TClock::duration Spanned() const { return FEnd - FBegin; }
    std::chrono::milliseconds LongestGap() const;

    std::function<void()> Nested;

private:
    void Call();

    const std::chrono::milliseconds FRuns;
    const std::thread::id FThread = std::this_thread::get_id();
    std::vector<TClock::time_point> FCalls;
    TClock::time_point FBegin;
    TClock::time_point FEnd;
    bool FOnOwnThreadOnly = true;
    int FDepth = 0;
    int FDeepest = 0;
};
