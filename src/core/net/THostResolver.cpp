#include "THostResolver.h"

#include "core/net/NetLimits.h"

#include <cerrno>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace {

// One look-up on its helper thread. Shared, so that it outlives whichever of
// its callers and its helper finishes last.
struct TLookup {
    std::condition_variable Done;
    bool Finished = false;
    std::optional<in_addr> Address;
};

// The look-ups in flight, one per host name, and the one mutex that guards
// them and every TLookup.
struct TLookups {
    std::mutex Mutex;
    std::map<std::string, std::shared_ptr<TLookup>> ByHost;
};

TLookups& Lookups() {
    // Never destroyed: a helper thread may finish after main() has returned.
    static TLookups* const Instance = new TLookups;
    return *Instance;
}

std::optional<in_addr> FirstIpv4Address(const std::string& Host) {
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(Host.c_str(), nullptr, &Hints, &Found) != 0 || !Found)
        return std::nullopt;
    const in_addr Address = reinterpret_cast<const sockaddr_in*>(Found->ai_addr)->sin_addr;
    ::freeaddrinfo(Found);
    return Address;
}

void RunLookup(const std::string& Host, const std::shared_ptr<TLookup>& Lookup) {
    const std::optional<in_addr> Address = FirstIpv4Address(Host);
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    All.ByHost.erase(Host);
    Lookup->Address = Address;
    Lookup->Finished = true;
    Lookup->Done.notify_all();
}

// The look-up of Host in flight, or a new one; nullptr with Error set when none
// may start. Called with All.Mutex held.
std::shared_ptr<TLookup> JoinOrStartLookup(TLookups& All, const std::string& Host, int& Error) {
    if (auto Running = All.ByHost.find(Host); Running != All.ByHost.end())
        return Running->second;
    if (All.ByHost.size() >= TNetLimits::MaxLookupsInFlight) {
        Error = EAGAIN;
        return nullptr;
    }
    auto Lookup = std::make_shared<TLookup>();
    All.ByHost.emplace(Host, Lookup);
    try {
        std::thread(RunLookup, Host, Lookup).detach();
    } catch (const std::system_error&) {
        All.ByHost.erase(Host);
        Error = EAGAIN;
        return nullptr;
    }
    return Lookup;
}

} // namespace

std::optional<in_addr> THostResolver::Resolve(const std::string& Host, TClock::time_point Deadline,
                                              int& Error) {
    TLookups& All = Lookups();
    std::unique_lock Lock(All.Mutex);
    const std::shared_ptr<TLookup> Lookup = JoinOrStartLookup(All, Host, Error);
    if (!Lookup)
        return std::nullopt;
    if (!Lookup->Done.wait_until(Lock, Deadline, [&] { return Lookup->Finished; })) {
        Error = ETIMEDOUT;
        return std::nullopt;
    }
    if (!Lookup->Address)
        Error = EHOSTUNREACH;
    return Lookup->Address;
}

std::size_t THostResolver::LookupsInFlight() {
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    return All.ByHost.size();
}
