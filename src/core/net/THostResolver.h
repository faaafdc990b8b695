#pragma once

#include <chrono>
#include <cstddef>
#include <netinet/in.h>
#include <optional>
#include <string>

// Looks up the first IPv4 address of a host name, giving up at a deadline.
//
// The system's resolver has no deadline of its own (with several silent name
// servers it waits tens of seconds), so the look-up runs on a resolver thread
// while the caller waits, blocked, until the answer or the deadline. A look-up
// the caller gave up on finishes on its own and is then discarded. Resolver
// threads live as long as the process and take one look-up after another; a
// new one starts only when every one is busy, so the usual lookup starts none.
//
// While a look-up of a host name runs, a later Resolve of the same name waits
// for that one (until its own deadline) instead of starting another, and at
// most TNetLimits::MaxLookupsInFlight look-ups run at once, each on a thread
// of its own: repeated lookups during a name-server outage cannot pile up
// threads, and a silent name server holding one host does not hold another.
class THostResolver {
public:
    using TClock = std::chrono::steady_clock;

    // The address, or nullopt with Error set to an errno value: EHOSTUNREACH
    // when the name does not resolve, ETIMEDOUT when no answer came by
    // Deadline, EAGAIN when the look-up could not start (too many in flight,
    // or no helper thread).
    static std::optional<in_addr> Resolve(const std::string& Host, TClock::time_point Deadline,
                                          int& Error);

    // The look-ups not answered yet, waited for or not.
    static std::size_t LookupsInFlight();
    // The resolver threads started so far; never more than the cap.
    static std::size_t ResolverThreads();

    // Starts the first resolver thread ahead of the first look-up, and the
    // thread sets up the system's resolver (from local files, asking no name
    // server), so that the look-up waits for neither; a thread that cannot
    // start now is left to the look-up.
    static void Prepare();
};
