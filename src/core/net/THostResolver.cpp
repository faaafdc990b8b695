#include "THostResolver.h"

#include "core/net/NetLimits.h"
#include "core/net/TWaitHook.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <resolv.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>

namespace {

constexpr const char* NumericLoopback = "127.0.0.1";

// One look-up, from the first caller that asked for its host until a resolver
// thread has answered it. Shared, so that it outlives whichever of its callers
// and its resolver thread finishes last.
struct TLookup {
    explicit TLookup(std::string Name) : Host(std::move(Name)) {}
    const std::string Host;
    std::condition_variable Done;
    bool Finished = false;
    std::optional<in_addr> Address;
};

// An address a look-up found, and when.
struct TKeptAddress {
    in_addr Address;
    std::chrono::steady_clock::time_point FoundAt;
};

// The look-ups in flight (one per host name, queued or being answered), the
// queue of those no resolver thread has taken yet, the resolver threads, the
// addresses found, and the one mutex that guards all of it and every TLookup.
//
// Resolver threads are started only when every one is busy and live as long as
// the process, waiting for the next look-up: the usual lookup hands its host to
// the thread the first one started instead of starting a thread of its own.
// Each thread answers one look-up at a time and no more look-ups are in flight
// than the cap, so there are never more threads than the cap either.
struct TLookups {
    std::mutex Mutex;
    std::map<std::string, std::shared_ptr<TLookup>> ByHost;
    std::deque<std::shared_ptr<TLookup>> Queue;
    std::condition_variable Queued;
    std::size_t Threads = 0;
    std::size_t BusyThreads = 0;
    std::size_t Started = 0;
    std::map<std::string, TKeptAddress> Kept;
};

TLookups& Lookups() {
    // Never destroyed: resolver threads wait on it after main() has returned.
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

// What the system's resolver sets up at its first use in a process and on a
// thread, done ahead: the thread's heap, the resolver's configuration files
// and the name-service switch with its hosts file. Reads local files only and
// asks no name server.
void SetUpSystemResolver() {
    ::res_init();
    ::sethostent(0);
    ::endhostent();
    // Only the numeric form is read: no name service is asked.
    addrinfo Hints{};
    Hints.ai_family = AF_INET;
    Hints.ai_flags = AI_NUMERICHOST;
    addrinfo* Found = nullptr;
    if (::getaddrinfo(NumericLoopback, nullptr, &Hints, &Found) == 0)
        ::freeaddrinfo(Found);
}

// Keeps Address as Host's, making room by dropping the oldest kept address.
// Called with All.Mutex held.
void KeepAddress(TLookups& All, const std::string& Host, in_addr Address) {
    All.Kept.erase(Host);
    if (All.Kept.size() >= TNetLimits::MaxKeptAddresses)
        All.Kept.erase(std::ranges::min_element(
            All.Kept, {}, [](const auto& Entry) { return Entry.second.FoundAt; }));
    All.Kept.emplace(Host, TKeptAddress{Address, std::chrono::steady_clock::now()});
}

// Host's kept address if it was found less than MaxAge ago. Called with
// All.Mutex held.
std::optional<in_addr> KeptAddress(const TLookups& All, const std::string& Host,
                                   std::chrono::milliseconds MaxAge) {
    const auto Found = All.Kept.find(Host);
    if (Found == All.Kept.end() ||
        std::chrono::steady_clock::now() - Found->second.FoundAt >= MaxAge)
        return std::nullopt;
    return Found->second.Address;
}

// A resolver thread: answers the queued look-ups one by one, for good. One
// started ahead of any look-up first sets up the system's resolver.
[[noreturn]] void AnswerLookups(bool Ahead) {
    if (Ahead)
        SetUpSystemResolver();
    TLookups& All = Lookups();
    std::unique_lock Lock(All.Mutex);
    for (;;) {
        All.Queued.wait(Lock, [&] { return !All.Queue.empty(); });
        const std::shared_ptr<TLookup> Lookup = std::move(All.Queue.front());
        All.Queue.pop_front();
        ++All.BusyThreads;
        Lock.unlock();
        const std::optional<in_addr> Address = FirstIpv4Address(Lookup->Host);
        Lock.lock();
        --All.BusyThreads;
        All.ByHost.erase(Lookup->Host);
        if (Address)
            KeepAddress(All, Lookup->Host, *Address);
        Lookup->Address = Address;
        Lookup->Finished = true;
        // Woken with the mutex free, the callers need not wait for it.
        Lock.unlock();
        Lookup->Done.notify_all();
        Lock.lock();
    }
}

// False when the system cannot start a thread now. Called with All.Mutex held.
bool StartResolverThread(TLookups& All, bool Ahead = false) {
    try {
        std::thread(AnswerLookups, Ahead).detach();
    } catch (const std::system_error&) {
        return false;
    }
    ++All.Threads;
    return true;
}

// Queues Lookup for a resolver thread, starting one when none would be free
// for it; false when a thread was needed and none could start. The caller
// wakes a waiting thread once it has let go of All.Mutex.
bool QueueLookup(TLookups& All, const std::shared_ptr<TLookup>& Lookup) {
    All.Queue.push_back(Lookup);
    if (All.Threads - All.BusyThreads >= All.Queue.size())
        return true;
    if (StartResolverThread(All))
        return true;
    All.Queue.pop_back();
    return false;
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
    auto Lookup = std::make_shared<TLookup>(Host);
    if (!QueueLookup(All, Lookup)) {
        Error = EAGAIN;
        return nullptr;
    }
    All.ByHost.emplace(Host, Lookup);
    ++All.Started;
    return Lookup;
}

// Wakes a resolver thread when Lookups grew past QueuedBefore, with the mutex
// let go meanwhile so that the thread need not wait for it.
void WakeResolverFor(TLookups& All, std::unique_lock<std::mutex>& Lock, std::size_t QueuedBefore) {
    if (All.Queue.size() <= QueuedBefore)
        return;
    Lock.unlock();
    All.Queued.notify_one();
    Lock.lock();
}

} // namespace

std::optional<in_addr> THostResolver::Resolve(const std::string& Host, TClock::time_point Deadline,
                                              std::chrono::milliseconds MaxAge, TWaitHook& Hook,
                                              int& Error) {
    TLookups& All = Lookups();
    std::unique_lock Lock(All.Mutex);
    if (const std::optional<in_addr> Kept = KeptAddress(All, Host, MaxAge))
        return Kept;
    const std::size_t QueuedBefore = All.Queue.size();
    const std::shared_ptr<TLookup> Lookup = JoinOrStartLookup(All, Host, Error);
    if (!Lookup)
        return std::nullopt;
    WakeResolverFor(All, Lock, QueuedBefore);
    while (!Lookup->Done.wait_until(Lock, Hook.WaitUntil(Deadline),
                                    [&] { return Lookup->Finished; })) {
        if (TClock::now() >= Deadline) {
            Error = ETIMEDOUT;
            return std::nullopt;
        }
        Lock.unlock();
        Hook.CallIfDue();
        Lock.lock();
    }
    if (!Lookup->Address)
        Error = EHOSTUNREACH;
    return Lookup->Address;
}

void THostResolver::Forget(const std::string& Host) {
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    All.Kept.erase(Host);
}

std::size_t THostResolver::LookupsInFlight() {
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    return All.ByHost.size();
}

std::size_t THostResolver::ResolverThreads() {
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    return All.Threads;
}

std::size_t THostResolver::LookupsStarted() {
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    return All.Started;
}

void THostResolver::Prepare() {
    TLookups& All = Lookups();
    std::lock_guard Lock(All.Mutex);
    if (All.Threads == 0)
        StartResolverThread(All, true);
}

void THostResolver::LookUpAhead(const std::string& Host, std::chrono::milliseconds MaxAge) {
    Prepare();
    TLookups& All = Lookups();
    std::unique_lock Lock(All.Mutex);
    if (KeptAddress(All, Host, MaxAge))
        return;
    const std::size_t QueuedBefore = All.Queue.size();
    int Error = 0;
    JoinOrStartLookup(All, Host, Error);
    WakeResolverFor(All, Lock, QueuedBefore);
}
