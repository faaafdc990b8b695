/*
 * Runs the blocking look-up on a detached thread and waits for it on a condition variable until
 * the deadline. Both sides share one result record, guarded by its mutex.
 */
#include "THostResolver.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace {

// What the helper thread hands back. Shared, so that it outlives whichever of
// the caller and the helper finishes first.
struct TLookup {
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    std::optional<in_addr> Address;
};

std::optional<in_addr> FirstIpv4Address(const std::string& Host) {
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(Host.c_str(), nullptr, &Hints, &Found) != 0 || !Found)
        return std::nullopt;
    // Copied out before the list that holds it is freed. The cast is valid because the hints admit
    // only IPv4.
    const in_addr Address = reinterpret_cast<const sockaddr_in*>(Found->ai_addr)->sin_addr;
    ::freeaddrinfo(Found);
    return Address;
}

} // namespace

std::optional<in_addr> THostResolver::Resolve(const std::string& Host, TClock::time_point Deadline,
                                              int& Error) {
    auto Lookup = std::make_shared<TLookup>();
    try {
        // Captured by value, so the thread keeps its own host name and share of the record after
        // Resolve returns.
        std::thread([Lookup, Host] {
            std::optional<in_addr> Address = FirstIpv4Address(Host);
            std::lock_guard Lock(Lookup->Mutex);
            Lookup->Address = Address;
            Lookup->Finished = true;
            Lookup->Done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        Error = EAGAIN;
        return std::nullopt;
    }
    std::unique_lock Lock(Lookup->Mutex);
    // The predicate covers an answer that came before the wait began, as well as spurious
    // wake-ups.
    if (!Lookup->Done.wait_until(Lock, Deadline, [&] { return Lookup->Finished; })) {
        Error = ETIMEDOUT;
        return std::nullopt;
    }
    // Error stays untouched on success.
    if (!Lookup->Address)
        Error = EHOSTUNREACH;
    return Lookup->Address;
}
