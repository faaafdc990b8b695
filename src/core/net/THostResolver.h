#pragma once

#include <chrono>
#include <cstddef>
#include <netinet/in.h>
#include <optional>
#include <string>

class TWaitHook;

// Looks up the first IPv4 address of a host name, giving up at a deadline.
//
// An address found is kept (up to TNetLimits::MaxKeptAddresses names) and
// answers later look-ups of the name that accept its age at once, with no
// thread woken and no name service asked. A name that did not resolve is not
// kept: it is asked again next time.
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
    // or no helper thread). A kept address found less than MaxAge ago is the
    // answer without a look-up; a MaxAge of zero always looks the name up.
    // Hook is called while the caller waits.
    static std::optional<in_addr> Resolve(const std::string& Host, TClock::time_point Deadline,
                                          std::chrono::milliseconds MaxAge, TWaitHook& Hook,
                                          int& Error);
    // Drops the kept address of Host: the next Resolve looks it up anew.
    static void Forget(const std::string& Host);

    // The look-ups not answered yet, waited for or not.
    static std::size_t LookupsInFlight();
    // The resolver threads started so far; never more than the cap.
    static std::size_t ResolverThreads();
    // The look-ups handed to the system's resolver so far.
    static std::size_t LookupsStarted();

    // Starts the first resolver thread ahead of the first look-up, and the
    // thread sets up the system's resolver (from local files, asking no name
    // server), so that the look-up waits for neither; a thread that cannot
    // start now is left to the look-up.
    static void Prepare();
    // Prepares, then starts looking Host up without waiting for the answer,
    // which is kept as any other: the first connect to Host finds its address
    // found already, or joins the look-up in flight. A name with a kept
    // address younger than MaxAge, or a look-up that may not start now, is
    // left alone.
    static void LookUpAhead(const std::string& Host, std::chrono::milliseconds MaxAge);
};
