#pragma once

#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <string>

// Looks up the first IPv4 address of a host name, giving up at a deadline.
//
// The system's resolver has no deadline of its own (with several silent name
// servers it waits tens of seconds), so the look-up runs on a helper thread
// while the caller waits, blocked, until the answer or the deadline. A look-up
// the caller gave up on finishes on its own and is then discarded.
class THostResolver {
public:
    using TClock = std::chrono::steady_clock;

    // The address, or nullopt with Error set to an errno value: EHOSTUNREACH
    // when the name does not resolve, ETIMEDOUT when no answer came by
    // Deadline, EAGAIN when no helper thread could be started.
    static std::optional<in_addr> Resolve(const std::string& Host, TClock::time_point Deadline,
                                          int& Error);
};
