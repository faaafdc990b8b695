#pragma once

#include <chrono>
#include <netinet/in.h>
#include <optional>
#include <string>

class TWaitHook;

// Looks up the first IPv4 address of a host name, giving up at a deadline.
//
// The system's resolver has no deadline of its own (with silent name servers
// it waits tens of seconds), so the look-up runs on a thread of its own while
// the caller waits until the answer or the deadline. A look-up the caller gave
// up on runs on until the resolver returns, and its thread ends with it.
//
// One look-up is in flight at a time. A Resolve of the host whose look-up is in
// flight joins it, so lookups one after another during a name-server outage
// share one look-up and one thread; a Resolve of another host meanwhile fails
// at once. The tool looks up one host, fixed at build time, which only ever
// joins. Nothing is kept between look-ups: the next one asks the system anew.
class THostResolver {
public:
    using TClock = std::chrono::steady_clock;

    // The address, or nullopt with Error set to an errno value: EHOSTUNREACH
    // when the name does not resolve, ETIMEDOUT when no answer came by
    // Deadline, EAGAIN when the look-up could not start (one of another host
    // in flight, or no thread). Hook is called while the caller waits.
    static std::optional<in_addr> Resolve(const std::string& Host, TClock::time_point Deadline,
                                          TWaitHook& Hook, int& Error);
};
