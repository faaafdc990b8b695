/*
 * Counts this process's threads from the entries of /proc/self/task, once or by polling until few
 * enough remain.
 */
#include "ProcessThreads.h"

#include <filesystem>
#include <iterator>
#include <thread>

namespace {

constexpr std::chrono::milliseconds ThreadPollInterval{1};

} // namespace

std::size_t ProcessThreadCount() {
    const std::filesystem::directory_iterator Tasks("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(Tasks), end(Tasks)));
}

std::size_t ProcessThreadCountOnceDownTo(std::size_t At, std::chrono::milliseconds Wait) {
    const auto Deadline = std::chrono::steady_clock::now() + Wait;
    for (;;) {
        const std::size_t Threads = ProcessThreadCount();
        // The count comes before the clock, so a zero Wait still counts once; after a time-out the
        // result exceeds At.
        if (Threads <= At || std::chrono::steady_clock::now() >= Deadline)
            return Threads;
        std::this_thread::sleep_for(ThreadPollInterval);
    }
}
